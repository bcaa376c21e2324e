#!/usr/bin/env bash
# The real program on a real card stack: pcscd, a vpcd reader, the project's test eID card
# and OpenSC's PKCS#11 module (tests/pcsc/stack.sh). Each case brings up a bench of its own,
# drives Kelvane from the keyboard and the mouse as the holder does, and checks the outcome
# on the card itself (`stack.sh state`) as well as on the screen, in the log and in files.
# The boxes' texts are read through the accessibility bus, as a screen reader reads them.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pcsc_lib.sh"

# Opens Change PINn with a click on the page's button and types the current PIN and the new
# one twice; Return presses OK, the default button.
change_pin() { # n current new
    click_on "push button" "Change PIN$1" || return 1
    local dialog
    dialog=$(wait_window "$APP" "^Change PIN$1$") || { fail "Change PIN$1 did not open"; return 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$2"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$3"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$3"
    xdotool key --clearmodifiers Return
}

# A PIN changed on the card in the reader: the success box, the log, and the card's own
# counters and value.
pin_change_case() { # reader pin current new
    local reader=$1 pin=$2
    "$STACK" insert "$reader" "$BENCH" || { fail "the card did not go in"; finish; }
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    connect || finish
    expect_card_read "Kelvane Bench Reader 00 0$reader"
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
    "$STACK" insert 0 "$BENCH" || { fail "the card did not go in"; finish; }
    "$STACK" reset "$BENCH"
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    # OpenSC reads the card's whole PKCS#15 structure when Connect loads it; the card goes
    # silent in the middle of it, at the selection of the signature certificate's file, and
    # is taken out there.
    "$STACK" hold 25 "$BENCH"
    press "$WINDOW" space
    held=$("$STACK" held "$BENCH") || { fail "the card was never held"; finish; }
    expect_eq "00A408000450154303FF" "$held" "the command the card held back"
    "$STACK" remove "$BENCH"
    expect_card reader=-1 commands=25
    # Where the reading meets the card's absence depends on when pcscd notices it: at the
    # first application's session, at the signature application's certificates, or before
    # the slots are listed at all. Each is told, and the window ends not connected.
    shown=$(answer_next_box) || { fail "the first box (see above)"; finish; }
    case "$shown" in
    "Warning: No Signature certificate found on the card")
        # The authentication application's certificates were shown, and such a reading
        # stands as a connection; turning to the card's pages checks the card again, finds
        # it gone and says so, and the window goes back to not connected.
        wait_log_line "$home" "No Signature certificate found on the card" ||
            fail "the log has no line for [$shown]"
        second=$(answer_next_box) || { fail "the second box (see above)"; finish; }
        expect_eq "Warning: No smart card detected on your machine" "$second" "the second box"
        readings=2
        ;;
    "Warning: No smart card detected on your machine")
        wait_log_line "$home" "No smart card detected on your machine" ||
            fail "the log has no line for [$shown]"
        readings=1
        ;;
    "Error: Error CKR_TOKEN_NOT_PRESENT occured while opening a session on the smart card")
        # Nothing is logged for this box: the reading simply ends.
        readings=1
        ;;
    *) fail "the box says [$shown]" ;;
    esac
    # Every box answered: the window takes keys again.
    if ! menu_opens; then
        fail "the window took no keys after the boxes; it shows: $(boxes_shown)"
        close_boxes
    fi
    expect_eq "$readings" "$(log_messages "$home" | grep -cxF 'Reading the content of a smart card' || true)" \
        "readings of the card"
    tree_showing 'push button [Connect to a card reader]' >/dev/null ||
        fail "the Welcome page's Connect button is not shown"

    # The card put back is read in full by the next Connect.
    "$STACK" insert 0 "$BENCH" || { fail "the card did not go back in"; finish; }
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
    expect_card reader=0 pin1_tries=3 pin2_tries=3
    quit
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
