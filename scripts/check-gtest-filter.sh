#!/usr/bin/env bash
# Fails, naming each, on the patterns of a Google Test filter that select no test of the
# program: a suite renamed or removed would otherwise drop out of a run without a word.
#   scripts/check-gtest-filter.sh TEST_PROGRAM FILTER
# The filter is Google Test's: patterns separated by ':', the ones after the first '-'
# negative. Each positive pattern must select at least one test that the whole filter runs,
# which the program itself tells (--gtest_list_tests), so the matching is Google Test's own.
set -euo pipefail
program=$1
filter=$2

positives=${filter%%-*}
negatives=
[[ $filter != *-* ]] || negatives=${filter#*-}
# A filter that has only negative patterns runs every other test.
[ -n "$positives" ] || positives='*'

unmatched=0
IFS=: read -ra patterns <<<"$positives"
for pattern in "${patterns[@]}"; do
  [ -n "$pattern" ] || continue
  listed=$("$program" --gtest_list_tests --gtest_filter="$pattern${negatives:+-$negatives}")
  # The list gives each suite's name, then its tests indented under it.
  if ! grep -q '^  ' <<<"$listed"; then
    echo "check-gtest-filter.sh: '$pattern' selects no test of $(basename "$program")" \
      "that the filter runs" >&2
    unmatched=1
  fi
done
exit "$unmatched"
