# Sourced by the scripts and the end-to-end tests: waiting for a state (a window, a menu, a
# drawing, a log line) rather than for a fixed time, which is either too short on a loaded
# machine or wasted on an idle one. Every wait polls and gives up after about 20 seconds.

# Runs the command until it succeeds.
wait_until() { # command...
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Waits until a visible window of the process has the title (an extended regular
# expression); prints its id. Gives up early when the process ends.
wait_window() { # pid title
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits until the process shows a pop-up menu; prints its id. GTK marks its menus with the
# pop-up-menu window type, which tells them from tooltips and the process's other windows.
wait_popup_menu() { # pid
    local id
    for _ in $(seq 200); do
        for id in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null || true); do
            if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_POPUP_MENU'; then
                echo "$id"
                return 0
            fi
        done
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# What a window shows, as a checksum of its pixels; with a geometry (WxH+X+Y), of that part
# only, e.g. to leave out a text field whose cursor blinks.
window_look() { # window [geometry]
    import -window "$1" ${2:+-crop "$2"} rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Waits until the window's look (or that of a part of it) holds still over two captures and
# differs from the look given, if any: the window has finished drawing what the last action
# changed. Prints the look.
wait_settled_look() { # window [look to leave [geometry]]
    local previous="" current
    for _ in $(seq 200); do
        current=$(window_look "$1" "${3:-}")
        if [ "$current" == "$previous" ] && [ "$current" != "${2:-}" ]; then
            echo "$current"
            return 0
        fi
        previous=$current
        sleep 0.1
    done
    return 1
}
