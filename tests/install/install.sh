#!/usr/bin/env bash
# Kelvane as a card holder installs it, checked from outside:
#   prefix <build dir>          `cmake --install` of that build into a temporary prefix
#   package <package build dir> the Debian package built there, unpacked with dpkg-deb -x
# Both check that exactly the program's files are laid out, validate the desktop entry and the
# metainfo, and start the command on the PATH on a Latvian system: its window is read through
# the accessibility bus (the catalogs were found), its Help button opens the Latvian help page
# beside the real executable, and Connect, with no middleware installed, reports that the
# module could not be loaded.
source "$(dirname "$0")/../e2e/accessibility_bus.sh"
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$KELVANE
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
: "${KELVANE_VERSION:?the version of the project}" "${KELVANE_MODULE_PATH:?the module path of the build}"
APP_ID=org.example.Kelvane

start_accessibility_bus

# Every file and link the install may hold, relative to its prefix: the program folder with
# what the program finds beside it, the command, the desktop integration, and what Debian asks
# of every program (copyright, changelog, manual pages, lintian's overrides).
expected_layout() {
    {
        echo "l bin/kelvane -> ../lib/kelvane/kelvane"
        echo "f lib/kelvane/kelvane"
        echo "f lib/kelvane/CHANGES.txt"
        (cd "$SOURCE/data" && find help -type f) | sed 's|^|f lib/kelvane/|'
        (cd "$SOURCE/data" && find Languages -name '*.po') | sed 's|^|f lib/kelvane/|; s|\.po$|.mo|'
        echo "f share/applications/$APP_ID.desktop"
        for size in 16 22 24 32 48 64 128 256; do
            echo "f share/icons/hicolor/${size}x$size/apps/$APP_ID.png"
            echo "f share/icons/hicolor/${size}x$size@2/apps/$APP_ID.png"
        done
        echo "f share/icons/hicolor/scalable/apps/$APP_ID.svg"
        echo "f share/metainfo/$APP_ID.metainfo.xml"
        echo "f share/doc/kelvane/copyright"
        echo "f share/doc/kelvane/changelog.gz"
        echo "f share/man/man1/kelvane.1.gz"
        echo "f share/man/lv/man1/kelvane.1.gz"
        echo "f share/lintian/overrides/kelvane"
    } | sort
}

installed_layout() { # prefix
    (cd "$1" && find . -type f -printf 'f %P\n' -o -type l -printf 'l %P -> %l\n' | sort)
}

check_layout() { # prefix
    local diff
    diff=$(diff <(expected_layout) <(installed_layout "$1")) || fail "the installed files differ from the layout (< missing, > extra):
$diff"
}

check_desktop_files() { # prefix
    desktop-file-validate "$1/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net --no-color "$1/share/metainfo/$APP_ID.metainfo.xml" ||
        fail "appstreamcli validate"
    local released
    released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$1/share/metainfo/$APP_ID.metainfo.xml")
    expect_eq "$KELVANE_VERSION" "$released" "the metainfo's release"
    local folder pixels
    # An NxN@2 folder holds the icon at twice N, for screens of twice the density.
    for folder in 16x16:16 48x48:48 256x256:256 16x16@2:32 48x48@2:96 256x256@2:512; do
        pixels=${folder#*:}
        folder=${folder%:*}
        expect_eq "$pixels x $pixels" \
            "$(file -b "$1/share/icons/hicolor/$folder/apps/$APP_ID.png" | sed -n 's/^PNG image data, \([0-9]* x [0-9]*\),.*/\1/p')" \
            "the size of the $folder icon"
    done
    grep -q '<svg' "$1/share/icons/hicolor/scalable/apps/$APP_ID.svg" || fail "the scalable icon is no drawing"
}

# Starts the command on a Latvian system in a fresh home; sets APP and WINDOW.
start_latvian() { # command home
    env HOME="$2" LANG=lv_LV.UTF-8 "$1" >/dev/null 2>&1 &
    APP=$!
    WINDOW=$(wait_window "$APP" "Orvanta Kelvane") || { fail "the installed command showed no window"; finish; }
}

check_running() { # prefix
    local command="$1/bin/kelvane" real_dir home tree
    real_dir=$(cd "$1/lib/kelvane" && pwd -P)
    # The tests' day for the certificate pages is a hook of the test programs only
    # (tests/e2e/FixedValidityDay.cpp); the holder's program reads the clock.
    if grep -qF KELVANE_TEST_VALIDITY_DAY "$real_dir/kelvane"; then
        fail "the installed program reads the tests' day for the certificate pages"
    fi

    new_home home
    start_latvian "$command" "$home"
    tree=$("$ATSPI_TREE" kelvane --until "push button [Pieslēgties karšu lasītājam]") ||
        fail "the window shows no Latvian Connect button"
    grep -qxF "menu [Palīdzība]" <(sed 's/^ *//' <<<"$tree") || fail "the window has no Latvian Help menu"
    # Start-up runs the desktop settings tool twice; the help page is opened after those.
    wait_until has_recorded_calls 2 || fail "the desktop settings tool was not started"
    # The Connect button has the focus when the window opens; the Help button is next.
    press "$WINDOW" Tab space
    wait_until has_recorded_calls 3 || fail "the Help button opened nothing"
    expect_eq "default-browser [$real_dir/help/lv/help.htm]" "$(recorded_calls | tail -n +3)" "help page"
    [ -f "$real_dir/help/lv/help.htm" ] || fail "the help page it opened is not there"
    kill "$APP" 2>/dev/null || true
    wait_exit "$APP" || fail "the program did not end"

    # A machine with the real middleware cannot show the program without it; that skip
    # fails where skips do, like every other one.
    if [ -e "$KELVANE_MODULE_PATH" ]; then
        skip_or_fail "the program without a middleware was not checked: a middleware is installed at $KELVANE_MODULE_PATH"
        return
    fi
    new_home home
    start_latvian "$command" "$home"
    press "$WINDOW" space
    local box
    box=$(wait_window "$APP" "^Kļūda$") || fail "Connect without a middleware showed no error box"
    tree=$("$ATSPI_TREE" kelvane --until "alert [Kļūda]" || "$ATSPI_TREE" kelvane)
    grep -qF "[Neizdevās ielādēt PKCS#11 moduli. Lūdzu, pārbaudiet instalāciju." <<<"$tree" ||
        fail "the error box does not say that the module could not be loaded: $tree"
    # The box's second line: the word for error and the system's text.
    grep -qE '^Kļūda [^]]+\]$' <<<"$tree" || fail "the error box does not give the system's error: $tree"
    grep -qE "^Failed to load ${KELVANE_MODULE_PATH//./\\.}\. Error \"[^\"]+\"\$" <<<"$(log_messages "$home")" ||
        fail "the log has no line about the module: $(log_messages "$home")"
    [ -z "$box" ] || press "$box" Return
    kill "$APP" 2>/dev/null || true
    wait_exit "$APP" || fail "the program did not end"
}

case "$CASE" in
prefix)
    new_home prefix
    cmake --install "$BUILD" --prefix "$prefix" >/dev/null || fail "cmake --install"
    check_layout "$prefix"
    check_desktop_files "$prefix"
    check_running "$prefix"
    ;;
package)
    mapfile -t packages < <(find "$BUILD" -maxdepth 1 -name 'kelvane_*.deb')
    if ((${#packages[@]} != 1)); then
        fail "expected one package in $BUILD, found ${#packages[@]}: build it with scripts/package.sh"
        finish
    fi
    deb=${packages[0]}
    expect_eq "kelvane" "$(dpkg-deb -f "$deb" Package)" "the package's name"
    # Built on Debian 12 and on 13 the package links other libraries; its version says which.
    expect_eq "$KELVANE_VERSION~deb$(. /etc/os-release && echo "${VERSION_ID%%.*}")" \
        "$(dpkg-deb -f "$deb" Version)" "the package's version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libwxgtk3.2-1 libssl3 libgtk-3-0 libc6; do
        grep -qE "(^|, )${library}[^,]* \(>= " <<<"$depends" || fail "the package does not depend on $library: $depends"
    done
    # Read whole before matching: grep -q stops reading at the match, and under pipefail the
    # writer's broken pipe would count as a failure.
    description=$(dpkg-deb -f "$deb" Description)
    grep -qF "the card middleware's PKCS#11 module" <<<"$description" ||
        fail "the description does not name the middleware's module: $description"

    new_home root
    dpkg-deb -x "$deb" "$root"
    check_layout "$root/usr"
    # A program for the card holder's system: optimised, stripped, without sanitizers.
    program="$root/usr/lib/kelvane/kelvane"
    [[ "$(file -b "$program")" == *", stripped" ]] || fail "the program is not stripped: $(file -b "$program")"
    headers=$(objdump -p "$program")
    grep -E 'NEEDED +lib(asan|ubsan)' <<<"$headers" && fail "the program is built with sanitizers"
    grep -E 'R(UN)?PATH' <<<"$headers" && fail "the program has a library search path of the build"
    check_desktop_files "$root/usr"
    check_running "$root/usr"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
finish
