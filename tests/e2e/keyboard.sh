#!/usr/bin/env bash
# A holder's errand with the keyboard alone, as a screen reader follows it: start, connect,
# read the signature certificate's fields, change PIN2, answer the box, export the ciphering
# certificate, exit. Every step is a key press; every check is a result: what has the focus
# and what it says on the accessibility bus, the log, the box, the exported file.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
# A walk that fails half-way leaves no program behind.
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")

# The key names that type the text: letters and digits are their own.
type_keys() { # text
    local keys=() c i
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        case "$c" in
        /) keys+=(slash) ;;
        .) keys+=(period) ;;
        -) keys+=(minus) ;;
        _) keys+=(underscore) ;;
        *) keys+=("$c") ;;
        esac
    done
    xdotool key --clearmodifiers --delay 20 "${keys[@]}"
}

case "$CASE" in
walk)
    export LANG=en_US.UTF-8
    new_home home
    new_home exports
    start_kelvane "$home"
    xdotool windowfocus --sync "$WINDOW"
    expect_focus "push button [Connect to a card reader]"

    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
    expect_focus "page tab list [] > Authentication Certificate"

    # The signature page's fields, read one Tab at a time.
    xdotool key --clearmodifiers Right
    expect_focus "page tab list [] > Signature Certificate"
    move_focus_to "text [First Name] = Dārta" Tab
    previous="text [First Name] = Dārta"
    for line in "text [Last Name] = Smilškalne" "text [Personal Number] = PNOLV-120389-10111" \
        "text [Authority Name] = Izdomātais eID Sertifikācijas Centrs"; do
        xdotool key --clearmodifiers Tab
        expect_eq "$line" "$(focused "$previous")" "the next field"
        previous=$line
    done
    for label in From To; do
        xdotool key --clearmodifiers Tab
        field=$(focused "$previous")
        [[ "$field" =~ ^text\ \[$label\]\ =\ .*\ 20[0-9]{2}\  ]] ||
            fail "the $label field says [$field]"
        previous=$field
    done

    # Change PIN2: the three fields typed, Return presses OK.
    move_focus_to "push button [Change PIN2]" Tab
    xdotool key --clearmodifiers space
    dialog=$(wait_window "$APP" "^Change PIN2$") || { fail "Change PIN2 did not open"; finish; }
    xdotool windowfocus --sync "$dialog"
    expect_focus "password text [Current PIN2]"
    xdotool key --clearmodifiers --delay 20 1 2 3 4 5 6 Tab 6 5 4 3 2 1 Tab 6 5 4 3 2 1 Return
    box=$(wait_window "$APP" "^Information$") || { fail "no box after Change PIN2"; finish; }
    "$ATSPI_TREE" "$PROGRAM" --until "label [PIN2 has been changed successfully]" >/dev/null ||
        fail "the box does not say that PIN2 was changed"
    [ -n "${KELVANE_E2E_SHOTS:-}" ] && import -window root "$KELVANE_E2E_SHOTS/keyboard-box.png"
    press "$box" Return
    wait_log_line "$home" "PIN2 has been changed successfully" || fail "PIN2 was not changed"

    # Back in the window where the change began, on to the ciphering page's Export Certificate.
    xdotool windowfocus --sync "$WINDOW"
    expect_focus "push button [Change PIN2]"
    move_focus_to "page tab list [] > Signature Certificate" shift+Tab
    xdotool key --clearmodifiers Right
    expect_focus "page tab list [] > Ciphering Certificate"
    move_focus_to "push button [Export Certificate]" Tab
    xdotool key --clearmodifiers space
    chooser=$(wait_window "$APP" "^Please choose where to save the ciphering certificate$") ||
        { fail "no file dialog"; finish; }
    wait_settled_look "$chooser" >/dev/null || fail "the file dialog did not settle"
    xdotool windowfocus --sync "$chooser"
    type_keys "$exports/ciphering.cer"
    # Return pressed while the name field still completes what was typed goes to the
    # completion: wait until the dialog shows the whole name.
    wait_settled_look "$chooser" >/dev/null || fail "the file dialog did not take the name"
    press "$chooser" Return
    wait_log_line "$home" "Certificate exported successfully" || fail "nothing was exported"
    expect_line "$home" "Exporting ciphering certificate in DER binary encoding to file \"$exports/ciphering.cer\""
    openssl x509 -inform DER -in "$exports/ciphering.cer" -noout -subject -nameopt utf8 2>/dev/null |
        grep -qF "Smilškalne" || fail "the exported file is not the holder's certificate"

    # Settings > Exit by its letters.
    press "$WINDOW" alt+s
    if wait_popup_menu "$APP" >/dev/null; then
        xdotool key --clearmodifiers x
    else
        fail "Alt+S opened no menu"
    fi
    wait_exit "$APP" || fail "Alt+S, X did not end the program"
    expect_line "$home" "Kelvane exited"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
