#!/usr/bin/env bash
# The demonstration card read from end to end: connect from the keyboard, the whole reading
# in the log, the certificates on their pages.
# The tabs are clicked where the accessibility bus shows them.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
export LANG=en_US.UTF-8
new_home home
start_kelvane "$home"

# Clicks a tab of the certificate notebook and keeps a screenshot of the page it shows. The
# choice shows in the strip of the tabs (tab_row).
show_tab() { # tab screenshot-name
    click_on "page tab" "$1"
    tabs=$(wait_settled_look "$WINDOW" "$tabs" "$certificate_tabs") || fail "the $2 tab did not show"
    import -window "$WINDOW" "$KELVANE_E2E_SHOTS/$2.png"
}

case "$CASE" in
connect_from_keyboard)
    main_tabs=$(tab_row "$WINDOW" Welcome) || finish
    welcome=$(wait_settled_look "$WINDOW" "" "$main_tabs") || fail "the window did not settle"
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
    wait_settled_look "$WINDOW" "$welcome" "$main_tabs" >/dev/null ||
        fail "the window did not leave the Welcome page"
    if [ -n "${KELVANE_E2E_SHOTS:-}" ]; then
        certificate_tabs=$(tab_row "$WINDOW" "Signature Certificate") || finish
        tabs=$(window_look "$WINDOW" "$certificate_tabs")
        import -window "$WINDOW" "$KELVANE_E2E_SHOTS/authentication.png"
        show_tab "Signature Certificate" signature
        show_tab "Ciphering Certificate" ciphering
    fi
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
