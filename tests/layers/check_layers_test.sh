#!/bin/bash
# The layer check itself: on a copy of the sources, each breach it exists for, put in by hand,
# must fail it with the breach named; the copy as it is must pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_sources() {
    rm -rf "$work/src" && mkdir -p "$work/src"
    cp -r "$root"/{app,card,cert,pin,gui} "$work/src/"
}

failures=0
copy_sources
if ! bash "$here/check_layers.sh" "$work/src" 2>"$work/err"; then
    echo "FAIL: the sources as they are break the layers:" && cat "$work/err"
    failures=1
fi

# file | line put at its end | words the check must print
while IFS='|' read -r file line words; do
    copy_sources
    echo "$line" >>"$work/src/$file"
    if bash "$here/check_layers.sh" "$work/src" 2>"$work/err"; then
        echo "FAIL: $file with '$line' passes"
        failures=1
    elif ! grep -qF "$words" "$work/err" || ! grep -qF "$file" "$work/err"; then
        echo "FAIL: $file with '$line' is not named as '$words':" && cat "$work/err"
        failures=1
    else
        echo "ok: $file with '$line'"
    fi
done <<'CASES'
pin/PinTries.cpp|#include "gui/MessageBoxes.h"|the card layer includes a window or the application
card/SlotChoice.cpp|#include "app/SettingsStore.h"|the card layer includes a window or the application
cert/CertificateExport.cpp|#include "card/Pkcs11Session.h"|cert/ reaches into the card
cert/CertificateExport.cpp|static CK_RV f(CK_FUNCTION_LIST_PTR m) { return m->C_Finalize(nullptr); }|cert/ calls the module
app/Viewers.cpp|#include "gui/MessageBoxes.h"|app/ includes windows outside what builds the main window
gui/MainWindowExport.cpp|static void f(CK_FUNCTION_LIST_PTR m) { m->C_Finalize(nullptr); }|a window calls the module
CASES
exit $failures
