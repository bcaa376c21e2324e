#!/usr/bin/env bash
# The PC/SC test bench: Debian's pcscd with two vpcd readers and a keypad reader of the
# bench's own (keypad/), this project's test eID card (card/run_card.py) in one of them, and
# OpenSC's PKCS#11 module configured to reach them, all private to one bench folder. Shell
# tests source this file and call the pcsc_* functions; C++ tests run it through std::system:
#
#   stack.sh up DIR           make DIR and start pcscd; prints the client's KEY=value lines
#   stack.sh insert READER [HOLDER]
#                             put the card (of the first holder in holders.conf, or of the
#                             one named) in reader 0 or 1, or 2 (the keypad reader), and wait
#                             until PC/SC sees it
#   stack.sh remove           take the card out and wait until the reader is empty
#   stack.sh remove unnoticed take the card out of the keypad reader, which goes on showing
#                             it until the next `remove`
#   stack.sh state [HOLDER]   print the card's PINs, counters and command count, and
#                             which holder's card is in which reader
#   stack.sh reset            give the card back its personalised PINs and counters
#   stack.sh hold COUNT       let the card answer COUNT more commands, then keep it silent
#   stack.sh held             wait until the card keeps a command back; print that command
#   stack.sh release          let a silent card answer again
#   stack.sh pull COUNT before|after
#                             let the card answer COUNT more commands, then take it out at
#                             the next one, before running it or after (its answer lost)
#   stack.sh kill-pcscd COUNT before|after
#                             the same, but the card kills pcscd there
#   stack.sh pulled           wait until the card was pulled or pcscd killed; print the
#                             command's journal line
#   stack.sh pcscd stop|start stop pcscd; start it again with the same readers and ports,
#                             and the card back where it was
#   stack.sh down             stop every process of the bench; harmless when nothing runs
#   stack.sh guard PID        once process PID ends, however it ends, take the bench down
#                             and remove its folder
#   stack.sh keypad wait      wait until the keypad reader asks for PINs; print what it asks
#   stack.sh keypad type PIN [PIN...]
#                             type each PIN the reader asks for, each ended with OK
#   stack.sh keypad cancel    press Cancel on the keypad
#   stack.sh keypad timeout   type nothing: the reader answers as when its time runs out
#   stack.sh keypad idle      wait until the keypad reader no longer waits for the holder
#   stack.sh keypad journal   print the keypad reader's journal
#
# Every verb but `up` finds the bench in KELVANE_PCSC_DIR, or in a folder given as its last
# argument. The folder's path must not contain spaces: DIR/env is read as plain KEY=value.
#
# pcscd (1.9.9 and 2.3 alike) listens on /run/pcscd/pcscd.comm whatever its environment says,
# so it runs in a mount namespace of its own where a tmpfs covers /run and DIR/run is bound to
# /run/pcscd: its socket shows up as DIR/run/pcscd.comm, which clients are pointed at with
# PCSCLITE_CSOCK_NAME. The system's /run/pcscd and reader configuration stay untouched.

pcsc_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wait.sh
source "$pcsc_here/../../scripts/wait.sh"

# Debian's interpreter: vsmartcard's library and pycryptodomex are Debian packages, which an
# interpreter of a version manager on PATH would not see.
PCSC_PYTHON=${KELVANE_PCSC_PYTHON:-/usr/bin/python3}
PCSC_READER_NAME="Kelvane Bench Reader"
PCSC_KEYPAD_NAME="Kelvane Bench Keypad"
PCSC_HOLDERS="$pcsc_here/holders.conf"

# Runs the card's Python without leaving compiled files in the source tree.
pcsc_python() {
    PYTHONDONTWRITEBYTECODE=1 "$PCSC_PYTHON" "$@"
}

pcsc_module() {
    local module
    for module in /usr/lib/*/opensc-pkcs11.so /usr/lib/opensc-pkcs11.so; do
        [ -e "$module" ] && { echo "$module"; return 0; }
    done
    echo "stack.sh: OpenSC's PKCS#11 module is not installed" >&2
    return 1
}

# The bench folder as an absolute path: the argument if there is one, else
# KELVANE_PCSC_DIR. Only `up` and `reset` make a folder that is not there.
pcsc_dir() { # [dir] [make]
    local dir=${1:-${KELVANE_PCSC_DIR:-}}
    if [ -z "$dir" ]; then
        echo "stack.sh: no bench folder (set KELVANE_PCSC_DIR or give one)" >&2
        return 1
    fi
    [ "${2:-}" != make ] || mkdir -p "$dir"
    if [ ! -d "$dir" ]; then
        echo "stack.sh: no bench folder $dir" >&2
        return 1
    fi
    (cd "$dir" && pwd)
}

# The process ids of the bench's pcscd and card, found by the bench folder in their command
# lines, so that a bench whose pid files were lost can still be stopped. Zombies (which
# only wait for their parent) do not count.
pcsc_bench_pids() { # dir
    local dir=$1 proc args
    for proc in /proc/[0-9]*; do
        { mapfile -d '' args <"$proc/cmdline"; } 2>/dev/null || continue
        [ ${#args[@]} -gt 1 ] || continue
        # pcscd itself; the shell that sets up its namespace (last argument: the folder);
        # the card.
        if [[ ${args[0]##*/} == pcscd && " ${args[*]} " == *" $dir/reader.conf.d "* ]] ||
            [[ ${args[-1]} == "$dir" && " ${args[*]} " == *"exec pcscd --foreground"* ]] ||
            [[ " ${args[*]} " == *"/run_card.py "*" --state $dir/card/"* ]]; then
            pcsc_is_running "${proc#/proc/}" && echo "${proc#/proc/}"
        fi
    done
    return 0
}

pcsc_is_running() { # pid
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# Ends the processes (by id) and waits until each is gone; a process that ignores SIGTERM
# gets SIGKILL.
pcsc_stop_pids() { # pid...
    local pid
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null || true
    for pid in "$@"; do
        if ! pcsc_wait_gone "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            pcsc_wait_gone "$pid" || { echo "stack.sh: process $pid does not end" >&2; return 1; }
        fi
    done
}

pcsc_wait_gone() { # pid
    local _
    for _ in $(seq 100); do
        pcsc_is_running "$1" || return 0
        sleep 0.05
    done
    return 1
}

# Runs a command with the environment of the bench's clients.
pcsc_with_env() { # dir command...
    local dir=$1
    shift
    env PCSCLITE_CSOCK_NAME="$dir/run/pcscd.comm" OPENSC_CONF="$dir/opensc.conf" "$@"
}

# The reader's name as PC/SC shows it: vpcd's two slots are two readers of one device; the
# keypad reader, a device of another name, is numbered on its own.
pcsc_reader_name() { # reader
    case "$1" in
        2) echo "$PCSC_KEYPAD_NAME 00 00" ;;
        *) echo "$PCSC_READER_NAME 00 0$1" ;;
    esac
}

# OpenSC's reader list: prints "Yes" or "No" for the reader (0, 1 or 2), nothing while
# pcscd does not answer.
pcsc_card_present() { # dir reader
    pcsc_with_env "$1" opensc-tool --list-readers 2>/dev/null |
        awk -v name="$(pcsc_reader_name "$2")" 'index($0, name) { print $2 }'
}

# Two free ports in a row for vpcd, which listens on the first for reader 0 and on the next
# for reader 1 (the keypad reader binds a port of the system's choice and tells it). They
# are free when chosen, not held: pcsc_wait_ready makes sure that pcscd is the one that
# listens there. They lie below the system's range for outgoing connections, whose local
# ports would otherwise keep vpcd from binding.
pcsc_free_ports() {
    pcsc_python - <<'PY'
import random
import socket

with open("/proc/sys/net/ipv4/ip_local_port_range") as stream:
    outgoing = int(stream.read().split()[0])
low, high = (10000, outgoing - 2) if outgoing > 12000 else (outgoing + 10000, 65000)
for _ in range(500):
    base = random.randrange(low, high)
    sockets = []
    try:
        for port in (base, base + 1):
            s = socket.socket()
            sockets.append(s)
            s.bind(("0.0.0.0", port))
    except OSError:
        continue
    finally:
        for s in sockets:
            s.close()
    print(base)
    break
else:
    raise SystemExit("no two free ports in a row")
PY
}

# Who listens on the TCP port: "ours" when a socket of the process does, "other" when only
# another program's do, nothing while nobody listens. Sockets are told apart by their
# inodes, which /proc/net/tcp gives each listener and /proc/PID/fd each socket of the
# process.
pcsc_port_owner() { # pid port
    local hex listeners ours
    hex=$(printf '%04X' "$2")
    listeners=$(awk -v port=":$hex" '$2 ~ port"$" && $4 == "0A" { print $10 }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null)
    [ -n "$listeners" ] || return 0
    ours=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null |
        sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
    if [ -n "$ours" ] && grep -qxF -f <(echo "$ours") <<<"$listeners"; then
        echo ours
    else
        echo other
    fi
}

pcsc_write_config() { # dir base_port
    local dir=$1 port=$2 reader_dir="$1/reader.conf.d"
    mkdir -p "$reader_dir"
    # Both readers in one file, in the order clients must see them: pcscd takes the files of
    # its configuration folder in the order the file system lists them, which on a tmpfs is
    # the newest first, and the keypad reader would then come first and move the other
    # readers' slots. A bench folder of an earlier layout may still hold other files.
    rm -f "$reader_dir"/*
    # LIBPATH is seen from pcscd's namespace, where the drivers are copied into /run because
    # the system's driver folder is hidden (see pcsc_start_pcscd). The keypad reader listens
    # on a port the system picks (0) and writes it to DIR/keypad/port, where its gate, input
    # and journal are too (see keypad/holder.h).
    cat >"$reader_dir/readers" <<EOF
FRIENDLYNAME "$PCSC_READER_NAME"
DEVICENAME   /dev/null:$port
LIBPATH      /run/kelvane-pcsc/libifdvpcd.so
CHANNELID    $port

FRIENDLYNAME "$PCSC_KEYPAD_NAME"
DEVICENAME   127.0.0.1:0:$dir/keypad
LIBPATH      /run/kelvane-pcsc/libifdkeypad.so
EOF
    local debug=${KELVANE_PCSC_OPENSC_DEBUG:-0} debug_file=""
    [ "$debug" = 0 ] || debug_file="debug_file = $dir/opensc.log;"
    cat >"$dir/opensc.conf" <<EOF
app default {
    debug = $debug;
    $debug_file
    # Only the driver of the test card: the probes of other drivers would send the card
    # commands of their own and change the count of commands of every operation.
    card_drivers = myeid;
    framework pkcs15 {
        use_file_caching = no;
        enable_builtin_emulation = no;
    }
    pkcs11 {
        # C_Login(CKU_SO) with the PUK, then C_InitPIN, unblocks a PIN.
        user_pin_unblock_style = init_pin_in_so_session;
    }
}
EOF
}

# The keypad reader's driver, built into the bench folder with the system's compiler when
# it is missing or older than its sources, so the bench runs by hand without the project's
# build. The project's build compiles the same sources with the same warnings.
pcsc_keypad_driver() { # dir
    local dir=$1 driver="$1/keypad/libifdkeypad.so" source stale=0 cflags
    [ -e "$driver" ] || stale=1
    for source in "$pcsc_here"/keypad/*.c "$pcsc_here"/keypad/*.h; do
        [ "$source" -nt "$driver" ] && stale=1
    done
    if [ $stale = 1 ]; then
        mkdir -p "$dir/keypad"
        cflags=$(pkg-config --cflags libpcsclite 2>/dev/null || echo -I/usr/include/PCSC)
        # shellcheck disable=SC2086  # one flag per word
        cc -std=c11 -O2 -Wall -Wextra -Werror -fPIC -shared $cflags -o "$driver.new" \
            "$pcsc_here"/keypad/*.c || { echo "stack.sh: the keypad driver does not build" >&2; return 1; }
        mv "$driver.new" "$driver"
    fi
    echo "$driver"
}

# Starts pcscd in its own mount namespace: a tmpfs over /run holds the namespace's
# /run/pcscd (bound to DIR/run) and copies of the readers' drivers, and an empty tmpfs over
# the system's driver folder keeps pcscd from taking USB readers of the machine.
pcsc_start_pcscd() { # dir keypad_driver
    local dir=$1 driver namespace=(unshare --mount --propagation private) help polkit=""
    driver=$(readlink -f /usr/lib/pcsc/drivers/serial/libifdvpcd.so)
    # A pcscd built with polkit (pcsc-lite 2, Debian 13) asks the system's polkit daemon
    # whether each client may use the readers, and refuses every client when none answers,
    # as on a bench without one; the bench's readers are its own, so it lets every client
    # in. A pcscd without polkit (Debian 12's 1.9.9) does not know the option. (The help is
    # kept in a variable: `grep -q` in a pipe could end pcscd early, which pipefail would
    # take for a failure.)
    help=$(pcscd --help 2>&1) || true
    [[ $help != *--disable-polkit* ]] || polkit=--disable-polkit
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
    mkdir -p "$dir/run"
    # The shell's last argument is the bench folder, by which pcsc_bench_pids knows it.
    # shellcheck disable=SC2016  # expanded by the inner shell
    setsid "${namespace[@]}" -- /bin/sh -c '
        set -e
        mount -t tmpfs -o mode=0755 kelvane-pcsc /run
        mkdir -p /run/pcscd /run/kelvane-pcsc
        cp "$1" /run/kelvane-pcsc/libifdvpcd.so
        cp "$2" /run/kelvane-pcsc/libifdkeypad.so
        mount -t tmpfs -o mode=0755,ro kelvane-pcsc-drivers /usr/lib/pcsc/drivers
        mount --bind "$4/run" /run/pcscd
        exec pcscd --foreground --config "$4/reader.conf.d" $3
    ' sh "$driver" "$2" "$polkit" "$dir" </dev/null >"$dir/pcscd.log" 2>&1 &
    echo $! >"$dir/pcscd.pid"
}

# What OpenSC does with the card differs between its versions in a few answers
# (tests/pcsc/README.md), so its clients are told which one they load. opensc-tool opens a
# PC/SC context even for --info: the bench's own.
pcsc_opensc_version() { # dir
    local version
    version=$(pcsc_with_env "$1" opensc-tool --info 2>/dev/null |
        sed -n '1s/^OpenSC \([0-9][0-9.]*\).*/\1/p')
    if [ -z "$version" ]; then
        echo "stack.sh: opensc-tool --info names no OpenSC version" >&2
        return 1
    fi
    echo "$version"
}

pcsc_env_lines() { # dir
    local module version
    module=$(pcsc_module) || return 1
    version=$(pcsc_opensc_version "$1") || return 1
    cat <<EOF
KELVANE_PCSC_DIR=$1
PCSCLITE_CSOCK_NAME=$1/run/pcscd.comm
OPENSC_CONF=$1/opensc.conf
KELVANE_PCSC_MODULE=$module
KELVANE_PCSC_OPENSC_VERSION=$version
EOF
}

pcsc_up() ( # dir
    set -euo pipefail
    local dir port keypad_driver _
    dir=$(pcsc_dir "${1:-}" make)
    case "$dir" in *[[:space:]=]*)
        echo "stack.sh: the bench folder's path has a space or '=': $dir" >&2
        return 1 ;;
    esac
    # A Unix socket's path has room for 107 bytes.
    if [ ${#dir} -gt 90 ]; then
        echo "stack.sh: the bench folder's path is too long for pcscd's socket: $dir" >&2
        return 1
    fi
    pcsc_down "$dir" >/dev/null
    # A pcscd that was killed leaves its socket and pid file, which would keep the next one
    # from starting.
    rm -f "$dir/run/pcscd.comm" "$dir/run/pcscd.pid"
    mkdir -p "$dir/card" "$dir/keypad"
    keypad_driver=$(pcsc_keypad_driver "$dir")
    # A new bench starts a new journal; a gate or keys left by a pcscd that was killed
    # belong to no wait.
    : >"$dir/keypad/journal.log"
    rm -f "$dir/keypad/waiting" "$dir/keypad/input" "$dir/keypad/taken" \
        "$dir/keypad/unnoticed" "$dir/keypad/port"
    bash "$pcsc_here/make_certs.sh" "$dir"
    [ -e "$dir/card/state" ] || pcsc_reset "$dir"
    # Two benches (or a system's vpcd) must not share ports; a port another program took
    # between the choice and pcscd's start makes another attempt.
    for _ in 1 2 3; do
        port=$(pcsc_free_ports)
        echo "$port" >"$dir/port"
        pcsc_write_config "$dir" "$port"
        pcsc_start_pcscd "$dir" "$keypad_driver"
        if pcsc_wait_ready "$dir" "$port"; then
            pcsc_env_lines "$dir" | tee "$dir/env"
            return 0
        fi
        # shellcheck disable=SC2046  # one id per word
        pcsc_stop_pids $(pcsc_bench_pids "$dir")
        rm -f "$dir/keypad/port"
    done
    echo "stack.sh: pcscd did not start; its log:" >&2
    cat "$dir/pcscd.log" >&2
    return 1
)

# Waits until pcscd answers with all three readers and listens itself on each reader's port:
# a port that only another program listens on would take the card to that program. Gives up
# at once when pcscd ends or another program has one of the ports.
pcsc_wait_ready() { # dir port
    local pid keypad_port port owner ready _
    pid=$(cat "$1/pcscd.pid")
    for _ in $(seq 200); do
        pcsc_is_running "$pid" || return 1
        keypad_port=$(cat "$1/keypad/port" 2>/dev/null || true)
        ready=1
        [ -n "$keypad_port" ] || ready=0
        for port in "$2" $(($2 + 1)) $keypad_port; do
            owner=$(pcsc_port_owner "$pid" "$port")
            if [ "$owner" = other ]; then
                echo "stack.sh: another program listens on port $port" >&2
                return 1
            fi
            [ "$owner" = ours ] || ready=0
        done
        if [ $ready = 1 ] && [ -S "$1/run/pcscd.comm" ] &&
            [ "$(pcsc_card_present "$1" 1)" != "" ] && [ "$(pcsc_card_present "$1" 2)" != "" ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The port the card connects to in the reader.
pcsc_reader_port() { # dir reader
    case "$2" in
        2) cat "$1/keypad/port" ;;
        *) echo $(($(cat "$1/port") + $2)) ;;
    esac
}

# The holders of holders.conf, one name a line, the first one's card the default.
pcsc_holders() {
    awk '!/^#/ && NF { print $1 }' "$PCSC_HOLDERS"
}

# (The names are kept in a string: `grep -q` or `head` in a pipe could end the listing
# early, which pipefail would take for a failure.)
pcsc_is_holder() { # name
    [ -n "$1" ] && [[ $'\n'"$(pcsc_holders)"$'\n' == *$'\n'"$1"$'\n'* ]]
}

pcsc_first_holder() {
    awk '!/^#/ && NF { print $1; exit }' "$PCSC_HOLDERS"
}

# The token serial number (hex) of the holder's card.
pcsc_holder_serial() { # name
    awk -v name="$1" '!/^#/ && $1 == name { print $5 }' "$PCSC_HOLDERS"
}

# Where a holder's card keeps its PINs and counters, and its certificates (make_certs.sh):
# the first holder's where a bench of one card kept them.
pcsc_holder_state() { # dir name
    if [ "$2" = "$(pcsc_first_holder)" ]; then echo "$1/card/state"; else echo "$1/card/state-$2"; fi
}

pcsc_holder_certs() { # dir name
    if [ "$2" = "$(pcsc_first_holder)" ]; then echo "$1/"; else echo "$1/holders/$2/"; fi
}

# The id of the bench's pcscd while it runs: its pid file names the process that became
# pcscd, trusted only while it is one of the bench's.
pcsc_pcscd_pid() { # dir
    local pid running
    pid=$(cat "$1/pcscd.pid" 2>/dev/null) || return 1
    running=" $(pcsc_bench_pids "$1" | tr '\n' ' ')"
    [[ $running == *" $pid "* ]] && echo "$pid"
}

# Whether the card left its reader by a pull (card/card_state.py's Pull), which its files
# do not show otherwise: the card's process ends by itself.
pcsc_card_pulled() { # dir
    [[ $(cat "$1/card/pulled" 2>/dev/null) == *" pulled "* ]]
}

# The reader the card is in: where its process runs; while pcscd is stopped, where it was
# and comes back at `pcscd start` (a pulled card does not); -1 when it is out.
pcsc_card_reader() { # dir
    if [ -e "$1/card/pid" ] && pcsc_is_running "$(cat "$1/card/pid")"; then
        cat "$1/card/reader"
    elif [ -e "$1/card/reader" ] && ! pcsc_pcscd_pid "$1" >/dev/null && ! pcsc_card_pulled "$1"; then
        cat "$1/card/reader"
    else
        echo -1
    fi
}

# Starts the holder's card in the reader and waits until PC/SC shows it there.
pcsc_start_card() { # dir reader holder
    local dir=$1 reader=$2 holder=$3 port pid _
    port=$(pcsc_reader_port "$dir" "$reader")
    setsid env PYTHONDONTWRITEBYTECODE=1 "$PCSC_PYTHON" "$pcsc_here/card/run_card.py" --port "$port" \
        --state "$(pcsc_holder_state "$dir" "$holder")" --journal "$dir/card" \
        --certs "$(pcsc_holder_certs "$dir" "$holder")" --serial "$(pcsc_holder_serial "$holder")" \
        </dev/null >>"$dir/card/card.log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/card/pid"
    echo "$reader" >"$dir/card/reader"
    echo "$holder" >"$dir/card/holder"
    # Like wait_until, but a card that ends (no vpcd on its port, a broken install) is
    # reported at once.
    for _ in $(seq 200); do
        pcsc_is_running "$pid" || break
        [ "$(pcsc_card_present "$dir" "$reader")" != Yes ] || return 0
        sleep 0.1
    done
    echo "stack.sh: the card did not show in reader $reader; its log:" >&2
    tail -n 20 "$dir/card/card.log" >&2
    pcsc_remove "$dir"
    return 1
}

pcsc_insert() ( # reader [holder] [dir]
    set -euo pipefail
    local reader=${1:-} holder dir
    case "$reader" in 0 | 1 | 2) ;; *)
        echo "stack.sh: insert takes reader 0, 1 or 2" >&2
        return 1 ;;
    esac
    shift
    holder=$(pcsc_first_holder)
    if [ $# -gt 1 ] || pcsc_is_holder "${1:-}"; then
        holder=$1
        shift
    fi
    pcsc_is_holder "$holder" ||
        { echo "stack.sh: no holder $holder (holders.conf has $(pcsc_holders | tr '\n' ' '))" >&2; return 1; }
    dir=$(pcsc_dir "${1:-}")
    [ -e "$dir/port" ] || { echo "stack.sh: no bench in $dir (run up first)" >&2; return 1; }
    pcsc_pcscd_pid "$dir" >/dev/null || { echo "stack.sh: pcscd is stopped (pcscd start)" >&2; return 1; }
    pcsc_remove "$dir"
    pcsc_start_card "$dir" "$reader" "$holder"
)

# `remove unnoticed` takes the card out of the keypad reader while the reader goes on
# telling pcscd that it is in (keypad/holder.h's `unnoticed`), as a reader that notices a
# card's leaving late: clients meet a card that answers nothing until the next `remove`,
# which lets the reader notice and waits until the reader is empty.
pcsc_remove() ( # [unnoticed] [dir]
    set -euo pipefail
    local dir pid reader running unnoticed=0
    if [ "${1:-}" = unnoticed ]; then
        unnoticed=1
        shift
    fi
    dir=$(pcsc_dir "${1:-}")
    reader=$(cat "$dir/card/reader" 2>/dev/null || echo -1)
    if [ $unnoticed = 1 ]; then
        if [ "$reader" != 2 ] || [ ! -e "$dir/card/pid" ]; then
            echo "stack.sh: only a card in the keypad reader (2) can leave unnoticed" >&2
            return 1
        fi
        : >"$dir/keypad/unnoticed"
    elif [ -e "$dir/keypad/unnoticed" ]; then
        rm -f "$dir/keypad/unnoticed"
        [ "$reader" != -1 ] || reader=2
    fi
    if [ -e "$dir/card/pid" ]; then
        pid=$(cat "$dir/card/pid")
        # The id is only trusted while it still names the card of this bench. (The ids are
        # kept in a variable: `grep -q` in a pipe would end the listing early, and pipefail
        # would take that for a failure.)
        running=" $(pcsc_bench_pids "$dir" | tr '\n' ' ')"
        if [[ $running == *" $pid "* ]]; then
            pcsc_stop_pids "$pid"
        fi
    fi
    # A card put back answers from the start, whatever hold or pull it was taken out in.
    rm -f "$dir/card/pid" "$dir/card/reader" "$dir/card/hold" "$dir/card/held" \
        "$dir/card/pull" "$dir/card/pulled"
    if [ $unnoticed = 0 ] && [ "$reader" != -1 ] && [ -n "$(pcsc_bench_pids "$dir")" ]; then
        wait_until pcsc_reader_empty "$dir" "$reader" ||
            { echo "stack.sh: reader $reader still shows a card" >&2; return 1; }
    fi
)

pcsc_reader_empty() { # dir reader
    [ "$(pcsc_card_present "$1" "$2")" = No ]
}

# The state of the named holder's card, or of the card in a reader, or of the first holder's
# when none is in.
pcsc_state() ( # [holder] [dir]
    set -euo pipefail
    local holder="" dir reader state pcscd=stopped
    if pcsc_is_holder "${1:-}"; then
        holder=$1
        shift
    fi
    dir=$(pcsc_dir "${1:-}")
    reader=$(pcsc_card_reader "$dir")
    if [ -z "$holder" ]; then
        holder=$(pcsc_first_holder)
        [ "$reader" = -1 ] || holder=$(cat "$dir/card/holder")
    elif [ "$holder" != "$(cat "$dir/card/holder" 2>/dev/null)" ]; then
        reader=-1
    fi
    state=$(pcsc_holder_state "$dir" "$holder")
    # A card that never changed its state has none written yet: the personalised one.
    if [ -e "$state" ]; then cat "$state"; else pcsc_python "$pcsc_here/card/card_state.py" show "$state"; fi
    echo "commands=$(cat "$dir/card/commands" 2>/dev/null || echo 0)"
    echo "reader=$reader"
    echo "holder=$holder"
    pcsc_pcscd_pid "$dir" >/dev/null && pcscd=running
    echo "pcscd=$pcscd"
)

# Gives every holder's card its personalised PINs and counters, and starts a new journal.
pcsc_reset() ( # [dir]
    set -euo pipefail
    local dir holder states=()
    dir=$(pcsc_dir "${1:-}" make)
    mkdir -p "$dir/card"
    rm -f "$dir/card/hold" "$dir/card/pull" "$dir/card/pulled"
    for holder in $(pcsc_holders); do
        states+=("$(pcsc_holder_state "$dir" "$holder")")
    done
    pcsc_python "$pcsc_here/card/card_state.py" reset "${states[@]}"
)

# A card that stops answering in the middle of a client's work, so that a test can take it
# out at that very point: the card answers COUNT more commands, then keeps the next one
# back (card/card_state.py's Hold) until `release` or `remove`.
pcsc_hold() ( # count [dir]
    set -euo pipefail
    local count=${1:-} dir commands
    [[ $count =~ ^[0-9]+$ ]] || { echo "stack.sh: hold takes a count of commands" >&2; return 1; }
    dir=$(pcsc_dir "${2:-}")
    mkdir -p "$dir/card"
    commands=$(cat "$dir/card/commands" 2>/dev/null || echo 0)
    rm -f "$dir/card/held"
    echo $((commands + count)) >"$dir/card/hold.new"
    mv "$dir/card/hold.new" "$dir/card/hold"
)

pcsc_held() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_dir "${1:-}")
    [ -e "$dir/card/hold" ] || { echo "stack.sh: the card is not on hold" >&2; return 1; }
    wait_until test -s "$dir/card/held" ||
        { echo "stack.sh: the card was not asked for the command it holds back" >&2; return 1; }
    cat "$dir/card/held"
)

pcsc_release() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_dir "${1:-}")
    rm -f "$dir/card/hold"
)

# The card taken out, or pcscd killed, at a command of the card's choosing
# (card/card_state.py's Pull): the card answers COUNT more commands and at the next one acts
# itself, before running it or after running it and keeping its state, in place of its
# answer. A pull set before `insert` is dropped by it, as a hold is.
pcsc_set_pull() ( # what count way [dir]
    set -euo pipefail
    local what=$1 count=${2:-} way=${3:-} dir commands target=""
    if ! [[ $count =~ ^[0-9]+$ ]] || [[ $way != before && $way != after ]]; then
        echo "stack.sh: $4 takes a count of commands and before or after" >&2
        return 1
    fi
    dir=$(pcsc_dir "${5:-}")
    if [ "$what" = pcscd ]; then
        target=$(pcsc_pcscd_pid "$dir") || { echo "stack.sh: pcscd is not running" >&2; return 1; }
    fi
    mkdir -p "$dir/card"
    commands=$(cat "$dir/card/commands" 2>/dev/null || echo 0)
    rm -f "$dir/card/pulled"
    echo "$((commands + count)) $way $what $target" >"$dir/card/pull.new"
    mv "$dir/card/pull.new" "$dir/card/pull"
)

pcsc_pull() { # count before|after [dir]
    pcsc_set_pull card "${1:-}" "${2:-}" pull "${3:-}"
}

pcsc_kill_pcscd() { # count before|after [dir]
    pcsc_set_pull pcscd "${1:-}" "${2:-}" kill-pcscd "${3:-}"
}

# Waits until the pull happened and took effect: the card's process has ended, and PC/SC
# shows its reader empty, or pcscd has ended. Prints the journal's line of the command.
pcsc_pulled() ( # [dir]
    set -euo pipefail
    local dir reader line
    dir=$(pcsc_dir "${1:-}")
    [ -e "$dir/card/pull" ] || [ -e "$dir/card/pulled" ] ||
        { echo "stack.sh: no pull is set" >&2; return 1; }
    wait_until test -s "$dir/card/pulled" ||
        { echo "stack.sh: the card was not asked for the command it is pulled at" >&2; return 1; }
    line=$(cat "$dir/card/pulled")
    [ ! -e "$dir/card/pid" ] || pcsc_wait_gone "$(cat "$dir/card/pid")" ||
        { echo "stack.sh: the pulled card's process goes on" >&2; return 1; }
    if [[ $line == *" pcscd killed "* ]]; then
        wait_until pcsc_pcscd_stopped "$dir" || { echo "stack.sh: pcscd goes on" >&2; return 1; }
    else
        reader=$(cat "$dir/card/reader" 2>/dev/null || echo -1)
        [ "$reader" = -1 ] || wait_until pcsc_reader_empty "$dir" "$reader" ||
            { echo "stack.sh: reader $reader still shows the pulled card" >&2; return 1; }
    fi
    echo "$line"
)

pcsc_pcscd_stopped() { # dir
    ! pcsc_pcscd_pid "$1" >/dev/null
}

# pcscd stopped and started again under the same bench, as an upgrade or a crash and the
# service manager's restart do: `stop` ends pcscd (the card's connection to its reader goes
# with it, so the card's process ends too) and keeps where the card is; `start` brings
# pcscd up with the same readers and vpcd ports, waits until it lists them as `up` does, and
# puts the same holder's card back in its reader. Clients that connect afterwards see the
# readers at once; the keypad reader listens on a new port of the system's choice.
pcsc_pcscd() { # stop|start [dir]
    case "${1:-}" in
        stop | start) "pcsc_pcscd_$1" "${2:-}" ;;
        *)
            echo "stack.sh: pcscd takes stop or start" >&2
            return 2
            ;;
    esac
}

pcsc_pcscd_stop() ( # [dir]
    set -euo pipefail
    local dir pid
    dir=$(pcsc_dir "${1:-}")
    pid=$(pcsc_pcscd_pid "$dir") || return 0
    # A card whose process ended while pcscd ran (pulled) is out, and stays out at `start`.
    [ "$(pcsc_card_reader "$dir")" != -1 ] || rm -f "$dir/card/pid" "$dir/card/reader"
    pcsc_stop_pids "$pid"
    if [ -e "$dir/card/pid" ] && pcsc_is_running "$(cat "$dir/card/pid")"; then
        pcsc_wait_gone "$(cat "$dir/card/pid")" || pcsc_stop_pids "$(cat "$dir/card/pid")"
    fi
)

pcsc_pcscd_start() ( # [dir]
    set -euo pipefail
    local dir port reader
    dir=$(pcsc_dir "${1:-}")
    [ -e "$dir/port" ] || { echo "stack.sh: no bench in $dir (run up first)" >&2; return 1; }
    pcsc_pcscd_pid "$dir" >/dev/null && { echo "stack.sh: pcscd runs already" >&2; return 1; }
    reader=$(pcsc_card_reader "$dir")
    port=$(cat "$dir/port")
    # What a killed pcscd left: its socket and pid file, the keypad reader's gate and keys.
    rm -f "$dir/run/pcscd.comm" "$dir/run/pcscd.pid" "$dir/keypad/port" "$dir/keypad/waiting" \
        "$dir/keypad/input" "$dir/keypad/taken" "$dir/keypad/unnoticed"
    pcsc_start_pcscd "$dir" "$(pcsc_keypad_driver "$dir")"
    if ! pcsc_wait_ready "$dir" "$port"; then
        echo "stack.sh: pcscd did not start again on ports $port and $((port + 1)); its log:" >&2
        tail -n 20 "$dir/pcscd.log" >&2
        return 1
    fi
    if [ "$reader" != -1 ]; then
        pcsc_start_card "$dir" "$reader" "$(cat "$dir/card/holder")"
    else
        rm -f "$dir/card/pid" "$dir/card/reader"
    fi
)

pcsc_down() ( # [dir]
    set -euo pipefail
    local dir
    dir=${1:-${KELVANE_PCSC_DIR:-}}
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    dir=$(cd "$dir" && pwd)
    # shellcheck disable=SC2046  # one id per word
    pcsc_stop_pids $(pcsc_bench_pids "$dir")
    rm -f "$dir/card/pid" "$dir/card/reader" "$dir/pcscd.pid" "$dir/card/pull" "$dir/card/pulled"
    # The keypad reader lives in pcscd; a gate it left while waiting belongs to no wait now.
    rm -f "$dir/keypad/waiting" "$dir/keypad/input" "$dir/keypad/taken" "$dir/keypad/unnoticed"
)

# A watcher for a bench whose client may die without taking it down (SIGKILL, a test's time
# running out): once the process PID has ended, it takes the bench down and removes its
# folder; once the folder is gone (the client took the bench down itself), it ends. It runs
# in a session of its own and is a child of no process of the client, so what kills the
# client and the processes the client started leaves it be; the verb returns once it
# watches.
pcsc_guard() ( # pid [dir]
    set -euo pipefail
    local pid=${1:-} dir watching
    [[ $pid =~ ^[0-9]+$ ]] || { echo "stack.sh: guard takes the id of the bench's client" >&2; return 1; }
    dir=$(pcsc_dir "${2:-}")
    watching=$( (setsid env PYTHONDONTWRITEBYTECODE=1 "$PCSC_PYTHON" "$pcsc_here/guard.py" \
        "$pid" "$dir" "$pcsc_here/stack.sh" 3>&1 </dev/null >/dev/null 2>&1 &) )
    if [ "$watching" != watching ]; then
        echo "stack.sh: the guard did not start watching process $pid" >&2
        return 1
    fi
)

# The holder at the keypad reader (keypad/holder.h has the files). The reader asks through
# DIR/keypad/waiting; each action waits for that gate, as a holder types only when the
# reader asks, writes DIR/keypad/input whole and returns once the reader has taken it, so
# that a `keypad wait` after it sees the next request and not this one.
pcsc_keypad() { # action [argument...] [dir]
    local action=${1:-}
    shift || true
    case "$action" in
        wait | type | cancel | timeout | idle | journal) "pcsc_keypad_$action" "$@" ;;
        *)
            echo "stack.sh: keypad takes wait, type PIN..., cancel, timeout, idle or journal" >&2
            return 2
            ;;
    esac
}

# The bench folder for the keypad actions: the last argument when it is a folder rather
# than a PIN.
pcsc_keypad_dir() { # [argument...]
    local last=""
    [ $# -eq 0 ] || last=${!#}
    if [ -n "$last" ] && ! [[ $last =~ ^[0-9]+$ ]]; then
        pcsc_dir "$last"
    else
        pcsc_dir ""
    fi
}

pcsc_keypad_asks() { # dir
    test -s "$1/keypad/waiting"
}

pcsc_keypad_wait() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_keypad_dir "$@")
    wait_until pcsc_keypad_asks "$dir" ||
        { echo "stack.sh: the keypad reader did not ask for a PIN" >&2; return 1; }
    cat "$dir/keypad/waiting"
)

pcsc_keypad_idle() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_keypad_dir "$@")
    wait_until test ! -e "$dir/keypad/waiting" ||
        { echo "stack.sh: the keypad reader still waits: $(cat "$dir/keypad/waiting")" >&2; return 1; }
)

pcsc_keypad_journal() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_keypad_dir "$@")
    cat "$dir/keypad/journal.log"
)

pcsc_keypad_type() ( # pin... [dir]
    set -euo pipefail
    local dir pins=() argument asks
    dir=$(pcsc_keypad_dir "$@")
    for argument in "$@"; do
        [[ $argument =~ ^[0-9]+$ ]] && pins+=("$argument")
    done
    [ ${#pins[@]} -gt 0 ] || { echo "stack.sh: keypad type takes the PINs to type" >&2; return 1; }
    pcsc_keypad_wait "$dir" >/dev/null
    # The gate names what the reader asks for after its first word: one entry each.
    read -r -a asks <"$dir/keypad/waiting"
    if [ ${#pins[@]} -ne $((${#asks[@]} - 1)) ]; then
        echo "stack.sh: the keypad reader asks for ${asks[*]:1}, not ${#pins[@]} PIN(s)" >&2
        return 1
    fi
    pcsc_keypad_press "$dir" "type ${pins[*]}"
)

pcsc_keypad_cancel() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_keypad_dir "$@")
    pcsc_keypad_wait "$dir" >/dev/null
    pcsc_keypad_press "$dir" cancel
)

pcsc_keypad_timeout() ( # [dir]
    set -euo pipefail
    local dir
    dir=$(pcsc_keypad_dir "$@")
    pcsc_keypad_wait "$dir" >/dev/null
    pcsc_keypad_press "$dir" timeout
)

# Hands the reader the holder's action and waits until it takes it. The reader takes the
# input away: as an empty `taken` when it counted, deleted when its wait had ended.
pcsc_keypad_press() { # dir action
    local keypad="$1/keypad" gone=0 _
    rm -f "$keypad/taken"
    echo "$2" >"$keypad/input.new"
    mv "$keypad/input.new" "$keypad/input"
    for _ in $(seq 200); do
        [ -e "$keypad/input" ] || break
        # A wait that ended just before the input came never takes it; the gate goes just
        # before the input is taken, so only a gate gone for a while tells.
        if [ -e "$keypad/waiting" ]; then gone=0; else gone=$((gone + 1)); fi
        [ $gone -lt 10 ] || break
        sleep 0.05
    done
    if [ -e "$keypad/input" ]; then
        rm -f "$keypad/input"
        echo "stack.sh: the keypad reader did not take the keys" >&2
        return 1
    fi
    if [ ! -e "$keypad/taken" ]; then
        echo "stack.sh: the keypad reader stopped waiting before it took the keys" >&2
        return 1
    fi
    rm -f "$keypad/taken"
}

# Exports the environment of the bench's clients into the calling shell.
pcsc_export() { # [dir]
    local dir
    dir=$(pcsc_dir "${1:-}") || return 1
    set -a
    # shellcheck source=/dev/null
    source "$dir/env"
    set +a
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    verb=${1:-}
    shift || true
    case "$verb" in
        up | insert | remove | state | reset | down | guard | hold | held | release | keypad | \
            pull | pulled | pcscd) "pcsc_$verb" "$@" ;;
        kill-pcscd) pcsc_kill_pcscd "$@" ;;
        *)
            sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
            exit 2
            ;;
    esac
fi
