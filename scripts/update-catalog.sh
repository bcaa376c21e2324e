#!/usr/bin/env bash
# Brings the catalog template up to date with the sources and the Latvian catalog in line
# with it: new texts come in untranslated, texts that went stay as obsolete entries at its
# end. Run it after changing a shown text, then translate what is new; the catalog test
# fails until then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/extract-texts.sh"
msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-location --sort-output \
    "$root/data/Languages/lv/kelvane.po" "$root/data/Languages/kelvane.pot"
