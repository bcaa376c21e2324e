#!/usr/bin/env bash
# The real program on a real card stack: pcscd, a vpcd reader, the project's test eID card
# and OpenSC's PKCS#11 module (tests/pcsc/stack.sh). Each case brings up a bench of its own,
# drives Kelvane from the keyboard and the mouse as the holder does, and checks the outcome
# on the card itself (`stack.sh state`) as well as on the screen, in the log and in files.
# The boxes' texts are read through the accessibility bus, as a screen reader reads them.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pcsc_lib.sh"

# A PIN changed on the card in the reader: the success box, the log, and the card's own
# counters and value.
pin_change_case() { # reader pin current new
    local reader=$1 pin=$2
    "$STACK" insert "$reader" "$BENCH" || { fail "the card did not go in"; finish; }
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    connect || finish
    expect_card_read "Kelvane Bench Reader 00 0$reader"
    expect_validity_lines
    [ "$pin" = 1 ] || show_signature_page
    change_pin "$pin" "$3" "$4"
    expect_box Information "PIN$pin has been changed successfully"
    wait_log_line "$home" "PIN$pin has been changed successfully" || fail "PIN$pin was not changed"
    expect_eq "Change of PIN$pin requested
PIN$pin has been changed successfully" "$(log_messages "$home" | sed -n "/^Change of PIN$pin requested\$/,\$p")" \
        "the PIN lines of the log"
    expect_card "pin${pin}_value=$4" "pin${pin}_tries=3" "puk_tries=3" "reader=$reader"
    quit
}

# The card taken out while Connect reads it, at a point of OpenSC's reading that the test
# chooses: the card answers COUNT more commands, keeps the next one back (which must be the
# one named) and is taken out there, from the keypad reader. That reader's driver tells
# pcscd of the card's leaving the moment the card goes, so what OpenSC and Kelvane meet next
# follows from the point alone, not from when pcscd would have looked (vpcd's readers are
# looked at every 400 ms); with `unnoticed` it tells pcscd only once the first box shows, as
# a reader that notices late. Checks each box the holder is shown, in order, the log's lines
# from the reading on, that the window takes keys and shows the Welcome page with the status
# bar as when it opened, not connected; then the card put back is read in full by the next
# Connect.
card_out_case() { # count held-command remove|unnoticed boxes log
    local count=$1 removal=$3 expected box status held
    # A case that ended early may have left its program with a box open.
    stop_processes "${APP:-}"
    "$STACK" insert 2 "$BENCH" || { fail "the card did not go in"; return 1; }
    "$STACK" reset "$BENCH"
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    status=$(status_bar) || { fail "no status bar below the window's pages"; return 1; }
    status=$(wait_settled_look "$WINDOW" "" "$status")
    "$STACK" hold "$count" "$BENCH"
    press "$WINDOW" space
    held=$("$STACK" held "$BENCH") || { fail "the card was never held"; return 1; }
    expect_eq "$2" "$held" "the command the card held back after $count"
    if [ "$removal" = unnoticed ]; then
        "$STACK" remove unnoticed "$BENCH"
        wait_window "$APP" "^(Warning|Error)$" >/dev/null || fail "no box while the reader still showed the card"
    fi
    "$STACK" remove "$BENCH"
    expect_card reader=-1 "commands=$count"
    while IFS= read -r expected; do
        box=$(answer_next_box) || { fail "no box [$expected] (see above)"; break; }
        expect_eq "$expected" "$box" "a box after the card went at command $count ($removal)"
    done <<<"$4"
    # Every box answered: the window takes keys again, and no other box came.
    if ! menu_opens; then
        fail "the window took no keys after the boxes; it shows: $(boxes_shown)"
        close_boxes
    fi
    wait_until reading_is "$5" || true
    expect_eq "$5" "$(reading_in_log)" "the log of the reading after the card went at command $count ($removal)"
    tree_showing 'push button [Connect to a card reader]' >/dev/null ||
        fail "the Welcome page's Connect button is not shown"
    tree_showing 'status bar [Not connected]' >/dev/null ||
        fail "screen readers are not told Not connected"
    if [ "$(wait_settled_look "$WINDOW" "" "$(status_bar)")" != "$status" ]; then
        fail "the status bar does not look as when the window opened (Not connected)"
        [ -z "${KELVANE_E2E_SHOTS:-}" ] ||
            import -window "$WINDOW" -crop "$(status_bar)" "$KELVANE_E2E_SHOTS/card_out_at_$count-$removal-status.png"
    fi

    # The card put back is read in full by the next Connect; the status bar tells it.
    "$STACK" insert 2 "$BENCH" || { fail "the card did not go back in"; return 1; }
    local before
    before=$(log_messages "$home" | grep -cxF 'Parsing OK' || true)
    # A refused turn to the card's pages leaves the keyboard on the tabs: the holder moves
    # it back to Connect.
    xdotool windowfocus --sync "$WINDOW"
    move_focus_to "push button [Connect to a card reader]" Tab
    xdotool key --clearmodifiers space
    wait_log_count "$home" "Parsing OK" $((before + 2)) ||
        fail "the card put back was not read; the log ends with: $(log_messages "$home" | tail -n 4 | paste -sd'|'); the program shows: $(boxes_shown)"
    expect_eq 2 "$(log_messages "$home" | sed -n '/^Reading the content of a smart card$/h; //!H; ${x;p}' |
        grep -cxF 'Parsing OK' || true)" "Parsing OK lines of the last reading"
    [ "$(wait_settled_look "$WINDOW" "$status" "$(status_bar)")" != "" ] ||
        fail "the status bar still looks as when not connected"
    expect_card reader=2 pin1_tries=3 pin2_tries=3
    quit
}

# The log's lines from the first reading of the card on.
reading_in_log() {
    log_messages "$home" | sed -n '/^Reading the content of a smart card$/,$p'
}

reading_is() { # lines
    [ "$(reading_in_log)" == "$1" ]
}

# The log's lines for one of the bench card's holder certificates.
holder_certificate_lines() { # Authentication|Ciphering|Signing
    printf '\t%s certificate found\n\t\tSubject = Ilze Testa\n\t\tPersonal Number = PNOLV-010190-12345\n\t\tAuthority Name = Kelvane Test CA' "$1"
}

case "$CASE" in
first_reader)
    pin_change_case 0 1 1234 4321
    expect_card pin2_value=123456 pin2_tries=3
    ;;
second_reader)
    pin_change_case 1 2 123456 654321
    expect_card pin1_value=1234 pin1_tries=3
    ;;
export)
    "$STACK" insert 0 "$BENCH" || { fail "the card did not go in"; finish; }
    new_home home
    new_home exports
    start_kelvane "$home" "${pcsc_env[@]}"
    connect || finish
    row=$(certificate_tabs) || finish
    wait_settled_look "$WINDOW" "" "$row" >/dev/null || fail "the card page did not settle"
    click_on "push button" "Export Certificate"
    dialog=$(wait_window "$APP" "^Please choose where to save the authentication certificate$") ||
        { fail "no file dialog"; finish; }
    wait_settled_look "$dialog" >/dev/null || fail "the file dialog did not settle"
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 "$exports/holder.cer"
    # Return while the name field still completes what was typed goes to the completion.
    wait_settled_look "$dialog" >/dev/null || fail "the file dialog did not take the name"
    press "$dialog" Return
    wait_log_line "$home" "Certificate exported successfully" || fail "nothing was exported"
    expect_line "$home" "Exporting authentication certificate in DER binary encoding to file \"$exports/holder.cer\""
    cmp -s "$BENCH/auth.der" "$exports/holder.cer" ||
        fail "the exported file differs from the card's authentication certificate"
    expect_eq "holder.cer" "$(ls -A "$exports" | paste -sd' ')" "files in the folder"
    # Reading and exporting verify no PIN: the card's counters are untouched.
    expect_card pin1_tries=3 pin2_tries=3 puk_tries=3 reader=0
    quit
    ;;
card_out_during_connect)
    # OpenSC reads the card's whole PKCS#15 structure when Connect first loads it (the
    # signature certificate's file is selected after 25 commands), then asks each token for
    # its PIN's tries (VERIFY without data, PIN1's after 34). The card is taken out at one
    # of those points, the reader noticing at once or only after the reading.
    card_out_case 25 00A408000450154303FF remove \
        "Warning: No smart card detected on your machine" \
        "Reading the content of a smart card
No smart card detected on your machine"
    card_out_case 34 00200001 remove \
        "Error: Error CKR_TOKEN_NOT_PRESENT occured while opening a session on the smart card The card could not be read; it may have been taken out. Put the card in the reader and press \"Connect to a card reader\" again." \
        "Reading the content of a smart card
Reading content of the card on reader \"$KEYPAD_READER_NAME\"
Token Label = Kelvane eID (Authentication PIN)
Looking for Authentication/Ciphering certificate(s)"
    # The authentication application's certificates were read before the card went, the CA
    # certificate's file and the signature application's were not; such a reading stands as
    # a connection. Turning to the card's pages checks the card again, finds it gone and
    # says so, and the window goes back to not connected.
    card_out_case 25 00A408000450154303FF unnoticed \
        "Warning: No Signature certificate found on the card
Warning: No smart card detected on your machine" \
        "Reading the content of a smart card
Reading content of the card on reader \"$KEYPAD_READER_NAME\"
Token Label = Kelvane eID (Authentication PIN)
Looking for Authentication/Ciphering certificate(s)
Parsing 2 certificates found on authentication/ciphering slot.
$(holder_certificate_lines Authentication)
$(holder_certificate_lines Ciphering)
Parsing OK
Looking for Signature certificate
Token Label = Kelvane eID (Signature PIN)
No Signature certificate found on the card
Reading the content of a smart card
No smart card detected on your machine"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
