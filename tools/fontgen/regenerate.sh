#!/usr/bin/env bash
# Regenerates the bitmap fonts: the engine's debug font (atlas
# assets/fonts/debugfont.png, from which the build makes the disc's font.kti,
# and metric table src/common/KyrEngine/FontMetrics_font.{h,cpp}, part of the
# engine) and the game's four fonts (assets/fonts/<name>.png,
# src/generated/FontMetrics_<name>.*, a library above the engine).
# All are committed; the normal build does not run this.
#
# Needs g++, FreeType and libpng (Debian: libfreetype-dev, libpng-dev) and
# the font files of Debian's fonts-dejavu-core and fonts-urw-base35.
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
    --include common/KyrEngine/FontMetrics_font.h \
    --png "$root/assets/fonts/debugfont.png" \
    --header "$root/src/common/KyrEngine/FontMetrics_font.h" \
    --source "$root/src/common/KyrEngine/FontMetrics_font.cpp"

# The game's four fonts, codes 33 to 127 (126 for HYCOMS), texture names as
# the font's name, files "<name>.kti" in the disc's "\HY\" folder. Typefaces
# from Debian's fonts-urw-base35 (URW++ base 35, AGPL with the font
# exception): a plain and a bold grotesque for the menus, a narrow bold
# oblique for headings and the HUD, and an oblique geometric face for the
# score and time displays.
urw=/usr/share/fonts/opentype/urw-base35
for f in NimbusSans-Regular NimbusSans-Bold NimbusSansNarrow-BoldOblique URWGothic-DemiOblique; do
  [[ -f $urw/$f.otf ]] || { echo "regenerate.sh: $urw/$f.otf is missing (apt-get install fonts-urw-base35)" >&2; exit 1; }
done
game_font() {  # name file pixels last cell-height
  "$work/fontgen" --font "$urw/$2.otf" --pixels "$3" --first 33 --last "$4" --cell-height "$5" --descent 5 \
      --space-width 5 --name "$1" --texture-name "$1" --kti-file "$1.kti" --namespace KyrEngine \
      --include "generated/FontMetrics_$1.h" \
      --png "$root/assets/fonts/$1.png" \
      --header "$root/src/generated/FontMetrics_$1.h" --source "$root/src/generated/FontMetrics_$1.cpp"
}
game_font HYARL NimbusSans-Regular 17 127 20
game_font HYARLBNO NimbusSansNarrow-BoldOblique 18 127 20
game_font HYARLB NimbusSans-Bold 17 127 20
game_font HYCOMS URWGothic-DemiOblique 20 126 23
