#pragma once

// The external programs Kelvane starts (the desktop's default browser and default-application
// launcher, the browser and editor it falls back to, the desktop settings tool), replaced by
// recording stand-ins for the length of a test (tests/stand-ins/install.sh). Each call is
// recorded, arguments kept apart exactly, and nothing real is started.
//
// On wxGTK 3.2 a URL (or a local page) goes to GIO's default handler for it first, recorded
// as "default-browser", and to "xdg-open" from the PATH only when there is none; a document
// goes to xdg-open directly. Either way the URL or path is one argument.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct ProgramCall
{
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const ProgramCall&) const = default;
};

void PrintTo(const ProgramCall& call, std::ostream* out);

class ExternalPrograms
{
public:
    // Makes a folder of stand-ins under `folder` the first entry of the PATH and records
    // their calls in a file beside it; false (and a test failure) when it cannot.
    bool Install(const std::string& folder);
    // Gives the PATH back as it was.
    void Uninstall();

    // The programs on the PATH that stand-ins replace.
    std::vector<std::string> StandIns() const;
    // Takes one stand-in away, as if the program were not installed; without
    // "default-browser" the desktop has no default browser. Uninstall puts that one back.
    void Remove(const std::string& program) const;

    // The calls recorded so far, in the order they were made.
    std::vector<ProgramCall> Calls() const;
    // Waits until at least `count` calls are recorded (programs are started without waiting,
    // so their records come later), letting the toolkit run meanwhile; fails the test after
    // ten seconds. Returns the calls.
    std::vector<ProgramCall> WaitForCalls(std::size_t count) const;
    // Waits for `count` calls as WaitForCalls does, then for a recorded call of its own made
    // after them, and returns the calls without its own: a program started along with the
    // awaited ones (a fallback started as well as the first choice) has had the time to
    // record its call, so a test can check that there was none.
    std::vector<ProgramCall> WaitForCallsAndNoMore(std::size_t count) const;

private:
    std::string m_standIns;
    std::string m_record;
    std::string m_previousPath;
    bool m_installed = false;
};

// For the whole process, before the toolkit starts: GIO's default handler for web pages and
// HTML files becomes the stand-in "default-browser", set up under `folder`. GLib reads its
// configuration folders once, so this cannot wait for a test; the calls are recorded for
// the test running at the time. False when the stand-ins could not be set up.
bool RouteDesktopDefaultsToStandIns(const std::string& folder);
