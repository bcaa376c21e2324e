#!/usr/bin/env bash
# The signature certificate of the demonstration card saved through the GTK file dialog, once
# as DER and once as BASE64; OpenSSL reads both files as the same certificate.
# The pointer finds the tabs and buttons where the accessibility bus shows them.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
export LANG=en_US.UTF-8
new_home home
new_home exports
start_kelvane "$home"

DIALOG_TITLE="Please choose where to save the signature certificate"

# Clicks the signature page's "Export Certificate" and types the path into the dialog's name
# field, as a user may type a whole path there.
export_to() { # path count-of-exports-after
    click_on "push button" "Export Certificate" || return
    dialog=$(wait_window "$APP" "^$DIALOG_TITLE\$") || { fail "no file dialog for $1"; return; }
    wait_settled_look "$dialog" >/dev/null || fail "the file dialog did not settle"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window root "$KELVANE_E2E_SHOTS/export-dialog.png"
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 "$1"
    # Return pressed while the name field still completes what was typed goes to the
    # completion, not to the dialog: wait until the dialog shows the whole name.
    wait_settled_look "$dialog" >/dev/null || fail "the file dialog did not take the name"
    press "$dialog" Return
    wait_log_count "$home" "Certificate exported successfully" "$2" || fail "$1 was not exported"
}

case "$CASE" in
der_and_pem)
    main_tabs=$(tab_row "$WINDOW" Welcome) || finish
    wait_settled_look "$WINDOW" "" "$main_tabs" >/dev/null || fail "the window did not settle"
    # The Connect button has the focus when the window opens.
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
    certificate_tabs=$(tab_row "$WINDOW" "Signature Certificate") || finish
    tabs=$(wait_settled_look "$WINDOW" "" "$certificate_tabs") || fail "the card page did not settle"
    click_on "page tab" "Signature Certificate"
    wait_settled_look "$WINDOW" "$tabs" "$certificate_tabs" >/dev/null || fail "the signature tab did not show"

    export_to "$exports/holder.cer" 1
    expect_line "$home" "Exporting signature certificate in DER binary encoding to file \"$exports/holder.cer\""
    export_to "$exports/holder.pem" 2
    expect_line "$home" "Exporting signature certificate in BASE64 encoding to file \"$exports/holder.pem\""

    der=$(openssl x509 -inform DER -in "$exports/holder.cer" -outform DER 2>/dev/null | od -An -tx1 | tr -d ' \n')
    pem=$(openssl x509 -in "$exports/holder.pem" -outform DER 2>/dev/null | od -An -tx1 | tr -d ' \n')
    [ -n "$der" ] || fail "openssl read no certificate from the DER file"
    expect_eq "$der" "$pem" "the certificate in the BASE64 file"
    expect_eq "$der" "$(od -An -tx1 "$exports/holder.cer" | tr -d ' \n')" "the DER file's bytes"
    openssl x509 -in "$exports/holder.pem" -noout -subject -nameopt utf8 2>/dev/null |
        grep -qF "Smilškalne" || fail "the exported certificate is not the holder's"
    expect_eq "" "$(grep -c $'\r' "$exports/holder.pem" | grep -v '^0$' || true)" "carriage returns"
    expect_eq "holder.cer holder.pem" "$(ls -A "$exports" | paste -sd' ')" "files in the folder"

    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
