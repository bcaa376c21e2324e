#!/usr/bin/env bash
# The Latvian catalog against the program's sources: the committed template holds exactly
# the texts the sources show, the Latvian catalog translates every one of them (none left
# empty or fuzzy), and each translation keeps its text's format placeholders.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

"$root/scripts/extract-texts.sh" "$work/fresh.pot"
if ! diff -u "$root/data/Languages/kelvane.pot" "$work/fresh.pot"; then
    echo "FAIL: data/Languages/kelvane.pot is not what the sources show; run scripts/update-catalog.sh" >&2
    failures=$((failures + 1))
fi

# Every text of the sources has a translation that is neither empty nor fuzzy.
if ! msgcmp "$root/data/Languages/lv/kelvane.po" "$work/fresh.pot"; then
    echo "FAIL: the Latvian catalog leaves texts of the program untranslated" >&2
    failures=$((failures + 1))
fi

# Placeholders: msgfmt compares the directives of each c-format translation with its text's.
if ! msgfmt --check --output-file=/dev/null "$root/data/Languages/lv/kelvane.po"; then
    echo "FAIL: a Latvian translation breaks its text's format" >&2
    failures=$((failures + 1))
fi

# Latvian puts no space before a colon ("Vārds:", not "Vārds :"), whatever the English does.
spaced=$(/usr/bin/python3 - "$root/data/Languages/lv/kelvane.po" <<'PYTHON'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for entry in text.split("\n\n"):
    if entry.lstrip().startswith("#~"):
        continue
    match = re.search(r'^msgstr (".*?)(?=^\S|\Z)', entry, re.M | re.S)
    if not match:
        continue
    translation = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1)))
    if re.search(r"\s:", translation):
        print(translation)
PYTHON
)
if [ -n "$spaced" ]; then
    echo "FAIL: Latvian translations with a space before a colon:" >&2
    echo "$spaced" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "PASS: the Latvian catalog translates every text of the program"
exit "$failures"
