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
# The texts are compared, not where gettext breaks their lines: each release's xgettext breaks
# a long text at a place of its own (0.21 after "|*.crt;", 0.23 after "|"), so the committed
# template keeps the breaks of whichever release last wrote it. Unbroken, each text is one line
# and a difference names it.
msgcat --no-wrap -o "$work/committed.unwrapped" "$root/data/Languages/kelvane.pot"
msgcat --no-wrap -o "$work/fresh.unwrapped" "$work/fresh.pot"
if ! diff -u --label data/Languages/kelvane.pot --label "the sources" \
    "$work/committed.unwrapped" "$work/fresh.unwrapped"; then
    echo "FAIL: data/Languages/kelvane.pot is not what the sources show; run scripts/update-catalog.sh" >&2
    failures=$((failures + 1))
fi

# Every text of the sources has a translation that is neither empty nor fuzzy, and the catalog
# translates nothing else: a live entry the sources no longer show is one that
# scripts/update-catalog.sh would have made obsolete. msgcmp only warns of those ("this message
# is not used"). The template has no header and the catalog has one, which msgcmp would take
# for such an entry, so the sources' texts are given a header of their own.
{
    printf 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    cat "$work/fresh.pot"
} >"$work/reference.pot"
if ! msgcmp "$root/data/Languages/lv/kelvane.po" "$work/reference.pot" 2>"$work/msgcmp.err"; then
    cat "$work/msgcmp.err" >&2
    echo "FAIL: the Latvian catalog leaves texts of the program untranslated" >&2
    failures=$((failures + 1))
elif [ -s "$work/msgcmp.err" ]; then
    cat "$work/msgcmp.err" >&2
    echo "FAIL: the Latvian catalog translates texts the program no longer shows; run scripts/update-catalog.sh" >&2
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
