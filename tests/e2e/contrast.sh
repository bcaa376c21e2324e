#!/usr/bin/env bash
# Under a dark theme (Adwaita:dark) the colours that the program forces still read: the text
# of each certificate field, on its white, the Welcome page's two red buttons, on the
# window's colour, and the page's labels with the headings on their band, stand out by WCAG's
# 4.5:1 at least. The boxes come from the accessibility
# bus, the colours from a screenshot of the display.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'stop_processes "${APP:-}" "$BUS_LAUNCHER"; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")
HERE="$(cd "$(dirname "$0")" && pwd)"
MAIN_TITLE="Orvanta Kelvane"

# The contrast in each box of the role shown in the main window, once it has stopped drawing.
# The screenshot measured is the test's own; a copy is kept with the others.
expect_contrast() { # name role...
    local shot="$home/contrast-$1.png" boxes report
    boxes=$("$HERE/atspi_window.py" boxes "$PROGRAM" "$MAIN_TITLE" "${@:2}") ||
        { fail "no boxes of ${*:2}"; return 1; }
    wait_settled_look "$WINDOW" >/dev/null
    import -window root "$shot"
    [ -z "${KELVANE_E2E_SHOTS:-}" ] || cp "$shot" "$KELVANE_E2E_SHOTS/"
    report=$("$HERE/contrast.py" "$shot" <<<"$boxes") ||
        fail "$1: text that does not read: $report"
    echo "$report"
}

case "$CASE" in
dark)
    new_home home
    start_kelvane "$home" LANG=en_US.UTF-8 GTK_THEME=Adwaita:dark
    expect_contrast welcome "push button"
    "$HERE/atspi_window.py" press "$PROGRAM" "$MAIN_TITLE" "Connect to a card reader" ||
        fail "the Connect button could not be pressed"
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
    tree=$("$ATSPI_TREE" "$PROGRAM" --until "text [First Name] = Dārta") ||
        fail "the fields stay empty"
    # The labels measured include each page's validity line, in its ordinary colour on the
    # tests' fixed day (lib.sh); a line that warns has a colour of its own.
    expect_eq 3 "$(sed 's/^ *//' <<<"$tree" | grep -cxF "label [Valid for 958 more days]" || true)" \
        "pages that say [Valid for 958 more days]"
    expect_contrast fields text label
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
