#!/bin/bash
# Which folder may use which. The card layer (card/, cert/, pin/) is built without the GUI
# library and must stay usable without a window, so it includes nothing of gui/ or app/;
# cert/ decodes bytes it is given and calls no module; status/ (the status check, which goes
# to the network) is given bytes too, and neither calls the module nor knows the card or the
# windows; app/ includes of gui/ only what builds the main window; and the windows call no module function: they reach the card through
# CardConnector and the PIN operations, whose keypad call the pinpad worker makes.
#
#   check_layers.sh SOURCE_DIR    prints each breach and fails if there is one
set -u
root=${1:?source folder}
cd "$root" || exit 2
failed=0

breach() {
    echo "$1:" >&2
    echo "$2" | sed 's/^/  /' >&2
    failed=1
}

sources() { find "$@" -name '*.cpp' -o -name '*.h' 2>/dev/null | sort; }

found=$(sources card cert pin status | xargs grep -n '#include "\(gui\|app\)/' 2>/dev/null)
[ -z "$found" ] || breach "the card layer includes a window or the application" "$found"

found=$(sources cert | xargs grep -n '#include "card/' 2>/dev/null |
    grep -v '#include "card/\(ReturnValueNames\|PinKind\)\.h"')
[ -z "$found" ] || breach "cert/ reaches into the card" "$found"

found=$(sources cert | xargs grep -n '\bC_[A-Z][A-Za-z]*(' 2>/dev/null)
[ -z "$found" ] || breach "cert/ calls the module" "$found"

found=$(sources status | xargs grep -n '#include "\(gui\|app\|card\|pin\)/' 2>/dev/null)
[ -z "$found" ] || breach "the status check reaches into the windows, the application or the card" "$found"

found=$(sources status | xargs grep -n '\bC_[A-Z][A-Za-z]*(' 2>/dev/null)
[ -z "$found" ] || breach "the status check calls the module" "$found"

found=$(sources app | grep -v '^app/MyApp\.\(cpp\|h\)$' | xargs grep -ln '#include "gui/' 2>/dev/null)
[ -z "$found" ] || breach "app/ includes windows outside what builds the main window" "$found"

found=$(sources gui | xargs grep -n '\bC_[A-Z][A-Za-z]*(\|Functions()' 2>/dev/null | grep -v '^\S*:[0-9]*:\s*//')
[ -z "$found" ] || breach "a window calls the module" "$found"

exit $failed
