#!/usr/bin/env bash
# Runs a test on the display that ctest handed it. The test command starts several Xvfb
# displays and lists them in KELVANE_TEST_DISPLAYS; ctest gives each test that needs a display
# one of them, by its index, in CTEST_RESOURCE_GROUP_0_DISPLAY ("id:2,slots:1"), and never
# the same one to two tests at once, so tests that press keys and watch the focus run side by
# side. Without that list (a developer's own ctest on their own display) the test keeps
# DISPLAY as it is, and the build's own resource file lets one such test run at a time.
#   tests/on-test-display.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if [ -n "${KELVANE_TEST_DISPLAYS:-}" ] && [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" ]; then
    index=${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}
    index=${index%%,*}
    read -ra displays <<<"$KELVANE_TEST_DISPLAYS"
    if [ -z "${displays[$index]:-}" ]; then
        echo "ctest handed display $index, but only ${#displays[@]} were started" >&2
        exit 1
    fi
    export DISPLAY=${displays[$index]}
fi
exec "$@"
