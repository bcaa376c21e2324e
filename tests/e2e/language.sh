#!/usr/bin/env bash
# The display language from outside: the real executable started on a Latvian system shows
# its Latvian window, and Settings > Language > English, chosen from the keyboard, rebuilds
# it in English where it was. The window's words are read as assistive technologies read
# them, through the accessibility bus of a private session.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
PROGRAM=$(basename "$KELVANE")

# The accessibility tree of the program once it shows the line; fails the test otherwise.
tree_showing() { # line
    "$ATSPI_TREE" "$PROGRAM" --until "$1" || { fail "the window never showed [$1]"; return 1; }
}

# The lines of the tree without their indentation.
flat() { sed 's/^ *//'; }

window_position() { # window
    xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p'
}

case "$CASE" in
latvian_then_english)
    new_home home
    start_kelvane "$home" LANG=lv_LV.UTF-8
    latvian=$(tree_showing "push button [Pieslēgties karšu lasītājam]" | flat)
    for line in "frame [Orvanta Kelvane]" "menu [Iestatījumi]" "menu [Palīdzība]" \
        "menu [Valoda]" "menu item [English]" "menu item [Latviešu]" "page tab [Sākums]" "page tab [Kartes informācija]"; do
        grep -qxF -- "$line" <<<"$latvian" || fail "the Latvian window has no [$line]"
    done
    grep -qxF "menu [Settings]" <<<"$latvian" && fail "the Latvian window shows English menus"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$KELVANE_E2E_SHOTS/latvian.png"
    before=$(window_position "$WINDOW")

    # Settings (Iestatījumi) > Language (Valoda) > English: F10 opens the first menu
    # with no item chosen, Down Down reaches Language, Right opens it on English.
    press "$WINDOW" F10
    pid=$(xdotool getwindowpid "$WINDOW")
    wait_popup_menu "$pid" >/dev/null || fail "F10 opened no menu"
    xdotool key --clearmodifiers Down Down Right
    two_menus() { [ "$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | while read -r id; do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null; done | grep -c POPUP_MENU)" -ge 2 ]; }
    wait_until two_menus || fail "Language did not open"
    xdotool key --clearmodifiers Return

    wait_log_line "$home" "New GUI language = English (U.S.)" || fail "no language change logged"
    english=$(tree_showing "push button [Connect to a card reader]" | flat)
    for line in "frame [Orvanta Kelvane]" "menu [Settings]" "menu [Help]" "page tab [Welcome]"; do
        grep -qxF -- "$line" <<<"$english" || fail "the English window has no [$line]"
    done
    WINDOW=$(wait_window "$APP" "Orvanta Kelvane") || fail "no window after the change"
    expect_eq "$before" "$(window_position "$WINDOW")" "the window's position"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$KELVANE_E2E_SHOTS/english.png"
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    grep -q '^Selected=60$' "$home/.Kelvane" || fail "settings: $(cat "$home/.Kelvane")"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
