# Sourced by the other scripts: starts a private Xvfb display for this shell and stops it
# when the shell exits. -noreset keeps the server alive between clients, so one test
# program's exit does not reset the display under the next one.
start_xvfb() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -noreset -nolisten tcp 9>"$fd_file" >/dev/null 2>&1 &
    KELVANE_XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$fd_file" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$fd_file")"
    rm -f "$fd_file"
    trap stop_xvfb EXIT
}

stop_xvfb() {
    if [ -n "${KELVANE_XVFB_PID:-}" ]; then
        kill "$KELVANE_XVFB_PID" 2>/dev/null || true
        wait "$KELVANE_XVFB_PID" 2>/dev/null || true
        KELVANE_XVFB_PID=
    fi
}
