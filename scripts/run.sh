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
"$build/bin/kelvane-demo" &
app=$!
shot="$build/kelvane-screenshot.png"
sleep 3
import -window root "$shot"
echo "No display: Kelvane ran on Xvfb display $DISPLAY; screenshot written to $shot"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
