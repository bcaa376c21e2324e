#!/usr/bin/env bash
# Kelvane on a screen of twice the density (GDK_SCALE=2): a picture on the screen is its
# drawing rendered at twice the size, pixel for pixel, not the ordinary picture blown up; the
# window offers its icon at both sizes. The window, 600 wide and at least 600 high in the
# toolkit's units, is twice that on the screen: on a screen with room for it, it opens in the
# middle; on one less high than the window (1280 x 1024), it opens at the screen's top, with
# its own top and the banner on the screen. Each case has a display of its own of that size.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
SERVER=''
trap 'stop_processes "${APP:-}" "$SERVER" "$BUS_LAUNCHER"; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
IMAGES="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../gui/images" && pwd)"
new_home work

# A display of the size for the rest of the test, started the way the test display is (an
# Xvfb that picks a free number and says it); stopped at exit, however the test ends.
start_display() { # WxH
    Xvfb -displayfd 9 -screen 0 "$1x24" -noreset -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
    SERVER=$!
    wait_until test -s "$work/display" || { fail "Xvfb did not start at $1"; finish; }
    export DISPLAY=":$(head -n1 "$work/display")"
}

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

# The window's left and top edge on the screen, its width and height, in screen pixels.
window_box() {
    xdotool getwindowgeometry "$WINDOW" |
        sed -n 's/^ *Position: \([-0-9]*\),\([-0-9]*\) .*/\1 \2/p; s/^ *Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p' |
        paste -sd' '
}

# Starts Kelvane on a screen of the size and checks what it shows there: the banner at twice
# its size, whole on the screen and drawn from its large picture; the window where the
# placement says, across and down; the icons.
check_window() { # WxH down: middle or top
    local screen_width=${1%x*} screen_height=${1#*x} box x y width height
    start_display "$1"
    new_home home
    start_kelvane "$home" LANG=en_US.UTF-8 GDK_SCALE=2
    banner="Welcome to Kelvane, your eID card, its certificates and PINs"
    box=$(screen_box icon "$banner") || { fail "the banner is not on the accessibility bus"; finish; }
    expect_eq "796 214" "$(cut -d' ' -f3,4 <<<"$box")" "the banner's size in screen pixels"
    read -r x y width height <<<"$box"
    ((x >= 0 && y >= 0 && x + width <= screen_width && y + height <= screen_height)) ||
        fail "the banner is not whole on the $1 screen: at $x,$y"
    # shellcheck disable=SC2086 # the box is four numbers
    wait_until shows_picture "$IMAGES/welcome-banner@2x.png" $box ||
        fail "the banner on the screen is not welcome-banner@2x.png: $(pixels_unlike "$IMAGES/welcome-banner@2x.png" $box) pixels differ"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window root "$KELVANE_E2E_SHOTS/hidpi-$CASE.png"

    # The toolkit centres in its own pixels, two screen pixels each at this scale: a window an
    # odd number of them shorter than the screen sits half of one of them, a screen pixel, up.
    read -r x y width height <<<"$(window_box)"
    expect_eq $(((screen_width - width) / 4 * 2)) "$x" "the window's left edge on the $1 screen (${width} wide)"
    case "$2" in
    middle)
        ((height <= screen_height)) || fail "the window, $height high, does not fit the $1 screen"
        expect_eq $(((screen_height - height) / 4 * 2)) "$y" "the window's top on the $1 screen ($height high)"
        ;;
    top)
        ((height > screen_height)) || fail "the window, $height high, fits the $1 screen: the case shows nothing"
        expect_eq 0 "$y" "the window's top on the $1 screen ($height high)"
        ;;
    esac

    icons=$(xprop -id "$WINDOW" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | paste -sd' ')
    expect_eq "Icon (32 x 32) Icon (64 x 64)" "$icons" "the window's icons"
}

case "$CASE" in
welcome_banner)
    check_window 2560x1600 middle
    ;;
taller_than_the_screen)
    check_window 1280x1024 top
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
stop_processes "$APP"
finish
