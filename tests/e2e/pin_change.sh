#!/usr/bin/env bash
# PIN1 changed from the keyboard on the demonstration card, as a holder does it: connect,
# Change PIN1, the three fields typed, OK. Then the card refuses the old PIN and takes the new
# one, each time through the same dialog.
# The pointer finds the button where the accessibility bus shows it.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
export LANG=en_US.UTF-8
new_home home
start_kelvane "$home"

# Opens Change PIN1 with a click on the Authentication Certificate page's button and types
# the current PIN and the new one twice; Return presses OK, the default button.
change_pin1() { # current new
    click_on "push button" "Change PIN1" || return 1
    local dialog
    dialog=$(wait_window "$APP" "^Change PIN1$") || { fail "Change PIN1 did not open"; return 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$1"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$2"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$2"
    xdotool key --clearmodifiers Return
}

# Answers the message box with the caption using its button's mnemonic (Alt+letter) or
# Return for its only button.
answer_box() { # caption keys...
    local caption=$1 box
    shift
    box=$(wait_window "$APP" "^$caption$") || { fail "no $caption box"; return 1; }
    press "$box" "$@"
}

case "$CASE" in
change_pin1)
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"

    change_pin1 1234 4321
    answer_box Information Return
    wait_log_line "$home" "PIN1 has been changed successfully" || fail "PIN1 was not changed"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$KELVANE_E2E_SHOTS/pin-changed.png"

    # The old PIN no longer opens the card.
    change_pin1 1234 5678
    wait_log_line "$home" "The current PIN1 entered is incorrect." || fail "the old PIN was taken"
    answer_box Error alt+n
    wait_log_line "$home" "Change PIN stopped" || fail "No did not stop the change"

    # The new one does.
    change_pin1 4321 5678
    answer_box Information Return
    wait_log_count "$home" "PIN1 has been changed successfully" 2 || fail "the new PIN was refused"

    expect_eq "Change of PIN1 requested
PIN1 has been changed successfully
Change of PIN1 requested
The current PIN1 entered is incorrect.
Change PIN stopped
Change of PIN1 requested
PIN1 has been changed successfully" "$(log_messages "$home" | sed -n '/^Change of PIN1 requested$/,$p')" "the PIN lines of the log"
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
