#!/usr/bin/env bash
# Stands in for an external program in the tests: records how it was called and does
# nothing else, so that no test starts a real browser, editor or settings tool. It is linked
# under the names of the programs it replaces.
#
# Each call appends one record to the file named by KELVANE_RECORDED_CALLS: the program's
# name, the number of arguments, then each argument, every field ended by a NUL byte, so
# that arguments stay apart exactly (a path with blanks is one argument). Calls may come at
# the same time from programs started without waiting; the lock keeps records whole.
set -euo pipefail
record=${KELVANE_RECORDED_CALLS:?"the stand-in for $(basename "$0") has nowhere to record its call"}
exec 9>>"$record"
flock 9
printf '%s\0' "$(basename "$0")" "$#" "$@" >&9
