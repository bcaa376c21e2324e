#!/usr/bin/env bash
# Start-up and shut-down of the real program: log lines, settings, single instance, a log
# that cannot be written, the language chosen on a first start.
# The program meets an accessibility bus of the test's own, as on a desktop; without one, its
# look for it has the session bus start one, which writes lines of its own into the output.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT

BANNER=$(printf '%.0s*' $(seq 92))
export LANG=en_US.UTF-8
unset LC_ALL LC_MESSAGES

case "$CASE" in
first_start)
    new_home home
    start_kelvane "$home"
    expect_eq "$BANNER
Kelvane started
Initial GUI language = English (U.S.)
No Prefered Reader" "$(log_messages "$home")" "log of a first start"
    # Started without waiting, in either order.
    wait_until has_recorded_calls 2 || fail "the desktop settings tool was not started twice"
    expect_eq "gconftool-2 [--type] [boolean] [--set] [/desktop/gnome/interface/buttons_have_icons] [true]
gconftool-2 [--type] [boolean] [--set] [/desktop/gnome/interface/menus_have_icons] [true]" \
        "$(recorded_calls | sort)" "external programs started"
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    expect_eq "Kelvane exited|$BANNER|" "$(log_messages "$home" | tail -n3 | paste -sd'|')" "end of the log"
    grep -qzF $'[Languages]\nSelected=60\n' "$home/.Kelvane" || fail "settings: $(cat "$home/.Kelvane")"
    ;;
preferred_reader)
    new_home home
    printf 'PreferedReader=Kestrava Duo Reader 00 00\n[Languages]\nSelected=60\n' >"$home/.Kelvane"
    start_kelvane "$home"
    expect_line "$home" 'Prefered reader = "Kestrava Duo Reader 00 00"'
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    ;;
second_instance)
    new_home home
    start_kelvane "$home"
    first=$APP
    first_window=$WINDOW
    lines_before=$(wc -l <"$(log_file "$home")")
    env HOME="$home" "$KELVANE" >/dev/null 2>&1 &
    second=$!
    box=$(wait_window "$second" "^Warning$") || fail "the second start showed no warning"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window root "$KELVANE_E2E_SHOTS/already-running.png"
    [ -z "$(xdotool search --all --onlyvisible --pid "$second" --name "Orvanta Kelvane" 2>/dev/null)" ] ||
        fail "the second start opened a main window"
    press "$box" Return
    wait_exit "$second" || fail "the second start did not end after the warning"
    expect_eq "$lines_before" "$(wc -l <"$(log_file "$home")")" "log lines after the second start"
    exit_from_menu "$first_window"
    wait_exit "$first" || fail "Settings > Exit did not end the first program"
    ;;
unwritable_log)
    new_home home
    # A folder standing where the log file belongs cannot be opened as a file by any user,
    # root included, wherever the home lies.
    mkdir -p "$(log_file "$home")"
    start_kelvane "$home"
    [ -z "$(xdotool search --all --onlyvisible --pid "$APP" --name "^(Error|Warning)$" 2>/dev/null)" ] ||
        fail "a box was shown"
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    [ -d "$(log_file "$home")" ] || fail "the folder in the log's place was replaced"
    [ -z "$(find "$home/.Kelvane-data" -type f)" ] || fail "a log was written: $(find "$home/.Kelvane-data" -type f)"
    grep -q 'Selected=60' "$home/.Kelvane" || fail "the settings were not written"
    ;;
latvian_system)
    new_home home
    start_kelvane "$home" LANG=lv_LV.UTF-8
    expect_line "$home" "Initial GUI language = Latvian"
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
    grep -q '^Selected=127$' "$home/.Kelvane" || fail "settings: $(cat "$home/.Kelvane")"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
