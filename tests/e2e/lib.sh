# Shared steps of the end-to-end tests: the real executable on the test display, driven with
# xdotool as a user would drive it. Without a window manager keys go to the window under the
# pointer, so every key press first gives the window the focus explicitly.

# The script runs again inside a D-Bus session of its own, so that what the program and the
# test start on a session bus (the accessibility bus, settings) is theirs alone, whatever
# other test runs meanwhile. dbus-run-session run as root says it cannot raise its file
# limit, and the bus says which services it starts (GTK's settings); those lines are
# dropped. The filter is a pipe, which is waited for, so the test's own failures are not lost
# with it when the session ends.
if [ -z "${KELVANE_E2E_SESSION_BUS:-}" ]; then
    set -o pipefail
    { KELVANE_E2E_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@" 2>&1 1>&3 3>&- |
        { grep -v -e 'Failed to set fd limit' \
            -e '^dbus-daemon\[[0-9]*\]: \[session [^]]*\] \(Activating\|Successfully activated\) service' ||
            true; } >&2; } 3>&1
    exit
fi

set -euo pipefail

KELVANE=${1:?usage: $0 <kelvane executable> <case>}
CASE=${2:?usage: $0 <kelvane executable> <case>}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# The day from which the demonstration program and the one on the bench count certificates'
# days (tests/e2e/FixedValidityDay.cpp), whatever day the tests run: the demonstration
# card's certificates have 958 days left then, the bench card's 1368. The installed program
# has no such hook.
export KELVANE_TEST_VALIDITY_DAY=2026-06-01
: "${DISPLAY:?the end-to-end tests need an X display}"
# shellcheck source=scripts/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wait.sh"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_eq() { # expected actual what
    [ "$1" == "$2" ] || fail "$3: expected [$1], got [$2]"
}

expect_line() { # file line
    grep -qxF -- "$2" <(log_messages "$1") || fail "the log has no line [$2]"
}

# Whether a skip counts as a failure: under the project's test command, which sets
# KELVANE_SKIP_IS_FAILURE=1 whatever else its environment says, and under a CI service that
# runs ctest by itself with CI set to anything but nothing, "0" or "false" (the rule of
# tests/SkipUnlessCi.h).
skips_are_failures() {
    [ "${KELVANE_SKIP_IS_FAILURE:-}" = 1 ] && return 0
    case "${CI:-}" in "" | 0 | false) return 1 ;; esac
}

# A check that cannot run on this machine: a failure where skips are, a skip otherwise.
skip_or_fail() { # reason
    if skips_are_failures; then
        fail "cannot run here, and a skip would count as a pass: $1"
    else
        echo "SKIP: $1" >&2
    fi
}

# True while the process runs; one that ended and only waits for its parent (a zombie) does
# not.
process_runs() { # pid
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# Ends the test's own background processes, by their ids, and waits until each is gone,
# so that none still writes into a folder the test removes next. One that outlives SIGTERM
# by ten seconds gets SIGKILL.
stop_processes() { # pid...
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            process_runs "$pid" || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

homes=()
remove_homes() {
    ((${#homes[@]} == 0)) || rm -rf "${homes[@]}"
}
trap remove_homes EXIT

# Must not run in a subshell: the home is remembered for removal at the end.
new_home() { # variable
    local made
    made=$(mktemp -d -t kelvane-e2e-XXXXXX)
    homes+=("$made")
    printf -v "$1" '%s' "$made"
}

# A runtime folder of the test's own: the accessibility bus and weston put their sockets
# there, which would otherwise lie at a path that every test on a display of that number
# shares.
new_home runtime
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

# Recording stand-ins for the external programs, first on the PATH and as the desktop's
# default browser, so that no test starts a real one (tests/stand-ins/install.sh).
new_home programs
"$(dirname "${BASH_SOURCE[0]}")/../stand-ins/install.sh" "$programs"
export PATH="$programs/bin:$PATH"
export XDG_CONFIG_HOME="$programs/xdg/config" XDG_DATA_HOME="$programs/xdg/data"
export KELVANE_RECORDED_CALLS="$programs/calls"
# What the session bus starts on demand takes these folders too, not those of whoever runs the
# tests: GTK's settings service keeps the file dialog's last state in the settings folder.
dbus-update-activation-environment XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR

# The calls the stand-ins recorded, one a line: the program, then each argument in brackets.
recorded_calls() {
    local program count argument line
    [ -f "$KELVANE_RECORDED_CALLS" ] || return 0
    while IFS= read -r -d '' program && IFS= read -r -d '' count; do
        line=$program
        for ((i = 0; i < count; i++)); do
            IFS= read -r -d '' argument
            line+=" [$argument]"
        done
        echo "$line"
    done <"$KELVANE_RECORDED_CALLS"
}

has_recorded_calls() { # count
    [ "$(recorded_calls | wc -l)" -ge "$1" ]
}

log_file() { echo "$1/.Kelvane-data/KelvaneLogs.txt"; }

# The log's lines without their timestamps.
log_messages() {
    sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}: //' "$(log_file "$1")"
}

wait_exit() { # pid
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill "$1" 2>/dev/null || true
    return 1
}

log_has_line_count() { # home line count
    [ -f "$(log_file "$1")" ] && [ "$(log_messages "$1" | grep -cxF -- "$2" || true)" -ge "$3" ]
}

# Waits until the log holds the line at least count times.
wait_log_count() { # home line count
    wait_until log_has_line_count "$@"
}

wait_log_line() { # home line
    wait_log_count "$1" "$2" 1
}

# Settings > Follow the card reader off in the home's settings, unless they choose already:
# these tests drive the Connect button, and their log lines and boxes are those of its flows.
# The entry goes before the first group, where the settings keep their ungrouped entries.
keep_watch_off() { # home
    local settings="$1/.Kelvane"
    if [ -f "$settings" ] && grep -q '^FollowCardReader=' "$settings"; then
        return 0
    fi
    { echo "FollowCardReader=0"; [ ! -f "$settings" ] || cat "$settings"; } >"$settings.new"
    mv "$settings.new" "$settings"
}

# Starts Kelvane with the home and the environment assignments given and waits for its main
# window: APP is its process, WINDOW its window. Without a window the test ends there.
start_kelvane() { # home [env assignments...]
    local home=$1
    shift
    keep_watch_off "$home"
    env HOME="$home" "$@" "$KELVANE" >/dev/null 2>&1 &
    APP=$!
    WINDOW=$(wait_window "$APP" "Orvanta Kelvane") || { fail "no main window"; finish; }
}

press() { # window keys...
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers "$@"
}

# Settings > Exit from the keyboard: F10 opens the menu bar's first menu, Up reaches its
# last item. The keys wait for the menu: pressed before it opens, Return would press the
# focused button instead.
exit_from_menu() { # window
    press "$1" F10
    if wait_popup_menu "$(xdotool getwindowpid "$1")" >/dev/null; then
        xdotool key --clearmodifiers Up Return
    else
        fail "F10 opened no menu"
    fi
}

# Debian's weston as a nested compositor in a window of the test display, on a socket and a
# runtime folder of this test's own. Its X11 backend has a seat (pointer and keyboard), which
# GTK's modal dialogs need; the headless backend has none.
# WESTON is its process, for the test to stop.
start_weston() {
    local runtime
    new_home runtime
    chmod 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY="kelvane-e2e-$$"
    weston --backend=x11-backend.so --socket="$WAYLAND_DISPLAY" --width=1200 --height=1000 \
        --idle-time=0 >"$runtime/weston.log" 2>&1 &
    WESTON=$!
    wait_until test -S "$runtime/$WAYLAND_DISPLAY" || { fail "weston did not start"; finish; }
}

finish() {
    if [ "$failures" -eq 0 ]; then
        echo "PASS: $CASE"
        exit 0
    fi
    echo "$failures check(s) failed in $CASE" >&2
    exit 1
}
