#!/usr/bin/env bash
# Nothing the holder reads or uses is cut away or drawn over another thing, where the window
# has less room than on a plain X11 display: with large text (GDK_DPI_SCALE=2), in English
# and in the longer words of Latvian, and on Wayland, where GTK draws the title bar inside the
# window. The main window after connecting, on each certificate page, each keyboard PIN
# dialog (change, unblock, check), the reader choice, Diagnostics, About (with its Developers
# section closed and open) and, on a card in a keypad reader, the keypad's PIN change and PIN
# check dialogs are read through the accessibility bus: each label, field, button and tab must
# lie inside its window and clear of the others, each label's text must lie whole inside the
# label, and each dialog is announced as a dialog. Everything is done through the bus as well
# (on Wayland no X keyboard or pointer reaches the program); on Wayland a PIN change is also
# carried through to its end.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
APP='' WESTON=''
# What the test started is stopped and waited for before the homes go: a program still
# ending would write its log, weston its own, into a folder being removed.
stop_all() {
    local pid
    for pid in $APP $WESTON "$BUS_LAUNCHER"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $APP $WESTON "$BUS_LAUNCHER"; do
        wait "$pid" 2>/dev/null || true
    done
    remove_homes
}
trap stop_all EXIT
PROGRAM=$(basename "$KELVANE")
WINDOW_TOOL="$(cd "$(dirname "$0")" && pwd)/atspi_window.py"
MAIN_TITLE="Orvanta Kelvane"

# The words the checks look for, in the language of the case.
if [ "$CASE" == large_text_latvian ]; then
    LANGUAGE_CODE=lv_LV.UTF-8 CONNECT="Pieslēgties karšu lasītājam" CANCEL=Atcelt
    PAGES=("Autentifikācijas sertifikāts" "Paraksta sertifikāts" "Šifrēšanas sertifikāts")
    DIALOGS=("${PAGES[0]}:Mainīt PIN1" "${PAGES[0]}:Atbloķēt PIN1" "${PAGES[1]}:Mainīt PIN2"
        "${PAGES[1]}:Atbloķēt PIN2" "${PAGES[0]}:Pārbaudīt PIN1" "${PAGES[1]}:Pārbaudīt PIN2")
    # Each as menu item|title|the button that closes it[|a section to open:the picture in it].
    MENU_DIALOGS=("Karšu lasītājs|Lūdzu, izvēlieties lasītāju, ko lietot|Atcelt"
        "Diagnostika|Diagnostika|Aizvērt"
        "Par programmu|Par Kelvane|Labi|Izstrādātāji:Kelvane izstrādātāju logotips")
    KEYPAD_PROMPT="Karšu lasītāja tastatūrā ievadiet:"
    KEYPAD_CHECK="Pārbaudīt PIN1" KEYPAD_CHECK_PROMPT="Karšu lasītāja tastatūrā ievadiet savu PIN1"
else
    LANGUAGE_CODE=en_US.UTF-8 CONNECT="Connect to a card reader" CANCEL=Cancel
    PAGES=("Authentication Certificate" "Signature Certificate" "Ciphering Certificate")
    DIALOGS=("${PAGES[0]}:Change PIN1" "${PAGES[0]}:Unblock PIN1" "${PAGES[1]}:Change PIN2"
        "${PAGES[1]}:Unblock PIN2" "${PAGES[0]}:Check PIN1" "${PAGES[1]}:Check PIN2")
    MENU_DIALOGS=("Card Reader|Please choose your prefered reader to use|Cancel"
        "Diagnostics|Diagnostics|Close"
        "About|About Kelvane|OK|Developers:Logo of the Kelvane developers")
    KEYPAD_PROMPT="On the card reader's keypad, type:"
    KEYPAD_CHECK="Check PIN1" KEYPAD_CHECK_PROMPT="On the card reader's keypad, type your PIN1"
fi
KEYPAD_DIALOG=${DIALOGS[0]#*:}

# Starts the program with the environment assignments given; APP is its process.
start_program() { # home [env assignments...]
    local home=$1
    shift
    keep_watch_off "$home"
    env HOME="$home" LANG="$LANGUAGE_CODE" "$@" "$KELVANE" >/dev/null 2>&1 &
    APP=$!
}

# Checks the window's layout; the tool's report goes to the output when it fails. REPORT
# keeps the report, whose first line is the window's.
expect_layout() { # title what
    REPORT=$("$WINDOW_TOOL" layout "$PROGRAM" "$1" 2>&1) ||
        fail "$2: $(grep -E '^(outside|cut off|overlap|not shown|squeezed|no window)' <<<"$REPORT")"
}

# Checks the open dialog's layout and that it is announced as a dialog; a screenshot of it
# goes with the others.
expect_dialog_layout() { # title [shot name]
    expect_layout "$1" "[$1]"
    [[ "$REPORT" == "dialog [$1] "* ]] || fail "[$1] is announced as: ${REPORT%%\[*}"
    shot "layout-$CASE-${2:-$1}"
}

shot() { # name
    [ -z "${KELVANE_E2E_SHOTS:-}" ] || import -window root "$KELVANE_E2E_SHOTS/$1.png"
}

# Connects with the Welcome page's button and waits until the card is read.
connect() { # home
    "$WINDOW_TOOL" press "$PROGRAM" "$MAIN_TITLE" "$CONNECT" ||
        fail "the Connect button could not be pressed"
    wait_log_count "$1" "Parsing OK" 2 || { fail "the card was not read"; return 1; }
}

# Connects and checks the main window on each certificate page, each keyboard PIN dialog,
# opened with its button and closed with Cancel, and the dialogs of the menus.
check_windows() { # home
    connect "$1" || return 1
    for page in "${PAGES[@]}"; do
        "$WINDOW_TOOL" select "$PROGRAM" "$MAIN_TITLE" "$page" || fail "no page [$page]"
        expect_layout "$MAIN_TITLE" "the main window on [$page]"
    done
    shot "layout-$CASE-main"
    for dialog in "${DIALOGS[@]}"; do
        "$WINDOW_TOOL" select "$PROGRAM" "$MAIN_TITLE" "${dialog%%:*}" || fail "no page [${dialog%%:*}]"
        open_dialog "${dialog#*:}" || continue
        expect_dialog_layout "${dialog#*:}"
        "$WINDOW_TOOL" press "$PROGRAM" "${dialog#*:}" "$CANCEL" || fail "no Cancel in [${dialog#*:}]"
        "$WINDOW_TOOL" gone "$PROGRAM" "${dialog#*:}" || fail "Cancel did not close [${dialog#*:}]"
    done
    check_menu_dialogs
}

# Opens each dialog of the menus with its item, checks it and closes it with its button; a
# section it holds closed (About's Developers) is opened and the dialog checked once more.
check_menu_dialogs() {
    local entry item title close section
    for entry in "${MENU_DIALOGS[@]}"; do
        IFS='|' read -r item title close section <<<"$entry"
        "$WINDOW_TOOL" choose "$PROGRAM" "$MAIN_TITLE" "$item" || { fail "no menu item [$item]"; continue; }
        "$WINDOW_TOOL" boxes "$PROGRAM" "$title" "push button" >/dev/null ||
            { fail "[$title] did not open"; continue; }
        expect_dialog_layout "$title"
        if [ -n "$section" ]; then
            open_section "$title" "${section%%:*}" "${section#*:}" &&
                expect_dialog_layout "$title" "$title-${section%%:*}"
        fi
        "$WINDOW_TOOL" press "$PROGRAM" "$title" "$close" || fail "no $close in [$title]"
        "$WINDOW_TOOL" gone "$PROGRAM" "$title" || fail "$close did not close [$title]"
    done
}

shows_picture() { # title picture
    "$WINDOW_TOOL" boxes "$PROGRAM" "$1" icon image | grep -qF $'\t'"$2"$'\t'
}

# Opens the dialog's section with its toggle and waits until the picture it holds shows.
open_section() { # title toggle picture
    "$WINDOW_TOOL" press "$PROGRAM" "$1" "$2" || { fail "no [$2] in [$1]"; return 1; }
    wait_until shows_picture "$1" "$3" || { fail "[$2] in [$1] showed no [$3]"; return 1; }
}

# Presses the button of the title in the main window and waits for the dialog of that title.
open_dialog() { # title
    "$WINDOW_TOOL" press "$PROGRAM" "$MAIN_TITLE" "$1" || { fail "no button [$1]"; return 1; }
    "$WINDOW_TOOL" boxes "$PROGRAM" "$1" "push button" >/dev/null ||
        { fail "[$1] did not open"; return 1; }
}

# The demonstration card, from the state text that the build compiles into the simulated
# middleware, in a reader with a keypad on which the holder takes ten minutes to type: longer
# than the test, which ends the program with the dialog still open.
keypad_reader_state() {
    sed -n '/^R"kelvane-demo(/,/^)kelvane-demo"$/p' "${KELVANE_DEMO_STATE_TEXT:?}" |
        sed -e 's/^R"kelvane-demo(//' -e '/^)kelvane-demo"$/d' \
            -e 's/^pinpad = no$/pinpad = yes\nkeypad_delay_ms = 600000/'
}

# A program of its own, with the environment assignments given, on the card in a keypad
# reader: the pinpad dialog that tells what to type on the keypad, opened with its button.
# The program before it is ended first.
check_keypad_dialog() { # dialog prompt [env assignments...]
    local home state dialog=$1 prompt=$2
    shift 2
    kill "$APP" 2>/dev/null || true
    wait "$APP" 2>/dev/null || true
    new_home home
    state="$home/keypad-reader.txt"
    keypad_reader_state >"$state"
    grep -qx 'pinpad = yes' "$state" || { fail "no keypad reader state from $KELVANE_DEMO_STATE_TEXT"; return 1; }
    start_program "$home" KELVANE_SIM_STATE="$state" "$@"
    connect "$home" || return 1
    "$WINDOW_TOOL" select "$PROGRAM" "$MAIN_TITLE" "${PAGES[0]}" || fail "no page [${PAGES[0]}]"
    "$WINDOW_TOOL" press "$PROGRAM" "$MAIN_TITLE" "$dialog" || { fail "no button [$dialog]"; return 1; }
    "$WINDOW_TOOL" boxes "$PROGRAM" "$dialog" label >/dev/null || { fail "[$dialog] did not open"; return 1; }
    expect_dialog_layout "$dialog" "keypad-$dialog"
    grep -qF "label [$prompt" <<<"$REPORT" ||
        fail "[$dialog] does not tell what to type on the keypad: $REPORT"
}

# The keypad's PIN change dialog and its PIN check dialog, each in a program of its own.
check_keypad_dialogs() { # [env assignments...]
    check_keypad_dialog "$KEYPAD_DIALOG" "$KEYPAD_PROMPT" "$@"
    check_keypad_dialog "$KEYPAD_CHECK" "$KEYPAD_CHECK_PROMPT" "$@"
}

# Fills the open Change PIN1 dialog, presses OK and answers the box; stops at the first step
# that cannot be done.
change_pin1_through_the_bus() { # home
    local dialog="Change PIN1" field value
    for field in "Current PIN1:1234" "New PIN1:4321" "Confirm New PIN1:4321"; do
        value=${field##*:}
        field=${field%:*}
        "$WINDOW_TOOL" type "$PROGRAM" "$dialog" "$field" "$value" ||
            { fail "no field [$field] to fill"; return 1; }
    done
    "$WINDOW_TOOL" press "$PROGRAM" "$dialog" OK || { fail "OK could not be pressed"; return 1; }
    "$WINDOW_TOOL" boxes "$PROGRAM" Information label | grep -q "PIN1 has been changed" ||
        { fail "no box says that PIN1 was changed"; return 1; }
    shot "layout-wayland-pin-changed"
    "$WINDOW_TOOL" press "$PROGRAM" Information OK || fail "the box has no OK"
    wait_log_line "$1" "PIN1 has been changed successfully" || fail "PIN1 was not changed"
}

case "$CASE" in
large_text | large_text_latvian)
    new_home home
    start_program "$home" GDK_DPI_SCALE=2
    check_windows "$home"
    check_keypad_dialogs GDK_DPI_SCALE=2
    ;;
wayland)
    start_weston
    new_home home
    start_program "$home" GDK_BACKEND=wayland
    check_windows "$home"

    # A PIN change carried through to its end, with no keyboard: the fields are filled and
    # OK and the box's button pressed through the accessibility bus.
    "$WINDOW_TOOL" select "$PROGRAM" "$MAIN_TITLE" "Authentication Certificate" ||
        fail "no page [Authentication Certificate]"
    if open_dialog "Change PIN1"; then
        change_pin1_through_the_bus "$home" || true
    fi
    check_keypad_dialogs GDK_BACKEND=wayland
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
