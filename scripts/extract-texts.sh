#!/usr/bin/env bash
# Writes every text that the program shows, as found in its sources, to the catalog template
# given (data/Languages/kelvane.pot by default). The texts are looked up where they are used:
# _() and wxGetTranslation, and wxTRANSLATE for texts kept in English and translated later.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/data/Languages/kelvane.pot}")
cd "$root"
mapfile -t sources < <(git ls-files 'app/*.cpp' 'app/*.h' 'card/*.cpp' 'card/*.h' 'cert/*.cpp' \
    'cert/*.h' 'pin/*.cpp' 'pin/*.h' 'gui/*.cpp' 'gui/*.h' | sort)
# Sorted by text, so that moving code around leaves the template as it is. msgcat sorts:
# xgettext's own --sort-output is deprecated from gettext 0.22 on, which says so on every run.
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=wxTRANSLATE \
    --keyword=wxGetTranslation --keyword=wxPLURAL:1,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 \
    --no-location --omit-header \
    -o - "${sources[@]}" | msgcat --sort-output -o "$output" -
