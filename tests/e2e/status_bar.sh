#!/usr/bin/env bash
# The main window's status bar as a screen reader meets it, through the accessibility bus of
# a private session, in the display language: a status bar whose name is what it shows, "Not
# connected" when the window opens and the reader's name once Connect has read the
# demonstration card. A listener on the bus hears the change announced, once, and the bar's
# name change with it. Announced as the desktop's screen reader hears it: an announcement
# event of the bar where the toolkit has them for screen readers (ATK 2.50 on), elsewhere a
# notice of the notification role that shows with the words.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'stop_processes "${APP:-}" "${LISTENER:-}" "$BUS_LAUNCHER"; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
HERE="$(cd "$(dirname "$0")" && pwd)"
READER="Kestrava Duo Reader 00 00"

heard() { # line...
    grep -qxF "${@/#/--regexp=}" "$EVENTS"
}

times_heard() { # line
    grep -cxF -- "$1" "$EVENTS" || true
}

announcements_heard() {
    grep -c -e '^object:announcement ' -e '^object:state-changed:showing notification ' \
        "$EVENTS" || true
}

check_status_bar() { # locale not-connected connected connect-button signature-tab
    local locale=$1 not_connected=$2 connected=$3 connect_button=$4 signature_tab=$5
    new_home home
    EVENTS="$home/events"
    start_kelvane "$home" LANG="$locale"
    "$ATSPI_TREE" "$PROGRAM" --until "status bar [$not_connected]" >/dev/null ||
        fail "the bus reads no status bar [$not_connected] at start"

    "$HERE/atspi_events.py" "$PROGRAM" object:announcement object:state-changed:showing \
        object:property-change:accessible-name object:state-changed:selected >"$EVENTS" 2>&1 &
    LISTENER=$!
    wait_until heard listening || { fail "the listener did not start"; return 1; }

    click_on "push button" "$connect_button"
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
    "$ATSPI_TREE" "$PROGRAM" --until "status bar [$connected]" >/dev/null ||
        fail "the bus reads no status bar [$connected] after Connect"
    wait_until heard "object:announcement status bar [$connected] $connected" \
        "object:state-changed:showing notification [$connected] true" ||
        fail "the listener heard no announcement of [$connected]"

    # An event the program sends later: the bus hands a program's events on in the order they
    # were sent, so once this one is heard, any second announcement would have been too.
    click_on "page tab" "$signature_tab"
    wait_until heard "object:state-changed:selected page tab [$signature_tab] true" ||
        fail "the listener heard no choice of the tab [$signature_tab]"
    expect_eq 1 "$(announcements_heard)" "announcements heard"
    expect_eq 1 "$(times_heard "object:property-change:accessible-name status bar [$connected] $connected")" \
        "name changes of the status bar to [$connected]"
    [ "$failures" -eq 0 ] || cat "$EVENTS" >&2
}

case "$CASE" in
english)
    check_status_bar en_US.UTF-8 "Not connected" "Connected to \"$READER\"" \
        "Connect to a card reader" "Signature Certificate"
    ;;
latvian)
    check_status_bar lv_LV.UTF-8 "Nav pieslēgts" "Pieslēgts lasītājam \"$READER\"" \
        "Pieslēgties karšu lasītājam" "Paraksta sertifikāts"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
