#!/usr/bin/env bash
# The real program following the card on a real card stack (pcscd, a vpcd reader, OpenSC),
# with no click on Connect: a card in the reader at start is shown; taken out, nothing of its
# holder stays on screen and screen readers are told "Not connected"; another holder's card
# is shown in its place; pcscd restarting under a connected window heals, and the next PIN
# change works at its first attempt. An idle window sends the card no command.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pcsc_lib.sh"

READER="Kelvane Bench Reader 00 00"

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

    # An idle window looks at the readers every half second; the card hears none of it.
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

case "$CASE" in
follows_the_card) follows_the_card ;;
*) fail "unknown case $CASE" ;;
esac
finish
