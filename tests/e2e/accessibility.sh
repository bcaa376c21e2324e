#!/usr/bin/env bash
# Kelvane as a screen reader meets it, read through the accessibility bus of a private
# session: after connecting to the demonstration card, every field of the three certificate
# pages carries the name of its label and the right value; every field, button and picture of
# the keyboard PIN dialogs, the reader choice and About has a name, the one the holder reads
# on the screen; in Latvian the names are Latvian. The dialogs are opened from the keyboard.
# Settings > Type PINs on the computer is a check item that says whether it is on, and turns
# on from its letter.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
trap 'kill "${APP:-}" 2>/dev/null || true; kill "$BUS_LAUNCHER" 2>/dev/null || true; remove_homes' EXIT
PROGRAM=$(basename "$KELVANE")

# The accessibility tree, without indentation, once it shows the line.
tree_showing() { # line
    "$ATSPI_TREE" "$PROGRAM" --until "$1" | sed 's/^ *//' || { fail "the program never showed [$1]"; return 1; }
}

count_of() { # tree line
    grep -cxF -- "$2" <<<"$1" || true
}

# Each field of every certificate page: three pages, each naming its six fields.
expect_certificate_fields() { # tree first last number authority-label from to
    local tree=$1
    expect_eq 3 "$(count_of "$tree" "text [$2] = Dārta")" "fields [$2]"
    expect_eq 3 "$(count_of "$tree" "text [$3] = Smilškalne")" "fields [$3]"
    expect_eq 3 "$(count_of "$tree" "text [$4] = PNOLV-120389-10111")" "fields [$4]"
    expect_eq 3 "$(count_of "$tree" "text [$5] = Izdomātais eID Sertifikācijas Centrs")" "fields [$5]"
    expect_eq 3 "$(grep -c "^text \[$6\] = ." <<<"$tree" || true)" "fields [$6]"
    expect_eq 3 "$(grep -c "^text \[$7\] = ." <<<"$tree" || true)" "fields [$7]"
    expect_eq 0 "$(grep -c '^text \[\]' <<<"$tree" || true)" "fields without a name"
}

# The part of the tree that belongs to the window with the title, without indentation.
window_lines() { # tree title
    awk -v title="$2" '
        { match($0, /^ */); depth = RLENGTH; line = substr($0, depth + 1) }
        inside && depth <= 2 { inside = 0 }
        !inside && depth == 2 && index(line, "[" title "]") { inside = 1; next }
        inside { print line }' <<<"$1"
}

# True once no window of the program on the bus has the title.
window_gone() { # title
    ! "$ATSPI_TREE" "$PROGRAM" | grep -qxF -e "  dialog [$1]" -e "  frame [$1]"
}

# Opens a dialog with the keys, checks that nothing in it a screen reader lands on is
# unnamed and that it has the lines given, and closes it with Escape.
check_dialog() { # title keys-to-open... -- expected lines...
    local title=$1 keys=() dialog tree lines unnamed
    shift
    while [ "$1" != "--" ]; do
        keys+=("$1")
        shift
    done
    shift
    press "$WINDOW" "${keys[0]}"
    if ((${#keys[@]} > 1)); then
        wait_popup_menu "$APP" >/dev/null || fail "${keys[0]} opened no menu"
        xdotool key --clearmodifiers "${keys[@]:1}"
    fi
    dialog=$(wait_window "$APP" "^$title\$") || { fail "[$title] did not open"; return 1; }
    tree=$("$ATSPI_TREE" "$PROGRAM" --until "$1")
    # Read as a dialog, not as another main window.
    "$ATSPI_TREE" "$PROGRAM" --until "dialog [$title]" >/dev/null ||
        fail "[$title] is not announced as a dialog"
    lines=$(window_lines "$tree" "$title")
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$lines" || fail "[$title] has no [$line]"
    done
    unnamed=$(grep -E '^(push button|toggle button|text|password text|combo box|link|icon|image|toggle button) \[\]' <<<"$lines" || true)
    expect_eq "" "$unnamed" "unnamed objects in [$title]"
    press "$dialog" Escape
    wait_until window_gone "$title" || fail "Escape did not close [$title]"
    # A window manager gives the keyboard back to the main window; the test display has none,
    # and the X server gives it to whatever window the pointer is over.
    xdotool windowfocus --sync "$WINDOW"
}

# Turns the check item over with the menu's letter and its own, and expects it read out with
# its new state and the choice logged.
toggle_check_item() { # name menu-key item-key
    tree_showing "check menu item [$1] = unchecked" >/dev/null
    press "$WINDOW" "$2"
    wait_popup_menu "$APP" >/dev/null || fail "$2 opened no menu"
    xdotool key --clearmodifiers "$3"
    tree_showing "check menu item [$1] = checked" >/dev/null
    wait_log_line "$home" "Type PINs on the computer = on" || fail "the choice was not logged"
    xdotool windowfocus --sync "$WINDOW"
}

connect() { # language
    new_home home
    start_kelvane "$home" LANG="$1"
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
}

case "$CASE" in
english)
    connect en_US.UTF-8
    tree=$(tree_showing "text [First Name] = Dārta")
    expect_certificate_fields "$tree" "First Name" "Last Name" "Personal Number" "Authority Name" From To
    grep -qxF "push button [Help]" <<<"$tree" || fail "the Help button is not named [Help]"

    xdotool windowfocus --sync "$WINDOW"
    move_focus_to "push button [Change PIN1]" Tab
    check_dialog "Change PIN1" space -- "password text [Current PIN1]" "password text [New PIN1]" \
        "password text [Confirm New PIN1]" "push button [OK]" "push button [Cancel]"
    move_focus_to "push button [Unblock PIN1]" Tab
    check_dialog "Unblock PIN1" space -- "password text [PUK]" "password text [New PIN1]" \
        "password text [Confirm New PIN1]" "push button [OK]" "push button [Cancel]"
    check_dialog "Please choose your prefered reader to use" alt+s c -- \
        "combo box [Reader Name]" "text [Reader Name] = {No Prefered Reader}" "push button [OK]" \
        "push button [Cancel]"
    check_dialog "About Kelvane" alt+h a -- "push button [OK]" "toggle button [Developers]"
    toggle_check_item "Type PINs on the computer" alt+s t
    ;;
latvian)
    connect lv_LV.UTF-8
    tree=$(tree_showing "text [Vārds] = Dārta")
    expect_certificate_fields "$tree" Vārds Uzvārds "Personas kods" "Izdevēja nosaukums" No Līdz
    grep -qxF "push button [Palīdzība]" <<<"$tree" || fail "the Help button is not named [Palīdzība]"

    xdotool windowfocus --sync "$WINDOW"
    move_focus_to "push button [Mainīt PIN1]" Tab
    check_dialog "Mainīt PIN1" space -- "password text [Pašreizējais PIN1]" \
        "password text [Jaunais PIN1]" "password text [Apstipriniet jauno PIN1]" \
        "push button [Labi]" "push button [Atcelt]"
    move_focus_to "push button [Atbloķēt PIN1]" Tab
    check_dialog "Atbloķēt PIN1" space -- "password text [PUK]" "password text [Jaunais PIN1]" \
        "password text [Apstipriniet jauno PIN1]" "push button [Labi]" "push button [Atcelt]"
    check_dialog "Lūdzu, izvēlieties lasītāju, ko lietot" alt+i k -- \
        "combo box [Lasītāja nosaukums]" "push button [Labi]" "push button [Atcelt]"
    check_dialog "Par Kelvane" alt+p a -- "push button [Labi]" "toggle button [Izstrādātāji]"
    toggle_check_item "Ievadīt PIN datora tastatūrā" alt+i i
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
kill "$APP" 2>/dev/null
finish
