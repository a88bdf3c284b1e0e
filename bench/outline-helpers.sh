# Helpers of the outline comparisons, sourced by compare-fidelity.sh and compare-smoothness.sh:
# listings as SVG, segment counts, and pixels that differ from the page. They use $tmp and
# $diff (the pixel-diff program) of the script that sources them.

# to_svg POINTS W H SCALE SHIFT: an "x y kind" listing as an even-odd SVG of the page.
to_svg() {
  awk -v W="$2" -v H="$3" -v s="$4" -v o="$5" '
    function at(px, py) { return sprintf("%.3f %.3f", px / s + o, py / s + o) }
    BEGIN { printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\"><path fill-rule=\"evenodd\" d=\"", W, H, W, H }
    NF == 3 { X[n + 0] = $1; Y[n + 0] = $2; K[n + 0] = $3 % 256; n++ }
    END {
      for (i = 0; i < n; i++) {
        t = K[i]
        if (t == 6) printf "M%s", at(X[i], Y[i])
        else if (t % 4 >= 2) printf "L%s", at(X[i], Y[i])
        else if (t % 8 >= 4 && i + 2 < n) { printf "C%s %s %s", at(X[i], Y[i]), at(X[i+1], Y[i+1]), at(X[i+2], Y[i+2]); i += 2; t = K[i] }
        else continue
        if (t % 2 == 1) printf "Z"
      }
      print "\"/></svg>"
    }' "$1"
}

# Segments of an "x y kind" listing: a point of type 2 or 3 each, three points of 4 or 5.
listing_segments() {
  awk 'NF == 3 { t = $3 % 256; if (t == 2 || t == 3) l++; else if (t == 4 || t == 5) b++ } END { print l + int(b / 3) }' "$1"
}

# Segments of potrace's SVG: every coordinate pair after l, every three pairs after c, and
# every pair but the first after m (an implied line).
svg_segments() {
  tr '\n' ' ' <"$1" | grep -o ' d="[^"]*"' | grep -oE '[MmLlCcZz]|-?[0-9]*\.?[0-9]+' |
    awk '/^[MmLlCcZz]$/ { cmd = tolower($0); first = 1; next }
         { numbers[cmd]++; if (cmd == "m" && first) { numbers["m0"]++ } first = 0 }
         END { print int(numbers["c"] / 6) + int(numbers["l"] / 2) + int((numbers["m"] - 2 * numbers["m0"]) / 2) }'
}

# differing RENDER.svg PAGE W H: "<pixels that differ> <ink pixels>", the better of corner
# and centre registration.
differing() {
  local best="" d ink svg="$1"
  for shift in 0 0.5; do
    sed "s/viewBox=\"0 0 /viewBox=\"-$shift -$shift /; s/viewBox=\"0.000000 0.000000 /viewBox=\"-$shift -$shift /" \
      "$svg" >"$tmp/shifted.svg"
    rsvg-convert -w "$3" -h "$4" -b white "$tmp/shifted.svg" -o "$tmp/render.png"
    convert "$tmp/render.png" ppm:- >"$tmp/render.ppm"
    read -r d ink < <("$diff" "$2" "$tmp/render.ppm")
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best $ink"
}
