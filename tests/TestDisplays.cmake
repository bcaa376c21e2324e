# Read by ctest when it runs the tests: the displays it hands out to the tests that need one.
# The test command's own displays when scripts/xvfb.sh started them in this shell
# (KELVANE_TEST_RESOURCES names their resource file); otherwise the build's single display,
# which lets such tests run one at a time.
if(DEFINED ENV{KELVANE_TEST_RESOURCES})
    set(CTEST_RESOURCE_SPEC_FILE "$ENV{KELVANE_TEST_RESOURCES}")
endif()
