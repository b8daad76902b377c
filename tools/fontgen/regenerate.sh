#!/usr/bin/env bash
# Regenerates the engine's debug font: the atlas assets/fonts/debugfont.png
# (from which the build makes the disc's font.kti) and its metric table
# src/generated/FontMetrics_font.{h,cpp}. Both are committed; the normal
# build does not run this.
#
# Needs g++, FreeType and libpng (Debian: libfreetype-dev, libpng-dev) and
# the font file of Debian's fonts-dejavu-core.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[[ -f $font ]] || { echo "regenerate.sh: $font is missing (apt-get install fonts-dejavu-core)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -Wall -Wextra -o "$work/fontgen" "$here/fontgen.cpp" \
    $(pkg-config --cflags --libs freetype2 libpng)

mkdir -p "$root/assets/fonts" "$root/src/generated"
# The debug font: codes 33 to 141 (Windows-1252 above 127, a box where it has
# no character), cells 20 texels high with 4 below the baseline, blanks 5 wide.
"$work/fontgen" --font "$font" --pixels 15 --first 33 --last 141 --cell-height 20 --descent 4 \
    --space-width 5 --name font --texture-name font --kti-file font.kti --namespace KyrEngine \
    --include generated/FontMetrics_font.h \
    --png "$root/assets/fonts/debugfont.png" \
    --header "$root/src/generated/FontMetrics_font.h" --source "$root/src/generated/FontMetrics_font.cpp"
