# Sourced first by the tests that read Kelvane as assistive technologies do, then lib.sh,
# which runs the script again inside a private D-Bus session; start_accessibility_bus starts
# that session's accessibility bus, stopped (with the test's homes removed) at exit.
# ATSPI_TREE prints a running program's accessibility tree; focused, expect_focus and
# move_focus_to follow the keyboard focus through it, and click_on presses what the bus
# shows where it shows it.
ATSPI_TREE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_tree.py"
ATSPI_EXTENTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_extents.py"

accessibility_bus_up() {
    [[ "$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null)" == *" true" ]]
}

# The program and the tools are given the bus's address: otherwise they would take the one
# that the last launcher on the display wrote there, another test's bus on a display that
# tests take turns on. Asked before the launcher has its name, the session bus would start a
# second one.
start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    BUS_LAUNCHER=$!
    trap 'stop_processes "$BUS_LAUNCHER"; remove_homes' EXIT
    wait_until accessibility_bus_up || { fail "the accessibility bus did not start"; finish; }
    AT_SPI_BUS_ADDRESS=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | sed 's/^ *//')
    export AT_SPI_BUS_ADDRESS
}

# The line of the object with the keyboard focus, as atspi_tree.py prints it; with a line,
# once the focus has left that object. PROGRAM is the program's name on the bus. Nothing, if
# no object has the focus; the caller reports it.
focused() { # [line the focus must have left]
    "$ATSPI_TREE" "$PROGRAM" --focused ${1:+--other-than "$1"} | head -n1 || true
}

expect_focus() { # line
    local now
    now=$("$ATSPI_TREE" "$PROGRAM" --focused --until "$1" | head -n1) || true
    expect_eq "$1" "$now" "the focus"
}

# Presses the key (Tab, or shift+Tab) until the focus reaches the line; at most 20 times.
# Each press waits until the focus has moved, so that no press overtakes the last.
move_focus_to() { # line key
    local now
    now=$(focused)
    for _ in $(seq 20); do
        [ "$now" == "$1" ] && return 0
        xdotool key --clearmodifiers "$2"
        now=$(focused "$now")
    done
    fail "$2 never reached [$1]; the focus is on [$now]"
    return 1
}

# Clicks the middle of the showing object of the role and name, where the accessibility bus
# places it on the screen: the holder's pointer on the button or tab they read, wherever the
# toolkit's sizes put it. PROGRAM is the program's name on the bus.
click_on() { # role name
    local x y width height
    read -r x y width height < <("$ATSPI_EXTENTS" "$PROGRAM" "$1" "$2") ||
        { fail "no $1 [$2] is shown to click"; return 1; }
    click_at $((x + width / 2)) $((y + height / 2))
}

# A click at the place on the screen, once the pointer is there. xdotool's --sync waits for
# the pointer to move, which it never does when it is there already: it gives up only after
# 15 seconds, so a second click at the same place does without it.
click_at() { # x y
    local here
    here=$(xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')
    if [ "$here" == "$1 $2" ]; then
        xdotool click 1
    else
        xdotool mousemove --sync "$1" "$2" click 1
    fi
}

# The strip across the whole window that holds the tab of that name, as window_look takes a
# part of the window (WxH+X+Y): a choice of tab shows there, away from the text fields whose
# blinking cursors change the window's look by themselves. The theme marks the chosen tab
# with a bar just outside the tab's box, so the strip reaches a quarter of the tab's height
# beyond it on either side.
tab_row() { # window tab
    local x y width height window_width
    read -r x y width height < <("$ATSPI_EXTENTS" --window "$PROGRAM" "page tab" "$2") ||
        { fail "no page tab [$2] is shown"; return 1; }
    window_width=$(xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')
    echo "${window_width}x$((height + height / 2))+0+$((y - height / 4))"
}
