# shellcheck shell=bash
# Sourced by the other scripts: starts private Xvfb displays for this shell and stops them
# when the shell exits. -noreset keeps a server alive between clients, so one test program's
# exit does not reset the display under the next one.

# start_xvfb: one display, in DISPLAY.
start_xvfb() {
    start_xvfb_displays 1
}

# start_xvfb_displays COUNT: COUNT displays, listed in KELVANE_TEST_DISPLAYS; DISPLAY is the
# first. KELVANE_TEST_RESOURCES names a ctest resource file with one "display" resource for
# each, which tests/on-test-display.sh turns back into the display.
start_xvfb_displays() {
    local count=$1 fd_file pid number i
    KELVANE_XVFB_PIDS=()
    KELVANE_TEST_DISPLAYS=
    KELVANE_XVFB_FOLDER=$(mktemp -d)
    trap stop_xvfb EXIT
    for ((i = 0; i < count; i++)); do
        fd_file="$KELVANE_XVFB_FOLDER/display-$i"
        Xvfb -displayfd 9 -screen 0 1280x1024x24 -noreset -nolisten tcp 9>"$fd_file" \
            >/dev/null 2>&1 &
        KELVANE_XVFB_PIDS+=($!)
    done
    for ((i = 0; i < count; i++)); do
        fd_file="$KELVANE_XVFB_FOLDER/display-$i"
        pid=${KELVANE_XVFB_PIDS[$i]}
        # Xvfb writes its number once it accepts clients; a server that ends first failed.
        while [ ! -s "$fd_file" ] && kill -0 "$pid" 2>/dev/null; do
            sleep 0.1
        done
        if [ ! -s "$fd_file" ]; then
            echo "Xvfb did not start" >&2
            return 1
        fi
        number=$(head -n1 "$fd_file")
        KELVANE_TEST_DISPLAYS+="${KELVANE_TEST_DISPLAYS:+ }:$number"
    done
    export KELVANE_TEST_DISPLAYS
    export DISPLAY=${KELVANE_TEST_DISPLAYS%% *}
    export KELVANE_TEST_RESOURCES="$KELVANE_XVFB_FOLDER/displays.json"
    {
        printf '{ "version": { "major": 1, "minor": 0 },\n  "local": [ { "display": ['
        for ((i = 0; i < count; i++)); do
            printf '%s{ "id": "%d", "slots": 1 }' "$([ "$i" -gt 0 ] && echo ', ')" "$i"
        done
        printf '] } ] }\n'
    } >"$KELVANE_TEST_RESOURCES"
}

stop_xvfb() {
    local pid
    for pid in "${KELVANE_XVFB_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    KELVANE_XVFB_PIDS=()
    if [ -n "${KELVANE_XVFB_FOLDER:-}" ]; then
        rm -rf "$KELVANE_XVFB_FOLDER"
        KELVANE_XVFB_FOLDER=
    fi
}
