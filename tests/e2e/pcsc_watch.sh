#!/usr/bin/env bash
# The real program following the card on a real card stack (pcscd, a vpcd reader, OpenSC),
# with no click on Connect: a card in the reader at start is shown; taken out, nothing of its
# holder stays on screen and screen readers are told "Not connected"; another holder's card
# is shown in its place; pcscd restarting under a connected window heals, and the next PIN
# change works at its first attempt. An idle window sends the card no command. The same
# following on Wayland, where the window is read through the accessibility bus alone, and in
# the keypad reader, where a PIN change after the card was swapped goes to the card shown.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pcsc_lib.sh"

READER="Kelvane Bench Reader 00 00"
KEYPAD_READER=2

# The holder's fields as screen readers read them: each of the three pages names the holder.
# The pages fill one certificate at a time, so the check waits until all three show.
holder_shown() { # first last number
    local tree
    tree=$("$ATSPI_TREE" "$PROGRAM" | sed 's/^ *//') || return 1
    [ "$(grep -cxF "text [First Name] = $1" <<<"$tree")" = 3 ] &&
        [ "$(grep -cxF "text [Last Name] = $2" <<<"$tree")" = 3 ] &&
        [ "$(grep -cxF "text [Personal Number] = $3" <<<"$tree")" = 3 ]
}

expect_holder_shown() { # first last number
    wait_until holder_shown "$@" ||
        fail "the pages never showed the card of $1 $2 ($3); they hold: $("$ATSPI_TREE" "$PROGRAM" | grep -o 'text \[.*\] = .*' | paste -sd'|')"
}

# Not connected, and no field of any page holds anything: a card that is gone leaves none of
# its holder's data on screen.
nothing_shown() {
    local tree
    tree=$("$ATSPI_TREE" "$PROGRAM" | sed 's/^ *//') || return 1
    grep -qxF 'status bar [Not connected]' <<<"$tree" && ! grep -q '^text \[.*\] = .' <<<"$tree"
}

expect_nothing_shown() {
    wait_until nothing_shown ||
        fail "the window still shows a card that went: $("$ATSPI_TREE" "$PROGRAM" | grep -o -e 'text \[.*\] = ..*' -e 'status bar .*' | paste -sd'|')"
}

card_commands() {
    card_field commands
}

follows_the_card() {
    local commands
    "$STACK" insert 0 ilze "$BENCH" || { fail "the card did not go in"; finish; }
    new_home home
    # The other end-to-end tests start with the watch off; this one with the setting as a
    # holder finds it, on.
    echo "FollowCardReader=1" >>"$home/.Kelvane"
    start_kelvane "$home" "${pcsc_env[@]}"

    # No click: the card in the reader at start is read as Connect reads it.
    expect_holder_shown Ilze Testa PNOLV-010190-12345
    tree_showing "status bar [Connected to \"$READER\"]" >/dev/null ||
        fail "screen readers were not told the reader connected"
    wait_log_count "$home" "Parsing OK" 2 || fail "the card at start was not read in full"
    expect_card_read "$READER"

    # An idle window looks at the readers more than once a second; the card hears none of it.
    commands=$(card_commands)
    sleep 3
    expect_eq "$commands" "$(card_commands)" "commands the card answered while the window sat idle"

    # Taken out: back to not connected at once, one line in the log.
    "$STACK" remove "$BENCH"
    expect_nothing_shown
    wait_log_line "$home" "The card was taken out of the reader \"$READER\"" ||
        fail "the log does not say the card was taken out"

    # Another holder's card in the same reader is read in its place.
    "$STACK" insert 0 ansis "$BENCH" || { fail "the second card did not go in"; finish; }
    expect_holder_shown Ansis Paraugs PNOLV-150875-54321
    wait_log_count "$home" "Parsing OK" 4 || fail "the second card was not read in full"

    # Swapped back: nothing of the second holder stays.
    "$STACK" insert 0 ilze "$BENCH" || { fail "the first card did not go back in"; finish; }
    expect_holder_shown Ilze Testa PNOLV-010190-12345
    expect_eq "" "$("$ATSPI_TREE" "$PROGRAM" | grep -F -e Ansis -e Paraugs -e PNOLV-150875 || true)" \
        "the second holder's data once the first card is back"

    # pcscd restarts under the connected window: the window shows the card again, and the
    # next PIN change works at its first attempt.
    local reads
    reads=$(log_messages "$home" | grep -cxF 'Parsing OK' || true)
    "$STACK" pcscd stop "$BENCH" || { fail "pcscd did not stop"; finish; }
    expect_nothing_shown
    "$STACK" pcscd start "$BENCH" || { fail "pcscd did not start again"; finish; }
    wait_log_count "$home" "Parsing OK" $((reads + 2)) ||
        fail "the card was not read again after pcscd started; the log ends with: $(log_messages "$home" | tail -n 4 | paste -sd'|')"
    expect_holder_shown Ilze Testa PNOLV-010190-12345
    change_pin 1 1234 4321
    expect_box Information "PIN1 has been changed successfully"
    expect_card pin1_value=4321 pin1_tries=3 reader=0
    expect_eq "" "$(log_messages "$home" | grep -wF -e 1234 -e 4321 || true)" "PINs in the log"
    quit
}

# Starts the program with the watch on, as a holder finds it, and waits until it shows the
# first holder's card without a click.
start_following() { # [env assignments...]
    new_home home
    echo "FollowCardReader=1" >>"$home/.Kelvane"
    env HOME="$home" "${pcsc_env[@]}" "$@" "$KELVANE" >/dev/null 2>&1 &
    APP=$!
    expect_holder_shown Ilze Testa PNOLV-010190-12345
}

# Out and back in the reader of that bench number and name: the window empties, says so in
# its log, and shows the card again.
expect_followed_out_and_in() { # reader number, reader name
    "$STACK" remove "$BENCH"
    expect_nothing_shown
    wait_log_line "$home" "The card was taken out of the reader \"$2\"" ||
        fail "the log does not say the card was taken out of $2"
    "$STACK" insert "$1" ilze "$BENCH" || { fail "the card did not go back in"; finish; }
    expect_holder_shown Ilze Testa PNOLV-010190-12345
}

# One bench for both: on Wayland (no X window of the program's, so no X keyboard or pointer:
# everything is read through the bus) the card in a plain reader is followed out and in;
# then, on X, in the keypad reader, and a keypad PIN change after another holder's card took
# the first one's place goes to the card in the reader, with the dialog opened for it.
keypad_reader_and_wayland() {
    "$STACK" insert 0 ilze "$BENCH" || { fail "the card did not go in"; finish; }
    start_weston
    start_following GDK_BACKEND=wayland
    expect_followed_out_and_in 0 "$READER"
    stop_processes "$APP" "$WESTON"
    APP='' WESTON=''
    unset WAYLAND_DISPLAY

    "$STACK" insert "$KEYPAD_READER" ilze "$BENCH" || { fail "the card did not go in"; finish; }
    start_following
    WINDOW=$(wait_window "$APP" "Orvanta Kelvane") || { fail "no main window"; finish; }
    expect_followed_out_and_in "$KEYPAD_READER" "$KEYPAD_READER_NAME"

    "$STACK" insert "$KEYPAD_READER" ansis "$BENCH" || { fail "the second card did not go in"; finish; }
    expect_holder_shown Ansis Paraugs PNOLV-150875-54321
    click_on "push button" "Change PIN1" || finish
    wait_window "$APP" "^Change PIN1$" >/dev/null || { fail "Change PIN1 did not open"; finish; }
    expect_eq "" "$("$ATSPI_TREE" "$PROGRAM" | grep -F -e Ilze -e Testa -e PNOLV-010190 || true)" \
        "the first holder's data behind the pinpad dialog"
    local asks
    asks=$("$STACK" keypad wait "$BENCH") || fail "the reader did not ask for the PINs"
    expect_eq "modify current new confirm" "$asks" "what the reader asks for"
    "$STACK" keypad type 1234 4321 4321 "$BENCH" || fail "the reader did not take the PINs"
    expect_box Information "PIN1 has been changed successfully"
    expect_card pin1_value=4321 reader="$KEYPAD_READER"
    expect_eq ansis "$(cat "$BENCH/card/holder")" "the holder of the card the PIN went to"
    expect_eq "pin1_value=1234" "$("$STACK" state ilze "$BENCH" | grep -x 'pin1_value=.*')" \
        "the first holder's PIN1"
    quit
}

case "$CASE" in
follows_the_card) follows_the_card ;;
keypad_reader_and_wayland) keypad_reader_and_wayland ;;
*) fail "unknown case $CASE" ;;
esac
finish
