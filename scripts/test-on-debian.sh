#!/usr/bin/env bash
# Runs the test command on a Debian release this machine is not, in a root of that release
# made with debootstrap under build/debian/<release>/root and kept there for the next run (made
# anew when it is a week old or when the packages it is made with change here, or with
# --fresh-root). The root gets a clone of this checkout's committed HEAD in /src/kelvane:
# changes not committed stay out. It runs in the root, as root, with CI=true:
#   - without COMMAND, scripts/test.sh in a clone made afresh, nothing of an earlier run kept;
#   - with COMMAND, scripts/install-deps.sh and then COMMAND in the clone's folder, the clone
#     brought to HEAD with its build/ folder kept, so that only what changed is built again:
#       scripts/test-on-debian.sh 13 bash -c 'cmake --build build/test -j4 &&
#           ctest --test-dir build/test -R ConvertAsn1Time'
#   scripts/test-on-debian.sh [--fresh-root] [-j N] 12|bookworm|13|trixie|other [COMMAND [ARG...]]
# "other" is Debian 13 on a machine of Debian 12, and Debian 12 on any other.
# -j N makes nproc say N inside the root, so the test command builds and tests N at a time.
# The packages the tests need are installed in the root by scripts/install-deps.sh and stay
# there, so only the first run in a root installs them.
# Needs root (debootstrap, mount, chroot) and the Debian mirror; installs debootstrap if it is
# missing. Everything is mounted in a mount namespace of its own and unmounted however the run
# ends; a root is never removed while anything is mounted inside it. One run at a time per
# release: a second one is refused while the first holds the root.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
self="$checkout/scripts/$(basename "$0")"
arguments=("$@")

usage() {
    sed -n 's/^#   \(scripts\/test-on-debian.sh .*\)/usage: \1/p' "$self" >&2
    exit 2
}

fresh_root=0
jobs=""
while (($#)); do
    case $1 in
    --fresh-root) fresh_root=1 ;;
    -j) (($# >= 2)) || usage; jobs=$2; shift ;;
    -j*) jobs=${1#-j} ;;
    -h | --help) usage ;;
    -*) echo "test-on-debian: unknown option $1" >&2; usage ;;
    *) break ;;
    esac
    shift
done
(($#)) || usage
wanted=$1
if [ "$wanted" = other ]; then
    # The supported release that this machine is not: CI runs the test command on both.
    # shellcheck disable=SC1091 # the machine's own file, read for its release number
    case $(. /etc/os-release && echo "${VERSION_ID:-}") in
    12) wanted=13 ;;
    *) wanted=12 ;;
    esac
fi
case $wanted in
12 | bookworm) release=bookworm ;;
13 | trixie) release=trixie ;;
*) echo "test-on-debian: no Debian release $1 known here (12, bookworm, 13, trixie, other)" >&2; exit 2 ;;
esac
shift
if [ -n "$jobs" ] && ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "test-on-debian: -j takes a number of jobs, not $jobs" >&2
    exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "test-on-debian: debootstrap, mount and chroot need root: sudo $self ..." >&2
    exit 1
fi

# Whatever is mounted from here on is mounted in a namespace of this run only, so that nothing
# reaches the machine's own mounts, and the kernel takes it all down when the run's last
# process ends, even when the run is killed before its own unmounting.
if [ -z "${KELVANE_TEST_ON_DEBIAN_NAMESPACE:-}" ]; then
    KELVANE_TEST_ON_DEBIAN_NAMESPACE=1 exec unshare --mount --propagation private -- \
        "$self" "${arguments[@]}"
fi

mirror=${KELVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# What the root is made with, besides debootstrap's smallest set. The test command installs
# everything else through scripts/install-deps.sh, which a run thereby also checks.
root_packages=(apt-utils ca-certificates)
home="$checkout/build/debian/$release"
root="$home/root"
stamp="$root/.kelvane-root"
clone="$root/src/kelvane"
recipe="debootstrap --variant=minbase --include=$(
    IFS=,
    echo "${root_packages[*]}"
) $release $mirror"

say() { echo "test-on-debian: $*"; }
took() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

mkdir -p "$home"
exec 9>"$home/lock"
if ! flock --nonblock 9; then
    echo "test-on-debian: another run holds the $release root ($home/lock); wait for it to end" >&2
    exit 1
fi

# Every mount at or below the root, deepest first.
mounts_inside_root() {
    findmnt --raw --noheadings --output TARGET | awk -v root="$root" \
        '$0 == root || index($0, root "/") == 1' | sort -r
}

# The processes running in the root, by id: all of them this run's, for it holds the lock.
# shellcheck disable=SC2317  # run by the EXIT trap
processes_in_root() {
    local process
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && echo "${process#/proc/}"
    done
    return 0
}

# Ends what this run left running in the root (the command itself when the run is stopped,
# daemons a test started and did not stop), by process id, and unmounts everything below the
# root once they are gone.
# shellcheck disable=SC2317  # run by the EXIT trap
leave_root() {
    local pid left _
    for pid in $(processes_in_root); do
        say "ending process $pid left in the root: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
        kill -TERM "$pid" 2>/dev/null || true
    done
    for _ in $(seq 50); do
        [ -n "$(processes_in_root)" ] || break
        sleep 0.1
    done
    for pid in $(processes_in_root); do
        say "killing process $pid, which did not end"
        kill -KILL "$pid" 2>/dev/null || true
    done
    while read -r left; do
        [ -n "$left" ] || continue
        umount "$left" 2>/dev/null || umount --lazy "$left" ||
            echo "test-on-debian: could not unmount $left" >&2
    done < <(mounts_inside_root)
    left=$(mounts_inside_root)
    [ -z "$left" ] || echo "test-on-debian: still mounted in the root: $left" >&2
}
trap leave_root EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A folder inside the root is removed only while nothing is mounted at or below the root: with
# the machine's /dev bound into it, rm would otherwise go on into the machine's own devices.
# --one-file-system keeps rm from crossing into anything mounted after all.
remove_inside_root() { # path
    local left
    left=$(mounts_inside_root)
    if [ -n "$left" ]; then
        echo "test-on-debian: not removing $1, these are mounted in the root: $left" >&2
        return 1
    fi
    rm -rf --one-file-system -- "$1"
}

root_is_stale() {
    ((fresh_root)) && return 0
    [ -f "$stamp" ] || return 0
    [ "$(cat "$stamp")" = "$recipe" ] || return 0
    [ -z "$(find "$stamp" -mtime +6)" ] || return 0
    return 1
}

install_debootstrap() {
    command -v debootstrap >/dev/null && return
    say "installing debootstrap"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
}

make_root() {
    local started=$SECONDS
    if [ -e "$root" ]; then
        say "removing the old $release root"
        remove_inside_root "$root"
    fi
    install_debootstrap
    say "making the $release root from $mirror ($recipe)"
    mkdir -p "$root"
    debootstrap --variant=minbase --include="$(
        IFS=,
        echo "${root_packages[*]}"
    )" "$release" "$root" "$mirror" >"$home/debootstrap.log" 2>&1 || {
        echo "test-on-debian: debootstrap failed; the end of $home/debootstrap.log:" >&2
        tail -n 20 "$home/debootstrap.log" >&2
        return 1
    }
    local security=${mirror%/debian}/debian-security
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
EOF
    # Packages install in the root as in a container: their services are not started there.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    echo "$recipe" >"$stamp"
    say "the root took $(took $((SECONDS - started)))"
}

# The committed HEAD of this checkout, in /src/kelvane of the root.
place_clone() {
    local started=$SECONDS
    if (($# == 0)) || [ ! -d "$clone/.git" ]; then
        [ ! -e "$clone" ] || remove_inside_root "$clone"
        mkdir -p "$(dirname "$clone")"
        git clone --quiet "$checkout" "$clone"
    else
        # The same files stay where they are, with their times, so the build redoes only
        # what changed since the last run; anything else but build/ goes.
        git -C "$clone" fetch --quiet "$checkout" HEAD
        git -C "$clone" checkout --quiet --force --detach FETCH_HEAD
        git -C "$clone" clean --quiet -ffdx --exclude=/build/
    fi
    say "clone of $(git -C "$clone" log -1 --format='%h %s' | cut -c1-70) in" \
        "$(took $((SECONDS - started)))"
}

mount_root() {
    # The root is a mount point of its own, so that the tests' own mount namespaces work
    # inside it as they do on a machine.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmp "$root/tmp"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() { # command...
    local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI=true)
    [ -z "$jobs" ] || environment+=(OMP_NUM_THREADS="$jobs")
    # The lock stays with this script; a daemon left behind must not keep it. The command runs
    # in the background, with this script's input, so that a signal to this script alone (kill
    # of its id) reaches the traps at once and leave_root ends the command; and with Ctrl-C
    # taking effect in it as in the foreground, which a background command would ignore.
    chroot "$root" /usr/bin/env -i --default-signal=INT,QUIT "${environment[@]}" \
        /bin/bash -c 'cd /src/kelvane && "$@"' bash "$@" 9>&- <&0 &
    wait $!
}

if root_is_stale; then
    make_root
fi
place_clone "$@"
mount_root
started=$SECONDS
status=0
if (($#)); then
    in_root scripts/install-deps.sh || status=$?
    say "installing packages took $(took $((SECONDS - started)))"
    ((status)) || {
        started=$SECONDS
        in_root "$@" || status=$?
    }
else
    in_root scripts/test.sh || status=$?
fi
say "the command ended with status $status after $(took $((SECONDS - started)))"
exit "$status"
