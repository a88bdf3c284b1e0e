#!/usr/bin/env python3
"""Draws the bundled sample page, resources/samples/sample.pbm: a small synthetic sheet of
shapes and block letters (ink on white), so that `make run` has something to trace.

usage: python3 resources/samples/make-sample.py [OUT.pbm]
"""
import math
import sys

W, H = 1000, 700


def main():
    ink = bytearray(W * H)  # 1 = ink

    def disc(cx, cy, r, value=1):
        for y in range(max(0, int(cy - r)), min(H, int(cy + r) + 2)):
            for x in range(max(0, int(cx - r)), min(W, int(cx + r) + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    ink[y * W + x] = value

    def box(x0, y0, x1, y1, value=1):
        for y in range(y0, y1 + 1):
            ink[y * W + x0:y * W + x1 + 1] = bytes([value]) * (x1 - x0 + 1)

    def stroke(x0, y0, x1, y1, half):
        # A thick segment with round ends: every pixel within half of the segment.
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        for y in range(int(min(y0, y1) - half), int(max(y0, y1) + half) + 2):
            for x in range(int(min(x0, x1) - half), int(max(x0, x1) + half) + 2):
                t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
                if (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half:
                    ink[y * W + x] = 1

    # A ring, a disc with two holes, a square frame, a triangle of strokes.
    disc(140, 150, 90)
    disc(140, 150, 55, 0)
    disc(360, 150, 80)
    disc(330, 130, 18, 0)
    disc(395, 170, 25, 0)
    box(520, 70, 690, 240)
    box(555, 105, 655, 205, 0)
    for (ax, ay), (bx, by) in [((760, 240), (860, 70)), ((860, 70), (960, 240)), ((960, 240), (760, 240))]:
        stroke(ax, ay, bx, by, 9)

    # Block letters V O R L A along the bottom half.
    half = 14
    stroke(60, 330, 130, 600, half)
    stroke(130, 600, 200, 330, half)
    for k in range(64):
        a0, a1 = 2 * math.pi * k / 64, 2 * math.pi * (k + 1) / 64
        stroke(330 + 85 * math.cos(a0), 465 + 130 * math.sin(a0),
               330 + 85 * math.cos(a1), 465 + 130 * math.sin(a1), half)
    stroke(470, 330, 470, 600, half)
    for k in range(32):
        a0, a1 = math.pi * (k / 32 - 0.5), math.pi * ((k + 1) / 32 - 0.5)
        stroke(520 + 60 * math.cos(a0), 395 + 65 * math.sin(a0),
               520 + 60 * math.cos(a1), 395 + 65 * math.sin(a1), half)
    stroke(470, 330, 520, 330, half)
    stroke(470, 460, 520, 460, half)
    stroke(520, 460, 590, 600, half)
    stroke(650, 330, 650, 600, half)
    stroke(650, 600, 760, 600, half)
    stroke(800, 600, 870, 330, half)
    stroke(870, 330, 940, 600, half)
    stroke(825, 500, 915, 500, half)
    # Specks too small to keep, and a dot that is just large enough.
    for x in range(60, 960, 60):
        disc(x, 660, 1.5)
    disc(965, 400, 6)

    row_bytes = (W + 7) // 8
    out = bytearray(b"P4\n%d %d\n" % (W, H))
    for y in range(H):
        row = bytearray(row_bytes)
        for x in range(W):
            if ink[y * W + x]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    path = sys.argv[1] if len(sys.argv) > 1 else "resources/samples/sample.pbm"
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
