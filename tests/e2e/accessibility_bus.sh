# Sourced first by the tests that read Kelvane as assistive technologies do: the script runs
# again inside a private D-Bus session, and once lib.sh is loaded, start_accessibility_bus
# starts that session's accessibility bus, stopped (with the test's homes removed) at exit.
# ATSPI_TREE prints a running program's accessibility tree; focused, expect_focus and
# move_focus_to follow the keyboard focus through it.
if [ -z "${KELVANE_E2E_SESSION_BUS:-}" ]; then
    # dbus-run-session run as root says it cannot raise its file limit; that line is dropped.
    # The filter is a pipe, which is waited for, so the test's own failures are not lost with
    # it when the session ends.
    set -o pipefail
    { KELVANE_E2E_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@" 2>&1 1>&3 3>&- |
        { grep -v 'Failed to set fd limit' || true; } >&2; } 3>&1
    exit
fi
ATSPI_TREE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_tree.py"

start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    BUS_LAUNCHER=$!
    trap 'kill "$BUS_LAUNCHER" 2>/dev/null; remove_homes' EXIT
}

# The line of the object with the keyboard focus, as atspi_tree.py prints it; with a line,
# once the focus has left that object. PROGRAM is the program's name on the bus. Nothing, if
# no object has the focus; the caller reports it.
focused() { # [line the focus must have left]
    "$ATSPI_TREE" "$PROGRAM" --focused ${1:+--other-than "$1"} | head -n1 || true
}

expect_focus() { # line
    local now
    now=$("$ATSPI_TREE" "$PROGRAM" --focused --until "$1" | head -n1) || true
    expect_eq "$1" "$now" "the focus"
}

# Presses the key (Tab, or shift+Tab) until the focus reaches the line; at most 20 times.
# Each press waits until the focus has moved, so that no press overtakes the last.
move_focus_to() { # line key
    local now
    now=$(focused)
    for _ in $(seq 20); do
        [ "$now" == "$1" ] && return 0
        xdotool key --clearmodifiers "$2"
        now=$(focused "$now")
    done
    fail "$2 never reached [$1]; the focus is on [$now]"
    return 1
}
