# Sourced first by the tests that read Kelvane as assistive technologies do: the script runs
# again inside a private D-Bus session, and once lib.sh is loaded, start_accessibility_bus
# starts that session's accessibility bus, stopped (with the test's homes removed) at exit.
# ATSPI_TREE prints a running program's accessibility tree.
if [ -z "${KELVANE_E2E_SESSION_BUS:-}" ]; then
    exec env KELVANE_E2E_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
ATSPI_TREE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_tree.py"

start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    BUS_LAUNCHER=$!
    trap 'kill "$BUS_LAUNCHER" 2>/dev/null; remove_homes' EXIT
}
