#!/usr/bin/env bash
# Installs what is missing, builds Kelvane with sanitizers, its Debian package and the fuzz
# targets, and runs every test headless, on private Xvfb displays; then the card and PIN
# flows once more under valgrind's memcheck, in a build without the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"

# timed PART COMMAND...: runs the command and says how long the part took, for the README's
# table of times and for anyone who wonders where the time goes.
timed() {
  local part=$1 start=$SECONDS
  shift
  "$@"
  local took=$((SECONDS - start))
  printf 'test.sh: %s took %d:%02d\n' "$part" $((took / 60)) $((took % 60)) >&2
}

timed "installing what is missing" "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON >/dev/null
timed "building the tests" cmake --build "$build" -j"$(nproc)"
# The package is checked as a card holder gets it: a Release build of its own.
timed "building the package" "$root/scripts/package.sh" >/dev/null
# As a Debian maintainer checks it: lintian, the executable's hardening and its manual pages.
timed "checking the package" "$root/scripts/check-package.sh"
# The fuzz targets: clang's libFuzzer, in a build of their own with only the certificate code.
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$root/build/fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
timed "building the fuzz targets" cmake --build "$root/build/fuzz" -j"$(nproc)"

# A test that cannot run here skips; under the test command that is a failure, whatever CI
# the environment names, so that a skip never passes for a success.
export KELVANE_SKIP_IS_FAILURE=1

# Tests that need a display each get one of their own, so they run side by side like the
# others. One job more than the cores: a GUI test spends part of its time waiting for the
# toolkit or a program it started.
jobs=$(($(nproc) + 1))
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb_displays "$jobs"
# ctest hands the displays out from the resource file they came with (tests/TestDisplays.cmake).
timed "the tests" ctest --test-dir "$build" --output-on-failure -j"$jobs"
timed "fuzzing" ctest --test-dir "$root/build/fuzz" --output-on-failure
timed "memcheck (its build and its tests)" "$root/scripts/memcheck.sh"
