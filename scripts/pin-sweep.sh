#!/usr/bin/env bash
# Runs every case of the sweep that pulls the card out, or kills pcscd, at each command of a
# connect and of the PIN changes and unblock, on the keyboard and on the keypad reader
# (tests/gui/PullSweepTest.cpp), on the PC/SC bench, in the test command's sanitizer build.
# The test command runs only the sweep's selection (Selection/PullSweepTest.*); this runs
# it and the rest (Sweep/PullSweepTest.*), with the watch off and on, shared out among the
# jobs, each on a display of its own. Each case runs in a process of its own, as under the
# test command: OpenSC 0.26 in a process that has already loaded it once finds no card on the
# next case's bench. Prints each share's output once it ends, then the count of cases and the
# time taken.
# A gtest filter in place of the sweep's runs only the cases it names
# (`'*/PullSweepTest.*Following'`: those with the watch on).
#   scripts/pin-sweep.sh [jobs [filter]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
jobs=${1:-$(nproc)}
filter=${2:-'*/PullSweepTest.*'}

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
mapfile -t names < <("$build/bin/kelvane_gui_tests" --gtest_list_tests --gtest_filter="$filter" |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
# One share: every jobs-th case from the first, each in a process of its own.
run_share() { # index
  local i status=0
  for ((i = $1; i < ${#names[@]}; i += jobs)); do
    DISPLAY=${displays[$1]} "$build/bin/kelvane_gui_tests" --gtest_filter="${names[$i]}" ||
      status=1
  done
  return "$status"
}
pids=()
for ((i = 0; i < jobs; i++)); do
  run_share "$i" >"$outputs/$i" 2>&1 &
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
