#!/usr/bin/env bash
# The memcheck run's filter against the GUI tests: each of its patterns selects a test, and a
# pattern that selects none, as a renamed suite leaves behind, fails the check by its name.
#   tests/valgrind/memcheck_filter_test.sh GUI_TEST_PROGRAM
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
check="$root/scripts/check-gtest-filter.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS FILTER [LINE]: the check ends with STATUS, and says LINE (nothing at all when
# none is given).
expect() {
    local status=$1 filter=$2 line=${3:-} ended=0
    "$check" "$program" "$filter" 2>"$work/said" || ended=$?
    if [ "$ended" -ne "$status" ] || [ "$(cat "$work/said")" != "$line" ]; then
        echo "FAIL: the filter '$filter' ended the check with $ended, not $status, saying:" >&2
        cat "$work/said" >&2
        failures=$((failures + 1))
    fi
}

expect 0 "$("$root/scripts/memcheck.sh" --print-filter)"
expect 0 'CardReadingTest.*:*/OddSettingsTest.*-CardReadingTest.AForeignCardIsReportedAndNotRead'
expect 1 'CardReadingTest.*:CardReadingTests.*:PinChangeTest.*' \
    "check-gtest-filter.sh: 'CardReadingTests.*' selects no test of $(basename "$program") that the filter runs"
# Every test the pattern selects is left out again by a negative pattern.
expect 1 'PinChangeTest.*:CardReadingTest.SessionsAreReadOnlyAndSearchForTokenCertificates-*.SessionsAreReadOnly*' \
    "check-gtest-filter.sh: 'CardReadingTest.SessionsAreReadOnlyAndSearchForTokenCertificates' selects no test of $(basename "$program") that the filter runs"
# Only negative patterns: every other test runs.
expect 0 '-CardReadingTest.*'

[ "$failures" -eq 0 ]
