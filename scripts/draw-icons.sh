#!/usr/bin/env bash
# Draws the desktop's icons of Kelvane, in the hicolor theme's usual sizes, from the same
# drawing as the emblem inside the program (gui/images/src/emblem.svg), into desktop/icons/:
# kelvane-N.png at N x N pixels for an ordinary screen, kelvane-N@2.png at twice that for the
# theme's N x N folder of a screen of twice the density, and the drawing itself as
# kelvane.svg, the scalable icon a desktop draws at whatever size it needs.
# The results are committed, so neither the build nor the package needs a renderer. Run it
# again after changing the emblem, look at the pictures, and commit both.
#
# Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
emblem="$root/gui/images/src/emblem.svg"
icons="$root/desktop/icons"

for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$emblem" -o "$icons/kelvane-$size.png"
  rsvg-convert -w $((2 * size)) -h $((2 * size)) "$emblem" -o "$icons/kelvane-$size@2.png"
done
cp "$emblem" "$icons/kelvane.svg"
