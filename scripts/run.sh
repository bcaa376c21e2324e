#!/usr/bin/env bash
# Builds Kelvane and starts it on the simulated middleware's demonstration card.
# Without a display it runs on a private Xvfb display, connects to the card and writes
# screenshots of the window before and after, saying where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/demo"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvane-demo

if [ -n "${DISPLAY:-}" ]; then
    exec "$build/bin/kelvane-demo"
fi

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
# shellcheck source=scripts/wait.sh
source "$root/scripts/wait.sh"
start_xvfb
# A home of its own, so the demonstration leaves the user's settings and log alone.
demo_home=$(mktemp -d)
log="$demo_home/.Kelvane-data/KelvaneLogs.txt"
# The screenshots are of the Welcome page and of the card after Connect: without the watch,
# which would read the card before the first one is taken.
echo "FollowCardReader=0" >"$demo_home/.Kelvane"
HOME="$demo_home" "$build/bin/kelvane-demo" &
app=$!
stop_demo() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    rm -rf "$demo_home"
}
window=$(wait_window "$app" "Orvanta Kelvane") || { echo "Kelvane showed no window" >&2; stop_demo; exit 1; }
welcome_look=$(wait_settled_look "$window") || { echo "Kelvane's window did not settle" >&2; stop_demo; exit 1; }
welcome="$build/kelvane-welcome.png"
import -window "$window" "$welcome"
# Connect to the demonstration card: the Connect button has the focus.
xdotool windowfocus --sync "$window" key space
# The reading ends with the signature application's certificate parsed.
both_applications_read() { [ "$(grep -c ': Parsing OK$' "$log" 2>/dev/null || true)" -ge 2 ]; }
wait_until both_applications_read || echo "The demonstration card was not read" >&2
wait_settled_look "$window" "$welcome_look" >/dev/null || echo "The window did not change" >&2
card="$build/kelvane-certificates.png"
import -window "$window" "$card"
echo "No display: Kelvane ran on Xvfb display $DISPLAY."
echo "Screenshots: $welcome (start) and $card (after connecting to the demonstration card)"
stop_demo
