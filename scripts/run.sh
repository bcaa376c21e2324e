#!/usr/bin/env bash
# Builds Kelvane and starts it on the simulated middleware's demonstration card.
# Without a display it runs on a private Xvfb display and writes a screenshot instead.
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
start_xvfb
# A home of its own, so the demonstration leaves the user's settings and log alone.
demo_home=$(mktemp -d)
HOME="$demo_home" "$build/bin/kelvane-demo" &
app=$!
sleep 3
welcome="$build/kelvane-welcome.png"
import -window root "$welcome"
# Connect to the demonstration card: the Connect button has the focus.
window=$(xdotool search --all --onlyvisible --pid "$app" --name "Orvanta Kelvane" | head -n1)
xdotool windowfocus --sync "$window" key space
sleep 2
card="$build/kelvane-certificates.png"
import -window root "$card"
echo "No display: Kelvane ran on Xvfb display $DISPLAY."
echo "Screenshots: $welcome (start) and $card (after connecting to the demonstration card)"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
rm -rf "$demo_home"
