#!/usr/bin/env bash
# Draws every picture of the program from its drawing in gui/images/src/ into gui/images/.
# Each drawing is drawn twice: at the size it is shown (name.png) and at twice that
# (name@2x.png), which a screen of twice the density shows instead, so the picture stays sharp
# there rather than blown up from the smaller one.
# The results are committed: the build compiles them in and needs none of these tools. Run it
# again after changing a drawing, look at the pictures, and commit both.
#
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert, and the DejaVu fonts for the
# lettering.
set -euo pipefail
images="$(cd "$(dirname "${BASH_SOURCE[0]}")/../gui/images" && pwd)"
src="$images/src"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render <drawing> <width> <height> <output> [language], at the current scale: the size given
# is the size shown on an ordinary screen.
render() {
  rsvg-convert --accept-language "${5:-en}" -w $(($2 * scale)) -h $(($3 * scale)) "$src/$1" \
    -o "$4"
}

for scale in 1 2; do
  # The name's ending at this scale: none at the ordinary size.
  at=""
  ((scale == 1)) || at="@${scale}x"

  # PNG, 8 bits a channel with transparency, drawn at the size it is shown.
  render welcome-banner.svg 398 107 "$images/welcome-banner$at.png" en
  render welcome-banner.svg 398 107 "$images/welcome-banner-lv$at.png" lv
  render welcome-button.svg 100 32 "$images/welcome-button$at.png"
  for icon in card-reader english latvian exit help-contents about; do
    render "$icon.svg" 16 16 "$images/$icon$at.png"
  done
  render ok.svg 24 24 "$images/ok$at.png"
  render cancel.svg 24 24 "$images/cancel$at.png"
  render pinpad.svg 32 32 "$images/pinpad$at.png"
  render about-logo.svg 160 48 "$images/about-logo$at.png"

  # The log icon is grey: stored as grey with transparency.
  render logs.svg 16 16 "$work/logs.png"
  convert "$work/logs.png" -strip -colorspace Gray -define png:color-type=4 \
    -define png:bit-depth=8 "$images/logs$at.png"

  # The emblem: a Windows icon with one 32-bit image for the About dialog; the larger one is
  # the window's icon on a screen of twice the density, too.
  render emblem.svg 32 32 "$work/emblem.png"
  convert "$work/emblem.png" -strip "$images/about-emblem$at.ico"
done

# The window's icon on an ordinary screen as XPM lines, transparent outside the medallion.
convert "$images/about-emblem.ico" -strip "$work/emblem.xpm"
{
  echo "/* Drawn by scripts/draw-images.sh from gui/images/src/emblem.svg; the lines of an XPM image. */"
  sed -n '/^"/p' "$work/emblem.xpm" | sed 's/};$//'
} >"$images/AppIcon.xpm.inc"
