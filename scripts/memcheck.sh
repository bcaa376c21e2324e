#!/usr/bin/env bash
# Runs the in-process tests of the card and PIN flows and of their failure paths under
# valgrind's memcheck, in a build of their own without the sanitizers (build/memcheck), and
# fails on any invalid access and on any block the program leaves definitely lost. The
# toolkit's own one-time allocations are suppressed by tests/valgrind/toolkit.supp, each with
# its reason.
#   scripts/memcheck.sh [gtest filter]
#   scripts/memcheck.sh --print-filter     the filter it runs when given none, and nothing else
# Every positive pattern of the filter must select a test, or nothing runs.
# Needs a display: the test command's Xvfb, or one of its own when DISPLAY is unset.
# KELVANE_MEMCHECK_BUILD names another build folder, for a second copy beside the first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_MEMCHECK_BUILD:-$root/build/memcheck}

# Reading the card (first and second connect, discovery), every PIN change, unblock and check
# on the keyboard and the pinpad with their outcomes, a card pulled out, and an export.
flows='CardReadingTest.*:CardDiscoveryTest.*:PinChangeTest.*:PinUnblockTest.*:PinPadTest.*'
flows+=':Checks/PinCheckTest.*'
flows+=':*/KeyboardOutcomeTest.*:*/PinPadOutcomeTest.*:PinSecretsTest.*:CardPulledOutTest.*'
flows+=':CertificateExportTest.*'
# The failure paths, where a session, a buffer or a dialog is most easily left behind: every
# module call of each flow failing in turn, names and values no middleware should give,
# settings and lock files the program cannot use, and the reader choice with its listing
# failures. Of the fault sweep's four answers, a general error (the card stays) and a removed
# device (the card goes) take the two ways out; all four under memcheck take longer than the
# test command can spend, so the whole sweep runs when asked for:
#   scripts/memcheck.sh 'Flows/FaultSweepTest.*'
flows+=':Flows/FaultSweepTest.*GENERALERROR:Flows/FaultSweepTest.*DEVICEREMOVED'
flows+=':OddMiddlewareDataTest.*:BadFilesTest.*:*/OddSettingsTest.*'
flows+=':*/ImpossibleReaderTest.*:*/LockLeftBehindTest.*:ReaderSelectionTest.*:*/ReaderListTest.*'
flows+=':*/ListingFailureTest.*:*/LeavingWithoutOkTest.*:*/ReaderNameTest.*'
# The watch following a card taken out and put back.
flows+=':CardWatchTest.TakenOutClearsTheWindowAtOnceAndPutBackShowsItAgain'
# All of them run in one process here; after the tests before it, the simulated middleware still
# loads by its path once its link is gone, so the test of a missing module needs a process of
# its own, as ctest gives it.
flows+='-ReaderSelectionTest.WithoutTheModuleTheDialogDoesNotOpen'
# The card pulled on the PC/SC bench after the card ran a PIN change (on the keyboard and on the
# keypad: the answer lost), the same on the keyboard with the window following the card reader
# (the watch lets go of the card that went and reads it when it is back), and before the card
# told a connect its tries. They open OpenSC behind the recording module by its path, which a
# process that has had the simulated middleware's tests cannot do any more: each runs in a
# process of its own, after the shares.
alone=(
  'Selection/PullSweepTest.*/ChangePin1OnTheKeyboardPulledAfterAt2'
  'Selection/PullSweepTest.*/ChangePin1OnTheKeypadPulledAfterAt1'
  'Selection/PullSweepTest.*/ChangePin1OnTheKeyboardPulledAfterAt2Following'
  'Selection/PullSweepTest.*/ConnectInTheKeypadReaderPulledBeforeAt34'
)
if [ "${1:-}" = --print-filter ]; then
  printf '%s\n' "$flows"
  exit
fi
filter=${1:-$flows}
# A filter given on the command line runs alone.
[ -z "${1:-}" ] || alone=()

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvane_gui_tests
# A pattern whose suite was renamed or removed would leave its tests out of the run unseen.
"$root/scripts/check-gtest-filter.sh" "$build/bin/kelvane_gui_tests" "$filter"
for pattern in "${alone[@]}"; do
  "$root/scripts/check-gtest-filter.sh" "$build/bin/kelvane_gui_tests" "$pattern"
done

# valgrind runs a program's threads one at a time, so the tests are split into one share for
# each core, each run in a process of its own on a display of its own: the test command's
# displays (KELVANE_TEST_DISPLAYS), or displays started here when there is none.
if [ -z "${KELVANE_TEST_DISPLAYS:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    KELVANE_TEST_DISPLAYS=$DISPLAY
  else
    # shellcheck source=scripts/xvfb.sh
    source "$root/scripts/xvfb.sh"
    start_xvfb_displays "$(nproc)"
  fi
fi
read -ra displays <<<"$KELVANE_TEST_DISPLAYS"
shares=$(nproc)
((shares <= ${#displays[@]})) || shares=${#displays[@]}

# GLib's slice allocator and GTK's accessibility bridge keep caches that memcheck would only
# report as noise; the bridge is off in the tests anyway. The processes the tests fork to start
# other programs are not Kelvane and are not checked.
export G_SLICE=always-malloc G_DEBUG=gc-friendly NO_AT_BRIDGE=1
# glibc's AVX2 string functions compare wide strings 32 bytes at a time and read past the end
# of the shorter one, which memcheck reports at every wxString comparison, the program's own
# included. Its SSE2 versions stay inside the strings, so nothing of the kind is suppressed.
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2
# The tests' limits on waiting for a dialog or a program, stretched for valgrind's pace.
export KELVANE_TEST_TIME_SCALE=20
memcheck() { # filter
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --num-callers=30 --child-silent-after-fork=yes \
    --suppressions="$root/tests/valgrind/toolkit.supp" \
    --suppressions="$root/tests/valgrind/opensc.supp" \
    "$build/bin/kelvane_gui_tests" --gtest_filter="$1"
}
run_share() { # index
  GTEST_TOTAL_SHARDS=$shares GTEST_SHARD_INDEX=$1 DISPLAY=${displays[$1]} memcheck "$filter"
}
# The runs of their own, one after another on the first display.
run_alone() {
  local pattern status=0
  for pattern in "${alone[@]}"; do
    echo "=== memcheck, $pattern in a process of its own ==="
    DISPLAY=${displays[0]} memcheck "$pattern" || status=1
  done
  return "$status"
}

if ((shares == 1)); then
  status=0
  run_share 0 || status=$?
  run_alone || status=1
  exit "$status"
fi
# Each share's output is kept apart and shown whole once it ends, so that a report stays
# next to the test it came from.
outputs=$(mktemp -d)
# shellcheck disable=SC2317 # run by the trap
leave() {
  rm -rf "$outputs"
  # The displays started here, if any.
  if declare -F stop_xvfb >/dev/null; then stop_xvfb; fi
}
trap leave EXIT
pids=()
for ((i = 0; i < shares; i++)); do
  run_share "$i" >"$outputs/$i" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < shares; i++)); do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "=== memcheck, share $((i + 1)) of $shares (exit status $status) ==="
  cat "$outputs/$i"
  ((status == 0)) || failed=1
done
run_alone || failed=1
exit "$failed"
