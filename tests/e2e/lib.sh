# Shared steps of the end-to-end tests: the real executable on the test display, driven with
# xdotool as a user would drive it. Without a window manager keys go to the window under the
# pointer, so every key press first gives the window the focus explicitly.

set -euo pipefail

KELVANE=${1:?usage: $0 <kelvane executable> <case>}
CASE=${2:?usage: $0 <kelvane executable> <case>}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
: "${DISPLAY:?the end-to-end tests need an X display}"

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

homes=()
remove_homes() {
    ((${#homes[@]} == 0)) || rm -rf "${homes[@]}"
}
trap remove_homes EXIT

# Must not run in a subshell: the home is remembered for removal at the end.
new_home() { # variable
    local made
    made=$(mktemp -d /tmp/kelvane-e2e-XXXXXX)
    homes+=("$made")
    printf -v "$1" '%s' "$made"
}

log_file() { echo "$1/.Kelvane-data/KelvaneLogs.txt"; }

# The log's lines without their timestamps.
log_messages() {
    sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}: //' "$(log_file "$1")"
}

# Waits until a visible window of the process has the title; prints its id.
wait_window() { # pid title
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

wait_exit() { # pid
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill "$1" 2>/dev/null || true
    return 1
}

wait_log_line() { # home line
    for _ in $(seq 200); do
        [ -f "$(log_file "$1")" ] && grep -qxF -- "$2" <(log_messages "$1") && return 0
        sleep 0.1
    done
    return 1
}

press() { # window keys...
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers "$@"
}

# Settings > Exit from the keyboard: F10 opens the menu bar's first menu, Up reaches its
# last item.
exit_from_menu() { # window
    press "$1" F10
    sleep 0.3
    press "$1" Up Return
}

finish() {
    if [ "$failures" -eq 0 ]; then
        echo "PASS: $CASE"
        exit 0
    fi
    echo "$failures check(s) failed in $CASE" >&2
    exit 1
}
