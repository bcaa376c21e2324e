#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

// What the main window needs from the program that created it. The application object hands
// itself over as this when it builds a window, so that nothing in the window reaches back
// for the application object, and a window can be built by whatever implements it.
class MainWindowHost
{
public:
    // Full path of the activity log file, for Help > Logs.
    virtual wxString ActivityLogPath() const = 0;

    // Builds the display language again from the stored setting and replaces the window that
    // asks by a new one at position. The asking window is destroyed only once the toolkit is
    // idle, so its handler may still run to its end.
    virtual void RebuildInStoredLanguage(const wxPoint& position) = 0;

protected:
    ~MainWindowHost() = default;
};
