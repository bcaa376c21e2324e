#!/usr/bin/env bash
# Kelvane on a screen of twice the density (GDK_SCALE=2): a picture on the screen is its
# drawing rendered at twice the size, pixel for pixel, not the ordinary picture blown up; the
# window offers its icon at both sizes.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
ATSPI_EXTENTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_extents.py"
IMAGES="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../gui/images" && pwd)"
new_home work

# How many of the picture's pixels on the screen differ from the drawing's file, in the box
# given in screen pixels. The file is laid over what the screen shows there, so where it is
# transparent the screen's own background counts as expected.
pixels_unlike() { # file x y width height
    import -window root -crop "$4x$5+$2+$3" +repage "$work/shown.png"
    convert "$work/shown.png" "$1" -compose over -composite "$work/expected.png"
    compare -metric AE -fuzz 3% "$work/shown.png" "$work/expected.png" null: 2>&1 || true
}

# At most one pixel in two hundred may differ: the edges of the rounded corners, blended by
# another hand.
shows_picture() { # file x y width height
    local differing
    differing=$(pixels_unlike "$@")
    [ "${differing%%.*}" -le $(($4 * $5 / 200)) ]
}

# The box of the named object on the screen in screen pixels, two to each of the toolkit's.
screen_box() { # role name
    local x y width height
    read -r x y width height < <("$ATSPI_EXTENTS" "$PROGRAM" "$1" "$2") || return 1
    echo $((2 * x)) $((2 * y)) $((2 * width)) $((2 * height))
}

case "$CASE" in
welcome_banner)
    new_home home
    start_kelvane "$home" LANG=en_US.UTF-8 GDK_SCALE=2
    banner="Welcome to Kelvane, your eID card, its certificates and PINs"
    box=$(screen_box icon "$banner") || { fail "the banner is not on the accessibility bus"; finish; }
    expect_eq "796 214" "$(cut -d' ' -f3,4 <<<"$box")" "the banner's size in screen pixels"
    # shellcheck disable=SC2086 # the box is four numbers
    wait_until shows_picture "$IMAGES/welcome-banner@2x.png" $box ||
        fail "the banner on the screen is not welcome-banner@2x.png: $(pixels_unlike "$IMAGES/welcome-banner@2x.png" $box) pixels differ"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window root "$KELVANE_E2E_SHOTS/hidpi-welcome.png"
    icons=$(xprop -id "$WINDOW" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | paste -sd' ')
    expect_eq "Icon (32 x 32) Icon (64 x 64)" "$icons" "the window's icons"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
kill "$APP" 2>/dev/null
finish
