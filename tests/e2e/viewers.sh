#!/usr/bin/env bash
# The real program opens its documents in the desktop's programs: the help page of the stored
# language from the Help button, the activity log from Help > Logs, and the version history
# beside the executable from the About dialog.
# The program meets an accessibility bus of the test's own, as on a desktop; without one, its
# look for it has the session bus start one, which writes lines of its own into the output.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT

export LANG=en_US.UTF-8
unset LC_ALL LC_MESSAGES
beside=$(cd "$(dirname "$KELVANE")" && pwd)

start() { # home
    start_kelvane "$1"
    # Start-up runs the desktop settings tool twice; what follows comes after.
    wait_until has_recorded_calls 2 || fail "the desktop settings tool was not started"
}

# The calls after start-up's two, once there are that many more.
calls_after_start() { # count
    wait_until has_recorded_calls $((2 + $1)) || fail "no program was started"
    recorded_calls | tail -n +3
}

# Opens the Help menu from the keyboard: F10 opens the first menu, Right the next one.
open_help_menu() {
    press "$WINDOW" F10
    wait_popup_menu "$APP" >/dev/null || { fail "F10 opened no menu"; return; }
    xdotool key --clearmodifiers Right
}

case "$CASE" in
latvian_help_button)
    new_home home
    printf '[Languages]\nSelected=127\n' >"$home/.Kelvane"
    start "$home"
    # The Connect button has the focus when the window opens; the Help button is next.
    press "$WINDOW" Tab space
    expect_eq "default-browser [$beside/help/lv/help.htm]" "$(calls_after_start 1)" "help page"
    ;;
logs_menu)
    new_home home
    start "$home"
    open_help_menu
    # Help Contents, then Logs.
    xdotool key --clearmodifiers Down Down Return
    expect_eq "xdg-open [$home/.Kelvane-data/KelvaneLogs.txt]" "$(calls_after_start 1)" "log"
    ;;
about_version_history)
    new_home home
    start "$home"
    open_help_menu
    # About is the last item.
    xdotool key --clearmodifiers Up Return
    ABOUT=$(wait_window "$APP" "About Kelvane") || { fail "no About dialog"; finish; }
    [ -z "${KELVANE_E2E_SHOTS:-}" ] || import -window "$ABOUT" "$KELVANE_E2E_SHOTS/about.png"
    # OK has the focus when the dialog opens; the authority's link is next, then the version
    # history.
    press "$ABOUT" Tab Tab Return
    expect_eq "xdg-open [$beside/CHANGES.txt]" "$(calls_after_start 1)" "version history"
    ;;
esac

kill "$APP" 2>/dev/null || true
wait_exit "$APP" || true
finish
