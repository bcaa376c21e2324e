#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built, as a Debian maintainer would before
# accepting it, and fails on the first thing that would be sent back:
#   - lintian, showing every tag (info, pedantic and experimental ones too): no error, no
#     warning, and no tag that is neither mended nor overridden; every override it applies
#     must come with its reason (packaging/lintian-overrides);
#   - hardening-check on the executable: position independent, stack protector, fortified C
#     library calls, RELRO and immediate binding;
#   - `man kelvane` on the package's manual pages, unpacked, in English and in Latvian: the
#     page is found by name where the package puts it, shows without a formatter warning, and
#     names the module path the package's description gives.
# Changes nothing on the system: the package is unpacked into a temporary folder.
#   scripts/check-package.sh [package]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if (($#)); then
    deb=$1
else
    mapfile -t packages < <(find "$root/build/package" -maxdepth 1 -name 'kelvane_*.deb')
    if ((${#packages[@]} != 1)); then
        echo "check-package: expected one package in build/package, found ${#packages[@]}:" \
            "build it with scripts/package.sh" >&2
        exit 1
    fi
    deb=${packages[0]}
fi

failures=0
fail() {
    echo "check-package: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian. It warns that it runs as root, as CI does, and then checks all the same: the package
# is only read, never installed. That one line is left out; anything else it says on standard
# error is shown.
status=0
lintian -I -E --pedantic --show-overrides --tag-display-limit 0 "$deb" \
    >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
grep -vxF "running with root privileges is not recommended!" "$work/lintian.err" >&2 || true
# 0: nothing to fail on; 2: a tag of the levels lintian fails on by itself, counted below.
if ((status != 0 && status != 2)); then
    fail "lintian did not run (exit status $status)"
fi
# E error, W warning, I info, P pedantic, X experimental: every one of them shown is a tag no
# override covers. O is an overridden tag; the N lines just above it are the override's reason.
left=0
if grep -E '^[EWIPX]: ' "$work/lintian.out" >"$work/tags"; then
    left=$(wc -l <"$work/tags")
    fail "lintian tags neither mended nor overridden:
$(cat "$work/tags")"
fi
previous=""
overridden=0
while IFS= read -r line; do
    if [[ $line == "O: "* ]]; then
        overridden=$((overridden + 1))
        [[ $previous == "N: "* ]] || fail "lintian override without a reason: ${line#O: }"
    fi
    previous=$line
done <"$work/lintian.out"
echo "lintian: $left tags left, $overridden overridden"

# The executable's hardening, as hardening-check reads it from the machine code. Of what it
# judges, three lines are not required, for it cannot see them in this program whatever the
# build did:
#   - stack clash protection is recognised only by the probing loop before a stack allocation
#     whose size is known at run time alone (alloca, a variable-length array); the program makes
#     none, so it says "unknown" (Debian 13's dpkg-buildflags gives -fstack-clash-protection,
#     Debian 12's does not);
#   - control flow integrity is the executable's IBT and SHSTK property, which the linker sets
#     only when every object linked in has it, the C library's start files (Scrt1.o, crti.o,
#     crtn.o) among them. Debian 12's and 13's have not, so the answer is "no" even where
#     dpkg-buildflags gives -fcf-protection, as it is for Debian's own /usr/bin/ls;
#   - branch protection is the BTI and PAC property of ARM64 executables; Debian 13's
#     hardening-check asks for it on amd64 too, where no executable can have it.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/lib/kelvane/kelvane"
hardening=$(hardening-check "$program" 2>&1 || true)
echo "$hardening"
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    grep -qE "^ $feature: yes" <<<"$hardening" || fail "the executable lacks: $feature"
done

# The manual pages, looked up by name in the unpacked package's man folder as `man kelvane`
# looks them up in /usr/share/man: through MANPATH, for man then also looks in the folder of
# the locale's language (-M would not). Without hyphenation or justification, so that the
# texts looked for stay whole.
module=$(dpkg-deb -f "$deb" Description | sed -n 's/.*it opens at \(\/[^ ]*\)\.$/\1/p')
[ -n "$module" ] || fail "the package's description names no module path"
check_manual_page() { # locale, expected NAME line
    local page
    page=$(LC_ALL=$1 MANPATH="$work/root/usr/share/man" MANWIDTH=80 MANPAGER=cat \
        man --warnings --nh --nj kelvane 2>"$work/man.err") ||
        { fail "man kelvane ($1) found no page: $(cat "$work/man.err")"; return; }
    [ ! -s "$work/man.err" ] || fail "man kelvane ($1) warns: $(cat "$work/man.err")"
    grep -qxF "       $2" <<<"$page" || fail "man kelvane ($1) does not begin with: $2"
    # The page writes the home folder as a tilde; these are texts, not paths to expand.
    # shellcheck disable=SC2088
    for text in "$module" "~/.Kelvane" "~/.Kelvane-data/KelvaneLogs.txt" "LANG" "HOME"; do
        grep -qF -- "$text" <<<"$page" || fail "man kelvane ($1) does not name $text"
    done
}
check_manual_page C.UTF-8 "kelvane - certificates and PINs of a national eID card"
check_manual_page lv_LV.UTF-8 "kelvane - valsts eID kartes sertifikāti un PIN"
((failures)) || echo "man kelvane: English and Latvian pages found, without warnings"

if ((failures)); then
    echo "check-package: $failures failed" >&2
    exit 1
fi
echo "check-package: $(basename "$deb") is fit for Debian"
