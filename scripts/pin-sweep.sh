#!/usr/bin/env bash
# Runs every case of the sweep that pulls the card out, or kills pcscd, at each command of a
# connect and of the PIN changes and unblock, on the keyboard and on the keypad reader
# (tests/gui/PullSweepTest.cpp), on the PC/SC bench, in the test command's sanitizer build.
# The test command runs only the sweep's selection (Selection/PullSweepTest.*); this runs
# it and the rest (Sweep/PullSweepTest.*), split into one share for each job, each share in a
# process of its own on a display of its own. Prints each share's output once it ends, then
# the count of cases and the time taken.
#   scripts/pin-sweep.sh [jobs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
jobs=${1:-$(nproc)}
filter='*/PullSweepTest.*'

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvane_gui_tests
# A case that cannot run here skips; for the sweep that is a failure, as in the test command.
export KELVANE_SKIP_IS_FAILURE=1 CI=true
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb_displays "$jobs"
read -ra displays <<<"$KELVANE_TEST_DISPLAYS"

outputs=$(mktemp -d)
# shellcheck disable=SC2317 # run by the trap
leave() {
  rm -rf "$outputs"
  stop_xvfb
}
trap leave EXIT
start=$SECONDS
pids=()
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i DISPLAY=${displays[$i]} \
    "$build/bin/kelvane_gui_tests" --gtest_filter="$filter" >"$outputs/$i" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < jobs; i++)); do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "=== the sweep, share $((i + 1)) of $jobs (exit status $status) ==="
  cat "$outputs/$i"
  ((status == 0)) || failed=1
done
took=$((SECONDS - start))
cases=$(cat "$outputs"/* | grep -c '^\[       OK \]\|^\[  FAILED  \].*PullSweepTest.*ms)$' || true)
printf 'pin-sweep.sh: %d cases in %d:%02d on %d jobs\n' "$cases" $((took / 60)) $((took % 60)) "$jobs"
exit "$failed"
