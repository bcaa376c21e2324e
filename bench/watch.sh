#!/usr/bin/env bash
# What following the card costs, on OpenSC's module over the PC/SC bench of tests/pcsc/: the
# real program (Release, build/bench), its card in a vpcd reader, shown without a click.
#   - idle: the card commands the card answers and the processor time the program and pcscd
#     take while nothing changes, for SECONDS seconds (60 unless set), with the watch on; as
#     floors, the same looks made straight on OpenSC's function list by a process with no
#     window (bench/BareWatch.cpp, the module's floor), and the program with the watch off
#     (the same program, the same card shown: the window's floor);
#   - how soon a card taken out and a card put back show: from the bench's `remove` or
#     `insert` returning to the log's line for it, and to the card put back read in full,
#     RUNS times each (5 unless set), medians and the slowest.
# Run by bench/run.sh after its other figures, or alone once build/bench is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bench/bin"
seconds=${SECONDS_IDLE:-60}
runs=${RUNS:-5}
pcsc="$root/tests/pcsc/stack.sh"
reader="Kelvane Bench Reader 00 00"
# The window's pace (gui/MainWindowWatch.cpp) and how often a look is whole
# (card/ReaderWatch.h), for the floor to look as the program does.
look_period_ms=700
whole_look_every=10
if [ ! -x "$bin/kelvane_bench_opensc" ] || [ ! -x "$bin/kelvane_bench_bare_watch" ]; then
  cmake --build "$root/build/bench" -j"${JOBS:-2}" --target kelvane_bench_opensc \
    kelvane_bench_bare_watch >/dev/null
fi

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
# shellcheck source=scripts/wait.sh
source "$root/scripts/wait.sh"
own_display=0
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  own_display=1
fi
work=$(mktemp -d /tmp/kelvane-watch.XXXXXX)
app=""
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  [ ! -d "$work/pcsc" ] || "$pcsc" down "$work/pcsc" || true
  [ "$own_display" = 0 ] || stop_xvfb
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

export LANG=en_US.UTF-8 NO_AT_BRIDGE=1
unset LC_ALL LANGUAGE
"$pcsc" up "$work/pcsc" >/dev/null
"$pcsc" insert 0 "$work/pcsc"
mapfile -t pcsc_env <"$work/pcsc/env"

log() { sed -E 's/^[0-9-]+ [0-9:]+: //' "$HOME/.Kelvane-data/KelvaneLogs.txt" 2>/dev/null; }
log_count() { log | grep -cxF "$1" || true; }
# For the waits, which run their command anew each time.
log_count_above() { [ "$(log_count "$1")" -gt "$2" ]; }
commands() { "$pcsc" state "$work/pcsc" | sed -n 's/^commands=//p'; }
# Clock ticks a process has run, user and system.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
pcscd_pid() {
  local pid
  for pid in $(pgrep -x pcscd); do
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "$work/pcsc" && { echo "$pid"; return; }
  done
}
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
slowest() { sort -n | tail -n 1; }
now_ms() { date +%s%3N; }

# Starts the program with the watch on or off, its card shown (read by the watch, or by
# Connect from the keyboard), and waits until it is.
start_program() { # on|off
  export HOME="$work/home-$1"
  mkdir -p "$HOME"
  echo "FollowCardReader=$([ "$1" = on ] && echo 1 || echo 0)" >"$HOME/.Kelvane"
  env "${pcsc_env[@]}" "$bin/kelvane_bench_opensc" >/dev/null 2>&1 &
  app=$!
  local window
  window=$(wait_window "$app" "Orvanta Kelvane") || { echo "no main window" >&2; exit 1; }
  [ "$1" = on ] || { xdotool windowfocus --sync "$window"; xdotool key --clearmodifiers space; }
  wait_until log_count_above "Parsing OK" 1 || { echo "the card was not shown" >&2; exit 1; }
}

stop_program() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

# Processor time (% of one core) of the program and of pcscd, and card commands, over the
# idle period; one line.
idle_figures() {
  local pcscd c0 c1 a0 a1 p0 p1 hz
  hz=$(getconf CLK_TCK)
  pcscd=$(pcscd_pid)
  c0=$(commands); a0=$(ticks "$app"); p0=$(ticks "$pcscd")
  # The idle period is what is measured: a time, not a wait for a state.
  sleep "$seconds"
  c1=$(commands); a1=$(ticks "$app"); p1=$(ticks "$pcscd")
  awk -v a=$((a1 - a0)) -v p=$((p1 - p0)) -v c=$((c1 - c0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "%.3f %.3f %d\n", 100 * a / hz / s, 100 * p / hz / s, c }'
}

# The module's floor: the same looks with nothing else, pcscd measured around it likewise.
bare_figures() {
  local pcscd p0 p1 c0 c1 ready bare hz out
  hz=$(getconf CLK_TCK)
  pcscd=$(pcscd_pid)
  exec {out}< <(env "${pcsc_env[@]}" "$bin/kelvane_bench_bare_watch" "$seconds" \
    "$look_period_ms" "$whole_look_every")
  # Its first look, which has the module read the card, is not idle.
  read -r -u "$out" ready
  [ "$ready" = ready ] || { echo "the bare looks did not start" >&2; exit 1; }
  c0=$(commands); p0=$(ticks "$pcscd")
  read -r -u "$out" bare _
  c1=$(commands); p1=$(ticks "$pcscd")
  exec {out}<&-
  awk -v b="$bare" -v p=$((p1 - p0)) -v c=$((c1 - c0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "%.3f %.3f %d\n", b, 100 * p / hz / s, c }'
}
read -r bareApp barePcscd bareCommands < <(bare_figures)

start_program off
read -r floorApp floorPcscd floorCommands < <(idle_figures)
stop_program

start_program on
read -r watchApp watchPcscd watchCommands < <(idle_figures)

# A card taken out, then put back: from the bench's verb returning to the window's log line.
# Each move comes at a random point between two looks, so that the slowest of the runs nears
# the longest wait: a whole period, then the look that sees the change.
somewhere_between_two_looks() {
  sleep "$(awk -v r="$RANDOM" -v p="$look_period_ms" 'BEGIN { printf "%.3f", (r % p) / 1000 }')"
}
# wait_until's tenth of a second would blur what is measured; the log is read every 20 ms.
until_log_count_above() { # line count
  for _ in $(seq 500); do
    log_count_above "$@" && return 0
    sleep 0.02
  done
  return 1
}
: >"$work/out.ms"
: >"$work/in.ms"
: >"$work/shown.ms"
for _ in $(seq "$runs"); do
  before=$(log_count "The card was taken out of the reader \"$reader\"")
  somewhere_between_two_looks
  "$pcsc" remove "$work/pcsc"
  t0=$(now_ms)
  until_log_count_above "The card was taken out of the reader \"$reader\"" "$before" ||
    { echo "the card taken out was not noticed" >&2; exit 1; }
  echo $(($(now_ms) - t0)) >>"$work/out.ms"
  before=$(log_count "Reading content of the card on reader \"$reader\"")
  parsed=$(log_count "Parsing OK")
  somewhere_between_two_looks
  "$pcsc" insert 0 "$work/pcsc"
  t0=$(now_ms)
  until_log_count_above "Reading content of the card on reader \"$reader\"" "$before" ||
    { echo "the card put back was not noticed" >&2; exit 1; }
  echo $(($(now_ms) - t0)) >>"$work/in.ms"
  # Both applications read: the card is shown in full before it goes again.
  until_log_count_above "Parsing OK" $((parsed + 1)) ||
    { echo "the card put back was not read in full" >&2; exit 1; }
  echo $(($(now_ms) - t0)) >>"$work/shown.ms"
done
stop_program

row() { printf "%-50s %10s %12s %10s\n" "$@"; }
row "Following the card (OpenSC over PC/SC)" "watch on" "bare looks" "watch off"
row "  card commands in ${seconds} s idle" "$watchCommands" "$bareCommands" "$floorCommands"
row "  processor time, idle (% of a core)" "$watchApp" "$bareApp" "$floorApp"
row "  pcscd's processor time, idle (% of a core)" "$watchPcscd" "$barePcscd" "$floorPcscd"
row "  card taken out, shown within (ms, median)" "$(median <"$work/out.ms")" "-" "-"
row "  the same, slowest" "$(slowest <"$work/out.ms")" "-" "-"
row "  card put in, reading begun within (ms, median)" "$(median <"$work/in.ms")" "-" "-"
row "  the same, slowest" "$(slowest <"$work/in.ms")" "-" "-"
row "  card put in, shown in full within (ms, median)" "$(median <"$work/shown.ms")" "-" "-"
row "  the same, slowest" "$(slowest <"$work/shown.ms")" "-" "-"
echo "A look every $look_period_ms ms, one in $whole_look_every whole; $runs removals and" \
  "insertions each, at random points between two looks; the log is read every 20 ms."
