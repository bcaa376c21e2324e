#include <cstdlib>
#include <string>

#include "card/ModulePath.h"

// The GUI tests' program opens its module through a link that each test points at the
// simulated middleware, a broken library or nothing. Tests that run at the same time, each on
// a display of its own, must not repoint each other's link, so the link sits in a folder named
// after the display the process runs on: two processes on one display never run at once.

#ifndef KELVANE_TEST_MODULE_FOLDER
#error "KELVANE_TEST_MODULE_FOLDER must name the folder that holds the tests' module links"
#endif

namespace {

std::string LinkForThisDisplay()
{
    const char* display = std::getenv("DISPLAY");
    std::string folder = "display-";
    for (const char c : std::string(display ? display : "")) {
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
        folder += plain ? c : '_';
    }
    return std::string(KELVANE_TEST_MODULE_FOLDER) + "/" + folder + "/zmrk-pkcs11.so";
}

char path[4096];

// Fills the path once, before main, like the installed program's fixed one, and before the
// other files' own start-up values: test tables that name the path are built from it then.
struct PathFromDisplay
{
    PathFromDisplay()
    {
        const std::string link = LinkForThisDisplay();
        link.copy(path, sizeof path - 1);
    }
};
__attribute__((init_priority(101))) const PathFromDisplay fillPath;

} // namespace

// The address is fixed at compile time, so no file sees the pointer unset; its text is filled
// before any other file's start-up code runs.
const char* const kPkcs11ModulePath = path;
