#!/usr/bin/env python3
"""Scores vorlatrace's binarizations against hand-made ground truth.

For every page PAGES/orig/NAME.* that has PAGES/gt/NAME.png, runs vorlatrace with each -t
method (default: adaptive, then auto), cuts the picture's area out of the binarized canvas
that vorlatrace writes, and scores it with the measures of the document binarization
contests (F-measure, pseudo-F-measure, PSNR, DRD) from the eval.py given. Prints one row per
page with the methods side by side, then the means, the pages under F-measure 60, the means
per year (the name's part before its first '-') and vorlatrace's time per page. With
--a4, also times each method on an A4 page at 400 dpi in colour made from the first page.

Usage: binarize_score.py BUILD PAGES EVAL [--methods adaptive,auto] [--jobs N] [--a4]
"""
import argparse
import glob
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
from multiprocessing import Pool

import numpy as np
from PIL import Image

MEASURES = ('FM', 'Fps', 'PSNR', 'DRD')


def load_eval(path):
    found = importlib.util.spec_from_file_location('binarize_eval', path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def pages(folder):
    found = []
    for orig in sorted(glob.glob(os.path.join(folder, 'orig', '*'))):
        name = os.path.splitext(os.path.basename(orig))[0]
        gt = os.path.join(folder, 'gt', name + '.png')
        if os.path.exists(gt):
            found.append((name, orig, gt))
    return found


def run_trace(trace, method, page, out_bmp):
    """Runs vorlatrace; returns its own time for the page in ms (from its summary line)."""
    r = subprocess.run([trace, '-t', method, '-o', out_bmp, '-o', out_bmp[:-4] + '.vsym', page],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError('%s -t %s %s: %s' % (trace, method, page, r.stderr.strip()))
    m = re.search(r', ([0-9.]+) ms$', r.stderr.strip().splitlines()[-1])
    return float(m.group(1)) if m else float('nan')


def picture_area(canvas, w, h):
    """The picture as the working canvas holds it: centred, rows counted from the bottom."""
    H, W = canvas.shape
    left = W // 2 - w // 2
    top = H - (H // 2 - h // 2) - h
    return canvas[top:top + h, left:left + w]


def score_page(job):
    ev_path, trace, methods, (name, orig, gt_path), work = job
    ev = load_eval(ev_path)
    gt = ev.load_binary(gt_path)
    skel = ev.gt_skeleton(gt)
    w, h = Image.open(orig).size
    row = {'name': name}
    for method in methods:
        out = os.path.join(work, '%s-%s.bmp' % (name, method))
        ms = run_trace(trace, method, orig, out)
        ink = picture_area(ev.load_binary(out), w, h)
        m = ev.measures(gt, ink, skel=skel)
        row[method] = {k: m[k] for k in MEASURES}
        row[method]['ms'] = ms
        os.remove(out)
    return row


def a4_timing(trace, methods, first_page, work, repeats=3):
    """Best of a few runs of each method on an A4 colour page at 400 dpi (3307 x 4677)."""
    page = os.path.join(work, 'a4.jpg')
    Image.open(first_page).convert('RGB').resize((3307, 4677)).save(page, quality=90, dpi=(400, 400))
    out = os.path.join(work, 'a4.bmp')
    return {m: min(run_trace(trace, m, page, out) for _ in range(repeats)) for m in methods}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build')
    ap.add_argument('pages')
    ap.add_argument('eval')
    ap.add_argument('--methods', default='adaptive,auto')
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--a4', action='store_true')
    args = ap.parse_args()
    trace = os.path.join(args.build, 'bin', 'vorlatrace')
    methods = args.methods.split(',')
    found = pages(args.pages)
    if not found:
        print('binarize_score: no page with ground truth in %s' % args.pages, file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        with Pool(args.jobs) as pool:
            rows = pool.map(score_page, [(args.eval, trace, methods, p, work) for p in found])
        a4 = a4_timing(trace, methods, found[0][1], work) if args.a4 else None

    head = '%-12s' % 'page' + ''.join(' | %-6s %6s %6s %6s %6s %7s' % ((m,) + MEASURES + ('ms',))
                                      for m in methods)
    print(head)
    print('-' * len(head))
    for r in rows:
        print('%-12s' % r['name'] + ''.join(
            ' | %-6s %6.2f %6.2f %6.2f %6.2f %7.1f' % (('',) + tuple(r[m][k] for k in MEASURES) +
                                                   (r[m]['ms'],)) for m in methods))
    print('-' * len(head))

    def mean(m, k, subset=rows):
        return float(np.mean([r[m][k] for r in subset]))
    print('%-12s' % ('mean (%d)' % len(rows)) + ''.join(
        ' | %-6s %6.2f %6.2f %6.2f %6.2f %7.1f' % (('',) + tuple(mean(m, k) for k in MEASURES) +
                                               (mean(m, 'ms'),)) for m in methods))
    for m in methods:
        low = [r['name'] for r in rows if r[m]['FM'] < 60]
        print('%s: %d pages under FM 60%s' % (m, len(low), (': ' + ' '.join(low)) if low else ''))
    years = sorted({r['name'].split('-')[0] for r in rows})
    print('FM per year: ' + '  '.join(
        '%s %s' % (y, '/'.join('%.1f' % mean(m, 'FM', [r for r in rows if r['name'].startswith(y + '-')])
                               for m in methods)) for y in years) + '  (%s)' % '/'.join(methods))
    print('slowest page: ' + ', '.join('%s %.1f ms' % (m, max(r[m]['ms'] for r in rows))
                                       for m in methods))
    if a4:
        print('A4 400 dpi colour page: ' + ', '.join('%s %.1f ms' % (m, a4[m]) for m in methods) +
              ('; %s / %s = %.2f' % (methods[0], methods[-1], a4[methods[0]] / a4[methods[-1]])
               if len(methods) > 1 else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main())
