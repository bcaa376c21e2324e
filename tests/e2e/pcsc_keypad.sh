#!/usr/bin/env bash
# The real program with the test card in the PC/SC bench's keypad reader, on OpenSC's module
# (tests/pcsc/stack.sh): OpenSC reports the reader's keypad, so Kelvane's PIN operations
# show their pinpad dialogs and the holder types on the reader (`stack.sh keypad`). The
# dialogs and boxes are read through the accessibility bus, as a screen reader reads them;
# the outcome is checked on the card itself as well as on the screen and in the log.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pcsc_lib.sh"

KEYPAD_READER=2
# OpenSC gives each reader four slots; the card's PIN1 application is the keypad reader's first.
PIN1_SLOT=8

keypad() { # action [argument...]
    "$STACK" keypad "$@" "$BENCH"
}

# Starts Kelvane on the card in the keypad reader and connects.
start_on_keypad_reader() {
    new_home home
    start_kelvane "$home" "${pcsc_env[@]}"
    connect || finish
    expect_card_read "$KEYPAD_READER_NAME"
}

dialog_or_box_shown() { # title
    xdotool search --all --onlyvisible --pid "$APP" --name "^($1|Error|Warning|Information)$" >/dev/null 2>&1
}

# Waits for the pinpad dialog with the title: a dialog on the bus, with the tries line given.
# A box in its place (the operation ended before the reader asked) fails at once.
wait_pinpad_dialog() { # title tries
    wait_until dialog_or_box_shown "$1" || { fail "$1 did not open"; return 1; }
    if ! xdotool search --all --onlyvisible --pid "$APP" --name "^$1$" >/dev/null 2>&1; then
        fail "$1 is not open; the program shows: $(boxes_shown)"
        return 1
    fi
    tree_showing "dialog [$1]" >/dev/null || fail "$1 is no dialog on the accessibility bus"
    tree_showing "label [$2]" >/dev/null ||
        fail "$1 does not show [$2]; it shows: $("$ATSPI_TREE" "$PROGRAM" | grep -E '^ *label ' | paste -sd'|')"
}

# Clicks the page's button of the dialog's title, then waits for its pinpad dialog.
open_pinpad_dialog() { # title tries
    click_on "push button" "$1" || return 1
    wait_pinpad_dialog "$1" "$2"
}

pinpad_dialog_gone() { # title
    ! xdotool search --all --onlyvisible --pid "$APP" --name "^$1$" >/dev/null 2>&1
}

# Checks what the reader asks for, then types the entries on its keypad.
type_on_keypad() { # asks entry...
    local asks
    if ! asks=$(keypad wait); then
        fail "the reader did not ask for the PINs; the program shows: $(boxes_shown)"
        return 1
    fi
    expect_eq "$1" "$asks" "what the reader asks for"
    shift
    keypad type "$@" || fail "the reader did not take the entries $*"
}

# What OpenSC answers an unblock on the keypad after a security officer login that kept no
# PUK: before 0.24 it will not send the command it builds without the PUK; from 0.24 on it
# sends it, and the card, which has verified no PUK, refuses it.
unblock_without_puk_refusal() {
    local version
    version=$(sed -n 's/^KELVANE_PCSC_OPENSC_VERSION=//p' "$BENCH/env")
    if [ -z "$version" ]; then
        fail "the bench names no OpenSC version"
        return 1
    fi
    if [ "$(printf '%s\n' 0.24 "$version" | sort -V | head -n1)" == 0.24 ]; then
        echo CKR_USER_NOT_LOGGED_IN
    else
        echo CKR_ARGUMENTS_BAD
    fi
}

# Checks a box of two lines (a question): the accessibility bus gives its label as two lines.
expect_two_line_box() { # first second
    local tree
    tree=$(tree_showing "label [$1") || { fail "no box shows [$1]; the program shows: $(boxes_shown)"; return 1; }
    expect_eq "$2]" "$(grep -A1 -xF "label [$1" <<<"$tree" | sed -n 2p)" "the second line of the box [$1]"
}

# The log's lines from the first of the operation's own.
pin_lines() { # first line
    log_messages "$home" | sed -n "/^$1\$/,\$p"
}

case "$CASE" in
change_pin1)
    "$STACK" insert "$KEYPAD_READER" "$BENCH" || { fail "the card did not go in"; finish; }
    start_on_keypad_reader
    open_pinpad_dialog "Change PIN1" "PIN1 Tries Left = 3" || finish
    type_on_keypad "modify current new confirm" 1234 4321 4321
    expect_box Information "PIN1 has been changed successfully"
    wait_until pinpad_dialog_gone "Change PIN1" || fail "the pinpad dialog stayed open"
    wait_log_line "$home" "PIN1 has been changed successfully" || fail "the log has no line for the change"
    expect_eq "Change of PIN1 requested
PIN1 has been changed successfully" "$(pin_lines "Change of PIN1 requested")" "the PIN lines of the log"
    expect_card pin1_value=4321 pin1_tries=3 pin2_value=123456 reader="$KEYPAD_READER"
    quit
    ;;
unblock_refused_by_opensc)
    "$STACK" insert "$KEYPAD_READER" "$BENCH" || { fail "the card did not go in"; finish; }
    # Another program's three wrong PINs block PIN1; given on its command line, they go to
    # the card in plain VERIFY commands, not through the keypad.
    for _ in 1 2 3; do
        env "${pcsc_env[@]}" pkcs11-tool --module "$(sed -n 's/^KELVANE_PCSC_MODULE=//p' "$BENCH/env")" \
            --slot "$PIN1_SLOT" --login --pin 9999 --list-objects >/dev/null 2>&1 || true
    done
    expect_card pin1_tries=0
    start_on_keypad_reader
    # OpenSC keeps no PUK from a security officer login without one and refuses the unblock
    # without asking the reader (tests/pcsc/README.md): the pinpad dialog ends by itself and
    # the holder is told the module's answer, which depends on OpenSC's version.
    refusal=$(unblock_without_puk_refusal) || finish
    click_on "push button" "Unblock PIN1"
    expect_box Error "Error \"$refusal\" while unblocking PIN1 of the card"
    expect_eq "" "$(grep -E '^(verify|modify)' "$BENCH/keypad/journal.log")" "what the reader was asked"
    expect_card pin1_value=1234 pin1_tries=0 puk_tries=3
    quit
    ;;
cancel_on_keypad)
    "$STACK" insert "$KEYPAD_READER" "$BENCH" || { fail "the card did not go in"; finish; }
    start_on_keypad_reader
    open_pinpad_dialog "Change PIN1" "PIN1 Tries Left = 3" || finish
    keypad cancel || fail "the reader did not take Cancel"
    wait_log_line "$home" "Request canceled by user" || fail "the log has no line for the cancel"
    wait_until pinpad_dialog_gone "Change PIN1" || fail "the pinpad dialog stayed open"
    # No box: the menu opens, which a modal box would not let it.
    menu_opens || fail "the window took no keys after the cancel; it shows: $(boxes_shown)"
    expect_eq "" "$(boxes_shown)" "the boxes shown after the cancel"
    expect_eq "Change of PIN1 requested
Request canceled by user" "$(pin_lines "Change of PIN1 requested")" "the PIN lines of the log"
    expect_card pin1_value=1234 pin1_tries=3
    quit
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
