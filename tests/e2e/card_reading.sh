#!/usr/bin/env bash
# The demonstration card read from end to end: connect from the keyboard, the whole reading
# in the log, the certificates on their pages.
source "$(dirname "$0")/lib.sh"

export LANG=en_US.UTF-8
new_home home
start_kelvane "$home"

# The strips of tabs: the main notebook's below the menu bar, the certificate notebook's at
# the foot of the page. A choice of tab shows there, away from the text fields, whose
# blinking cursors change the window's look by themselves.
MAIN_TABS=600x40+0+30
CERTIFICATE_TABS=600x40+0+532

# Clicks a tab of the certificate notebook and keeps a screenshot of the page it shows.
show_tab() { # x name
    xdotool mousemove --window "$WINDOW" --sync "$1" 552 click 1
    tabs=$(wait_settled_look "$WINDOW" "$tabs" "$CERTIFICATE_TABS") || fail "the $2 tab did not show"
    import -window "$WINDOW" "$KELVANE_E2E_SHOTS/$2.png"
}

case "$CASE" in
connect_from_keyboard)
    welcome=$(wait_settled_look "$WINDOW" "" "$MAIN_TABS") || fail "the window did not settle"
    # The Connect button has the focus when the window opens.
    press "$WINDOW" space
    # Both applications are parsed: the authentication one, then the signature one.
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
    expect_eq "2" "$(log_messages "$home" | grep -cxF 'Parsing OK')" "Parsing OK lines"
    expect_line "$home" "Reading the content of a smart card"
    expect_line "$home" 'Reading content of the card on reader "Kestrava Duo Reader 00 00"'
    expect_line "$home" "Token Label = Smilškalne (Authentication PIN)"
    expect_line "$home" "Token Label = Smilškalne (Signature PIN)"
    expect_line "$home" $'\t\tSubject = Dārta Smilškalne'
    wait_settled_look "$WINDOW" "$welcome" "$MAIN_TABS" >/dev/null ||
        fail "the window did not leave the Welcome page"
    if [ -n "${KELVANE_E2E_SHOTS:-}" ]; then
        tabs=$(window_look "$WINDOW" "$CERTIFICATE_TABS")
        import -window "$WINDOW" "$KELVANE_E2E_SHOTS/authentication.png"
        show_tab 290 signature
        show_tab 455 ciphering
    fi
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
