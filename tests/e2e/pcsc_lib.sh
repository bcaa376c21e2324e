# Sourced by the end-to-end tests on the PC/SC bench (tests/pcsc/stack.sh), after
# accessibility_bus.sh and lib.sh: a bench of the test's own, up before the case and down
# after it however the case ends, the program's environment to reach it, and the holder's
# steps that every such test takes (connect, read a box through the accessibility bus,
# answer it, quit) with the card's own state to check against.

export LANG=en_US.UTF-8
STACK="$(cd "$(dirname "$0")/../pcsc" && pwd)/stack.sh"
PROGRAM=$(basename "$KELVANE")
KEYPAD_READER_NAME="Kelvane Bench Keypad 00 00"

# The bench's folder: pcscd's socket lives in it, so the path is kept short and without
# spaces whatever TMPDIR says.
BENCH=$(mktemp -d /tmp/kelvane-e2e-pcsc.XXXXXX)
# The trap below does not run when the test is killed (its time ran out, say), and pcscd and
# the card run in sessions of their own, which outlive the test's process tree: the bench's
# guard takes them down then.
"$STACK" guard $$ "$BENCH" || { fail "nothing would take the bench down if the test were killed"; finish; }
cleanup() {
    stop_processes "${APP:-}" "${WESTON:-}"
    "$STACK" down "$BENCH" || echo "the bench in $BENCH did not go down" >&2
    rm -rf "$BENCH"
    stop_processes "${BUS_LAUNCHER:-}"
    remove_homes
}
start_accessibility_bus
trap cleanup EXIT

"$STACK" up "$BENCH" >/dev/null || { fail "the bench did not come up"; finish; }
# OpenSC reads its configuration and pcscd's socket from the environment when Kelvane loads
# it, so the bench's client environment becomes Kelvane's.
pcsc_env=()
mapfile -t pcsc_env <"$BENCH/env"

card_field() { # key
    "$STACK" state "$BENCH" | sed -n "s/^$1=//p"
}

# Fields of the card's own state, each as key=value.
expect_card() { # key=value...
    local pair
    for pair in "$@"; do
        expect_eq "${pair#*=}" "$(card_field "${pair%%=*}")" "the card's ${pair%%=*}"
    done
}

# The accessibility tree of the program, without indentation, once it shows the line.
tree_showing() { # line
    "$ATSPI_TREE" "$PROGRAM" --until "$1" | sed 's/^ *//'
}

# Answers the message box with the caption with the keys, once it shows.
answer_box() { # caption keys...
    local caption=$1 box
    shift
    box=$(wait_window "$APP" "^$caption$") || { fail "no $caption box"; return 1; }
    press "$box" "$@"
}

# Checks that a box with the caption shows exactly the text, then closes it with Return.
expect_box() { # caption text
    if ! tree_showing "label [$2]" >/dev/null; then
        fail "no box shows [$2]; the program shows: $(
            "$ATSPI_TREE" "$PROGRAM" | grep -E '^ *(alert|dialog|label) ' | paste -sd'|')"
    fi
    answer_box "$1" Return
}

# Connects from the Welcome page (the Connect button has the focus when the window opens)
# and waits until both applications of the card are parsed.
connect() {
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || { fail "the card was not read"; return 1; }
}

# Checks the log lines of a complete reading of the card in the reader of that name.
expect_card_read() { # reader's name
    expect_line "$home" "Reading content of the card on reader \"$1\""
    expect_line "$home" "Token Label = Kelvane eID (Authentication PIN)"
    expect_line "$home" "Token Label = Kelvane eID (Signature PIN)"
    expect_line "$home" "Parsing 3 certificates found on authentication/ciphering slot."
    expect_line "$home" "Parsing 2 certificates found on signature slot."
    expect_eq 2 "$(log_messages "$home" | grep -cxF 'Parsing OK' || true)" "Parsing OK lines"
    expect_eq 3 "$(log_messages "$home" | grep -cxF $'\t\tPersonal Number = PNOLV-010190-12345' || true)" \
        "certificates of the holder"
}

# Each of the three certificate pages says how long its certificate lasts, counted from the
# tests' fixed day (lib.sh): the bench card's certificates end on 28 February 2030.
expect_validity_lines() {
    local tree
    tree=$(tree_showing "label [Valid for 1368 more days]") ||
        { fail "no page says [Valid for 1368 more days]"; return 1; }
    expect_eq 3 "$(grep -cxF "label [Valid for 1368 more days]" <<<"$tree" || true)" \
        "pages that say [Valid for 1368 more days]"
}

# The certificate notebook's row of tabs, once the card's pages show.
certificate_tabs() {
    tab_row "$WINDOW" "Signature Certificate"
}

show_signature_page() {
    local row tabs
    row=$(certificate_tabs) || return 1
    tabs=$(wait_settled_look "$WINDOW" "" "$row") || fail "the card page did not settle"
    click_on "page tab" "Signature Certificate"
    wait_settled_look "$WINDOW" "$tabs" "$row" >/dev/null || fail "the signature tab did not show"
}

# The strip of the main window below its pages, which the status bar fills, as window_look
# takes a part of a window (WxH+X+Y). The toolkit draws the bar's text itself: tests read its
# words through the accessibility bus and compare the strip's look as well.
status_bar() {
    local y height width window_height
    read -r _ y _ height < <("$ATSPI_EXTENTS" --window "$PROGRAM" "page tab list" "") || return 1
    read -r width window_height < <(xdotool getwindowgeometry "$WINDOW" |
        sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p') || return 1
    echo "${width}x$((window_height - y - height))+0+$((y + height))"
}

# Opens the Settings menu from the keyboard and closes it again; false when it does not open
# (a modal box holds the window).
menu_opens() {
    press "$WINDOW" F10
    if ! wait_popup_menu "$APP" >/dev/null; then
        return 1
    fi
    xdotool key --clearmodifiers Escape
    wait_until menu_closed
}

menu_closed() {
    ! wait_popup_menu_now
}

wait_popup_menu_now() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$APP" 2>/dev/null || true); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_POPUP_MENU' && return 0
    done
    return 1
}

# The captions and texts of the boxes the program shows, as the accessibility bus has them.
boxes_shown() {
    "$ATSPI_TREE" "$PROGRAM" | sed 's/^ *//' | sed -n '/^\(alert\|dialog\) /,$p' |
        grep -E '^(alert|dialog|label) ' | paste -sd'|' || true
}

close_boxes() {
    local caption box
    for caption in Warning Error Information; do
        for box in $(xdotool search --all --onlyvisible --pid "$APP" --name "^$caption$" 2>/dev/null || true); do
            press "$box" Return
        done
    done
}

quit() {
    exit_from_menu "$WINDOW"
    wait_exit "$APP" || fail "Settings > Exit did not end the program"
}

# True once the process shows no box with this window id.
box_gone() { # window id
    ! xdotool search --all --onlyvisible --pid "$APP" --name '^(Warning|Error)$' 2>/dev/null |
        grep -qxF "$1"
}

# Waits for Kelvane's next Warning or Error box, prints "<caption>: <text>" and presses its
# OK. Runs in a command substitution, so it says what went wrong on standard error and
# fails, for the caller to count.
answer_next_box() {
    local box caption text
    if ! box=$(wait_window "$APP" "^(Warning|Error)$"); then
        echo "no box; the program shows: $(boxes_shown); its log ends with: $(
            log_messages "$home" | tail -n 3 | paste -sd'|')" >&2
        return 1
    fi
    caption=$(xdotool getwindowname "$box")
    # A text of several lines (a sentence under the first) comes as one, its lines joined
    # by a space, so that a case's list of boxes keeps one box a line.
    text=$(tree_showing "alert [$caption]" | awk -v alert="alert [$caption]" '
        $0 == alert { inside = 1; next }
        inside && /^label \[/ {
            text = substr($0, 8)
            while (text !~ /\]$/ && (getline line) > 0) text = text " " line
            print substr(text, 1, length(text) - 1)
            exit
        }')
    echo "a box says: $caption: $text" >&2
    press "$box" Return
    # Gone before the next box is looked for, which would otherwise find this one again.
    if ! wait_until box_gone "$box"; then
        echo "the box [$text] stayed" >&2
        return 1
    fi
    echo "$caption: $text"
}

# Opens Change PINn with a click on the page's button and types the current PIN and the new
# one twice; Return presses OK, the default button.
change_pin() { # n current new
    click_on "push button" "Change PIN$1" || return 1
    local dialog
    dialog=$(wait_window "$APP" "^Change PIN$1$") || { fail "Change PIN$1 did not open"; return 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$2"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$3"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "$3"
    xdotool key --clearmodifiers Return
}
