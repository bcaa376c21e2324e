#!/usr/bin/env bash
# The real program on a real card stack: pcscd, a vpcd reader, the project's test eID card
# and OpenSC's PKCS#11 module (tests/pcsc/stack.sh). Each case brings up a bench of its own,
# drives Kelvane from the keyboard and the mouse as the holder does, and checks the outcome
# on the card itself (`stack.sh state`) as well as on the screen, in the log and in files.
# The boxes' texts are read through the accessibility bus, as a screen reader reads them.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

export LANG=en_US.UTF-8
STACK="$(cd "$(dirname "$0")/../pcsc" && pwd)/stack.sh"
PROGRAM=$(basename "$KELVANE")

# The bench's folder: pcscd's socket lives in it, so the path is kept short and without
# spaces whatever TMPDIR says.
BENCH=$(mktemp -d /tmp/kelvane-e2e-pcsc.XXXXXX)
cleanup() {
    kill "${APP:-}" 2>/dev/null || true
    "$STACK" down "$BENCH" || echo "the bench in $BENCH did not go down" >&2
    rm -rf "$BENCH"
    kill "${BUS_LAUNCHER:-}" 2>/dev/null || true
    remove_homes
}
start_accessibility_bus
trap cleanup EXIT

"$STACK" up "$BENCH" >/dev/null || { fail "the bench did not come up"; finish; }
# OpenSC reads its configuration and pcscd's socket from the environment when Kelvane loads
# it, so the bench's client environment becomes Kelvane's.
pcsc_env=()
mapfile -t pcsc_env <"$BENCH/env"

# Where the buttons sit on a certificate page, and the certificate notebook's tabs.
CHANGE_PIN_X=392
EXPORT_X=250
BUTTONS_Y=506
TABS_Y=552
SIGNATURE_TAB_X=290
CERTIFICATE_TABS=600x40+0+532

card_field() { # key
    "$STACK" state "$BENCH" | sed -n "s/^$1=//p"
}

# Fields of the card's own state, each as key=value.
expect_card() { # key=value...
    local pair
    for pair in "$@"; do
        expect_eq "${pair#*=}" "$(card_field "${pair%%=*}")" "the card's ${pair%%=*}"
    done
}

# The accessibility tree of the program, without indentation, once it shows the line.
tree_showing() { # line
    "$ATSPI_TREE" "$PROGRAM" --until "$1" | sed 's/^ *//'
}

# Answers the message box with the caption with the keys, once it shows.
answer_box() { # caption keys...
    local caption=$1 box
    shift
    box=$(wait_window "$APP" "^$caption$") || { fail "no $caption box"; return 1; }
    press "$box" "$@"
}

# Checks that a box with the caption shows exactly the text, then closes it with Return.
expect_box() { # caption text
    if ! tree_showing "label [$2]" >/dev/null; then
        fail "no box shows [$2]; the program shows: $(
            "$ATSPI_TREE" "$PROGRAM" | grep -E '^ *(alert|dialog|label) ' | paste -sd'|')"
    fi
    answer_box "$1" Return
}

# Connects from the Welcome page (the Connect button has the focus when the window opens)
# and waits until both applications of the card are parsed.
connect() {
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || { fail "the card was not read"; return 1; }
}

# Checks the log lines of a complete reading of the card in the reader.
expect_card_read() { # reader
    expect_line "$home" "Reading content of the card on reader \"Kelvane Bench Reader 00 0$1\""
    expect_line "$home" "Token Label = Kelvane eID (Authentication PIN)"
    expect_line "$home" "Token Label = Kelvane eID (Signature PIN)"
    expect_line "$home" "Parsing 3 certificates found on authentication/ciphering slot."
    expect_line "$home" "Parsing 2 certificates found on signature slot."
    expect_eq 2 "$(log_messages "$home" | grep -cxF 'Parsing OK' || true)" "Parsing OK lines"
    expect_eq 3 "$(log_messages "$home" | grep -cxF $'\t\tPersonal Number = PNOLV-010190-12345' || true)" \
        "certificates of the holder"
}

show_signature_page() {
    local tabs
    tabs=$(wait_settled_look "$WINDOW" "" "$CERTIFICATE_TABS") || fail "the card page did not settle"
    xdotool mousemove --window "$WINDOW" --sync "$SIGNATURE_TAB_X" "$TABS_Y" click 1
    wait_settled_look "$WINDOW" "$tabs" "$CERTIFICATE_TABS" >/dev/null || fail "the signature tab did not show"
}

# Opens Change PINn on the page shown and types the current PIN and the new one twice;
# Return presses OK, the default button.
change_pin() { # n current new
    xdotool mousemove --window "$WINDOW" --sync "$CHANGE_PIN_X" "$BUTTONS_Y" click 1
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

# Opens the Settings menu from the keyboard and closes it again; false when it does not open
# (a modal box holds the window).
menu_opens() {
    press "$WINDOW" F10
    if ! wait_popup_menu "$APP" >/dev/null; then
        return 1
    fi
    xdotool key --clearmodifiers Escape
    wait_until menu_closed
}

menu_closed() {
    ! wait_popup_menu_now
}

wait_popup_menu_now() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$APP" 2>/dev/null || true); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_POPUP_MENU' && return 0
    done
    return 1
}

# The captions and texts of the boxes the program shows, as the accessibility bus has them.
boxes_shown() {
    "$ATSPI_TREE" "$PROGRAM" | sed 's/^ *//' | sed -n '/^\(alert\|dialog\) /,$p' |
        grep -E '^(alert|dialog|label) ' | paste -sd'|' || true
}

close_boxes() {
    local caption box
    for caption in Warning Error Information; do
        for box in $(xdotool search --all --onlyvisible --pid "$APP" --name "^$caption$" 2>/dev/null || true); do
            press "$box" Return
        done
    done
}

quit() {
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
}

# A PIN changed on the card in the reader: the success box, the log, and the card's own
# counters and value.
pin_change_case() { # reader pin current new
    local reader=$1 pin=$2
    "$STACK" insert "$reader" "$BENCH" || { fail "the card did not go in"; finish; }
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    connect || finish
    expect_card_read "$reader"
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

# True once the process shows no box with this window id.
box_gone() { # window id
    ! xdotool search --all --onlyvisible --pid "$APP" --name '^(Warning|Error)$' 2>/dev/null |
        grep -qxF "$1"
}

# Waits for Kelvane's next Warning or Error box, prints "<caption>: <text>" and presses its
# OK. Runs in a command substitution, so it says what went wrong on standard error and
# fails, for the caller to count.
answer_next_box() {
    local box caption text
    if ! box=$(wait_window "$APP" "^(Warning|Error)$"); then
        echo "no box; the program shows: $(boxes_shown); its log ends with: $(
            log_messages "$home" | tail -n 3 | paste -sd'|')" >&2
        return 1
    fi
    caption=$(xdotool getwindowname "$box")
    text=$(tree_showing "alert [$caption]" |
        sed -n "/^alert \\[$caption\\]\$/,\$s/^label \\[\\(.\\+\\)\\]\$/\\1/p" | head -n1)
    echo "a box says: $caption: $text" >&2
    press "$box" Return
    # Gone before the next box is looked for, which would otherwise find this one again.
    if ! wait_until box_gone "$box"; then
        echo "the box [$text] stayed" >&2
        return 1
    fi
    echo "$caption: $text"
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
    wait_settled_look "$WINDOW" "" "$CERTIFICATE_TABS" >/dev/null || fail "the card page did not settle"
    xdotool mousemove --window "$WINDOW" --sync "$EXPORT_X" "$BUTTONS_Y" click 1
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
