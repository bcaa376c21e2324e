#!/usr/bin/env bash
# PIN1 checked from the keyboard on the demonstration card, as a holder does it: connect,
# Check PIN1, the PIN typed, OK. A wrong PIN is refused with the tries the card has left and
# the page's tries line follows; the right one is found correct and fills the counter again.
# In English under the light theme, and in Latvian under the dark one; each dialog and box
# goes to the screenshots.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
WINDOW_TOOL="$(cd "$(dirname "$0")" && pwd)/atspi_window.py"

case "$CASE" in
english_light)
    ENVIRONMENT=(LANG=en_US.UTF-8)
    CHECK="Check PIN1" ERROR=Error INFORMATION=Information
    WRONG_LINE="PIN1: 2 tries left" RIGHT_LINE="PIN1 is not blocked"
    ;;
latvian_dark)
    ENVIRONMENT=(LANG=lv_LV.UTF-8 GTK_THEME=Adwaita:dark)
    CHECK="Pārbaudīt PIN1" ERROR=Kļūda INFORMATION=Informācija
    WRONG_LINE="PIN1: atlikuši 2 mēģinājumi" RIGHT_LINE="PIN1 nav bloķēts"
    ;;
*)
    fail "unknown case $CASE"
    finish
    ;;
esac

shot() { # window name
    [ -z "${KELVANE_E2E_SHOTS:-}" ] || import -window "$1" "$KELVANE_E2E_SHOTS/pin-check-$CASE-$2.png"
}

# The page's line about PIN1, as the accessibility bus reads it.
tries_line_shows() { # text
    "$WINDOW_TOOL" boxes "$PROGRAM" "Orvanta Kelvane" label | grep -qF $'\t'"$1"$'\t'
}

# Opens the check with a click on the Authentication Certificate page's button, types the PIN
# and presses Return, which is OK, the default button.
check_pin1() { # pin shot-name
    click_on "push button" "$CHECK" || return 1
    local dialog
    dialog=$(wait_window "$APP" "^$CHECK$") || { fail "$CHECK did not open"; return 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$1"
    # OK enabled by the last digit.
    wait_settled_look "$dialog" >/dev/null || true
    shot "$dialog" "$2-dialog"
    xdotool key --clearmodifiers Return
}

# Waits for the box with the caption, keeps its picture and closes it with Return.
answer_box() { # caption shot-name
    local box
    box=$(wait_window "$APP" "^$1$") || { fail "no $1 box"; return 1; }
    shot "$box" "$2"
    press "$box" Return
    "$WINDOW_TOOL" gone "$PROGRAM" "$1" || fail "Return did not close the $1 box"
}

new_home home
start_kelvane "$home" "${ENVIRONMENT[@]}"
press "$WINDOW" space
wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"

check_pin1 9999 wrong
answer_box "$ERROR" wrong-box
wait_log_line "$home" "The PIN1 entered is not correct; 2 tries left" || fail "the wrong PIN was not told"
wait_until tries_line_shows "$WRONG_LINE" || fail "the tries line did not follow the card"

check_pin1 1234 right
answer_box "$INFORMATION" right-box
wait_log_line "$home" "PIN1 is correct" || fail "the right PIN was not found correct"
wait_until tries_line_shows "$RIGHT_LINE" || fail "the tries line did not fill again"
shot "$WINDOW" main

expect_eq "Check of PIN1 requested
The PIN1 entered is not correct; 2 tries left
Check of PIN1 requested
PIN1 is correct" "$(log_messages "$home" | sed -n '/^Check of PIN1 requested$/,$p')" "the PIN lines of the log"
exit_from_menu "$WINDOW"
wait_exit "$APP" || fail "Settings > Exit did not end the program"
finish
