#!/usr/bin/env bash
# The demonstration card read from end to end: connect from the keyboard, the whole reading
# in the log, the certificates on their pages.
source "$(dirname "$0")/lib.sh"

export LANG=en_US.UTF-8
new_home home
env HOME="$home" "$KELVANE" >/dev/null 2>&1 &
APP=$!
WINDOW=$(wait_window "$APP" "Orvanta Kelvane") || { fail "no main window"; finish; }

case "$CASE" in
connect_from_keyboard)
    # The Connect button has the focus when the window opens.
    press "$WINDOW" space
    wait_log_line "$home" "Looking for Signature certificate" || fail "the card was not read"
    for _ in 1 2; do wait_log_line "$home" "Parsing OK"; done
    sleep 0.5
    expect_eq "2" "$(log_messages "$home" | grep -cxF 'Parsing OK')" "Parsing OK lines"
    expect_line "$home" "Reading the content of a smart card"
    expect_line "$home" 'Reading content of the card on reader "Kestrava Duo Reader 00 00"'
    expect_line "$home" "Token Label = Smilškalne (Authentication PIN)"
    expect_line "$home" "Token Label = Smilškalne (Signature PIN)"
    expect_line "$home" $'\t\tSubject = Dārta Smilškalne'
    if [ -n "${KELVANE_E2E_SHOTS:-}" ]; then
        import -window "$WINDOW" "$KELVANE_E2E_SHOTS/authentication.png"
        # The certificate tabs sit at the foot of the page.
        xdotool mousemove --window "$WINDOW" 290 552 sleep 0.3 click 1
        sleep 0.5
        import -window "$WINDOW" "$KELVANE_E2E_SHOTS/signature.png"
        xdotool mousemove --window "$WINDOW" 455 552 sleep 0.3 click 1
        sleep 0.5
        import -window "$WINDOW" "$KELVANE_E2E_SHOTS/ciphering.png"
    fi
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
