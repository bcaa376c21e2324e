#pragma once

// The documents Kelvane does not show itself (its help pages, its activity log, its version
// history, the issuing authority's web site) go to other programs of the desktop: first the
// desktop's own choice, then a fixed program. Every call returns at once; what it starts runs
// on its own, and a failure to start anything is shown to nobody.

#include <wx/string.h>

class wxConfigBase;

// The folder of the running executable, without a trailing separator: the documents are
// installed beside the program.
wxString ExecutableDirectory();

// The help page in the display language stored in the settings: Latvian for the Latvian
// code, English for any other code and when none is stored.
wxString HelpPagePath(const wxConfigBase& config);

// The version history beside the executable.
wxString VersionHistoryPath();

// A web address or a local page, in a new window of the desktop's default browser, or else in
// firefox.
void OpenInBrowser(const wxString& target);

// A local file, in the desktop's default application for it (through xdg-open), or else in
// gedit.
void OpenWithDefaultApplication(const wxString& path);
