#!/usr/bin/env bash
# Benchmarks Kelvane against its floors, side by side in one run, on a Release build of its
# own (build/bench) and a private Xvfb display:
#   - launch to main window mapped, and peak resident memory, for Kelvane and for the minimal
#     wxWidgets frame of bench/MinimalFrame.cpp (the toolkit's floor), RUNS alternating runs
#     each (9 unless set), medians, and the instructions of one start each under callgrind;
#   - a connect in process against the simulated middleware, next to the bare module calls
#     that the reading needs (the module's floor), medians of Google Benchmark repetitions;
#   - the module calls of a connect held against the reading procedure, and the embedded
#     pictures decoded once however often the windows are built;
#   - a connect in process on OpenSC's module over the PC/SC bench of tests/pcsc/ (brought up
#     in a private folder, taken down on exit), next to the bare module calls on OpenSC's
#     function list: card commands from the card's journal, and medians of RUNS connects;
#   - what following the card costs on that bench (bench/watch.sh): card commands and
#     processor time while idle, next to the same looks made bare on OpenSC's function list
#     and to the window with the watch off, and how soon a card taken out or put in shows.
# Absolute times on a shared machine mean little; the ratios hold. The load average is
# printed before and after so that a noisy run shows as one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
runs=${RUNS:-9}

"$root/scripts/install-deps.sh"
echo "Building (Release) in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVANE_SANITIZE=OFF -DKELVANE_BENCH=ON \
  -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target kelvane kelvane_bench_minimal_frame \
  kelvane_bench_until_mapped kelvane_bench_connect kelvane_bench_pcsc_connect kelvane_bench_opensc \
  kelvane_bench_bare_watch >/dev/null
bin="$build/bin"

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb
work=$(mktemp -d)
pcsc="$root/tests/pcsc/stack.sh"
cleanup() {
  # Stops the bench's pcscd and card, if they were started, before their folder goes.
  [ ! -d "$work/pcsc" ] || "$pcsc" down "$work/pcsc" || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# Both programs alike: a home of their own, English, and no accessibility bus to look for
# (a private display has none; the search for one would only add noise).
export HOME="$work/home"
mkdir -p "$HOME"
export LANG=en_US.UTF-8
unset LC_ALL LANGUAGE
export NO_AT_BRIDGE=1

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One start: milliseconds to the window mapped and peak resident KiB, on one line.
start_once() {
  /usr/bin/time -f %M -o "$work/kib" "$bin/kelvane_bench_until_mapped" "$@" >"$work/ms"
  echo "$(cat "$work/ms") $(cat "$work/kib")"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A first start of each fills the caches (files, fonts) and writes Kelvane's settings.
start_once "$bin/kelvane" >/dev/null
start_once "$bin/kelvane_bench_minimal_frame" >/dev/null
: >"$work/kelvane.runs"
: >"$work/floor.runs"
for _ in $(seq "$runs"); do
  start_once "$bin/kelvane" >>"$work/kelvane.runs"
  start_once "$bin/kelvane_bench_minimal_frame" >>"$work/floor.runs"
done
# Instructions from launch until the window is mapped and first drawn, on the display the
# starts above have warmed: steadier than the clock on a shared machine. GTK ends a frame it
# drew only once the window is mapped, so the first of callgrind's dumps, taken after the first
# gdk_window_end_draw_frame, counts exactly that; the rest (later frames, the close) is left
# out.
instructions_once() {
  rm -f "$work"/callgrind.*
  "$bin/kelvane_bench_until_mapped" valgrind --tool=callgrind \
    --dump-after=gdk_window_end_draw_frame --callgrind-out-file="$work/callgrind.%p" "$1" \
    >/dev/null 2>&1
  sed -n 's/^summary: *//p' "$work"/callgrind.*.1
}
instrK=$(instructions_once "$bin/kelvane")
instrF=$(instructions_once "$bin/kelvane_bench_minimal_frame")

startK=$(cut -d' ' -f1 "$work/kelvane.runs" | median)
startF=$(cut -d' ' -f1 "$work/floor.runs" | median)
memK=$(cut -d' ' -f2 "$work/kelvane.runs" | median)
memF=$(cut -d' ' -f2 "$work/floor.runs" | median)

echo
connect_status=0
"$bin/kelvane_bench_connect" --benchmark_enable_random_interleaving=true --benchmark_color=false |
  tee "$work/connect.txt" || connect_status=$?
line=$(grep '^connect_median_us ' "$work/connect.txt" || true)
connK=$(sed -n 's/.*kelvane=\([0-9.]*\).*/\1/p' <<<"$line")
connF=$(sed -n 's/.*bare=\([0-9.]*\).*/\1/p' <<<"$line")
cpuK=$(sed -n 's/.*kelvane_cpu=\([0-9.]*\).*/\1/p' <<<"$line")
cpuF=$(sed -n 's/.*bare_cpu=\([0-9.]*\).*/\1/p' <<<"$line")

echo
pcsc_status=0
"$pcsc" up "$work/pcsc" >/dev/null
"$pcsc" insert 0 "$work/pcsc"
(
  set -a
  # shellcheck source=/dev/null
  source "$work/pcsc/env"
  set +a
  KELVANE_BENCH_RUNS=$runs "$bin/kelvane_bench_pcsc_connect"
) | tee "$work/pcsc.txt" || pcsc_status=$?
"$pcsc" down "$work/pcsc"
line=$(grep '^pcsc_connect_median ' "$work/pcsc.txt" || true)
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$line"; }
pcscK=$(field kelvane_ms)
pcscF=$(field bare_ms)
pcscCpuK=$(field kelvane_cpu_ms)
pcscCpuF=$(field bare_cpu_ms)
cmdK=$(field kelvane_commands)
cmdF=$(field bare_commands)

echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# One row: what, Kelvane's figure, the floor's, the target ratio ("-" for none).
row() {
  awk -v what="$1" -v k="$2" -v f="$3" -v target="$4" 'BEGIN {
    if (k == "" || f == "" || f == 0) { printf "%-38s %12s %12s %8s %8s\n", what, "-", "-", "-", target; exit }
    ratio = k / f
    verdict = target == "-" ? "" : (ratio <= target + 0 ? "met" : "MISSED")
    printf "%-38s %12.1f %12.1f %8.2f %8s %s\n", what, k, f, ratio, target, verdict
  }'
}
printf "%-38s %12s %12s %8s %8s\n" "Figure (medians)" "Kelvane" "floor" "ratio" "target"
row "start-up to main window mapped (ms)" "$startK" "$startF" 1.1
row "  the same, million instructions" "$(awk -v n="$instrK" 'BEGIN { print n / 1e6 }')" \
  "$(awk -v n="$instrF" 'BEGIN { print n / 1e6 }')" 1.1
row "peak resident memory (KiB)" "$memK" "$memF" 1.15
row "connect, pressed to shown (us)" "$connK" "$connF" 1.5
row "  the same, processor time (us)" "$cpuK" "$cpuF" 1.5
row "connect on OpenSC over PC/SC (ms)" "$pcscK" "$pcscF" 1.1
row "  the same, this process's time (ms)" "$pcscCpuK" "$pcscCpuF" -
row "  card commands per connect" "$cmdK" "$cmdF" 1.0
echo "Start-up floor: the minimal wxWidgets frame; connect floors: the bare module calls;"
echo "$runs alternating starts each and $runs alternating connects on PC/SC, the card"
echo "put back before each (commands counted from the module already initialised);"
echo "module calls and pictures as checked above."
[ "$connect_status" -ne 0 ] || connect_status=$pcsc_status

echo
watch_status=0
"$root/bench/watch.sh" || watch_status=$?
[ "$connect_status" -ne 0 ] || connect_status=$watch_status
exit "$connect_status"
