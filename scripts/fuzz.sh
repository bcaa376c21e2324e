#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz and runs each of them
# for the given number of seconds (default 300), one after the other, starting from the seed
# corpus in the repository. What the fuzzers learn stays in build/fuzz/corpus; a crash leaves
# its input as build/fuzz/crash-* and stops the script with the fuzzer's failure.
#   scripts/fuzz.sh [seconds] [target...]     targets: certificate certificate_details asn1_time
#                                             module_text ocsp_answer
#   scripts/fuzz.sh --seeds                   writes the seed corpus anew
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seeds="$root/tests/fuzz/corpus"

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ "${1:-}" = "--seeds" ]; then
  cmake --build "$build" -j2 --target kelvane_fuzz_seeds
  "$build/kelvane_fuzz_seeds" "$seeds"
  exit 0
fi

seconds=${1:-300}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(certificate certificate_details asn1_time module_text ocsp_answer)

cmake --build "$build" -j2 --target "${targets[@]/%/_fuzzer}"
export TZ=UTC LC_ALL=C
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target: $seconds s"
  (cd "$build" && "./${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "corpus/$target" "$seeds/$target")
done
