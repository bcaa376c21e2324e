#include "app/Viewers.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/LanguageCodes.h"

namespace {

// Starts a fallback viewer without waiting and without a shell. The target travels as one
// element of the argument vector, so a path with blanks, quotes or other characters a
// command line would split or interpret reaches the viewer unchanged. Whether the viewer
// starts is not looked at: there is nothing further to fall back to.
void StartFallbackViewer(const char* program, const wxString& target)
{
    const wxCharBuffer argument = target.fn_str();
    const char* const argv[] = {program, argument.data(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC);
}

} // namespace

wxString ExecutableDirectory()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString HelpPagePath(const wxConfigBase& config)
{
    long languageCode = 0;
    const bool latvian =
        config.Read("Languages/Selected", &languageCode) && languageCode == language::kLatvian;
    return ExecutableDirectory() + (latvian ? "/help/lv/help.htm" : "/help/en/help.htm");
}

wxString VersionHistoryPath()
{
    return ExecutableDirectory() + wxFileName::GetPathSeparator() + "CHANGES.txt";
}

void OpenInBrowser(const wxString& target)
{
    // On failure the toolkit has already logged which URL it could not open.
    if (!wxLaunchDefaultBrowser(target, wxBROWSER_NEW_WINDOW))
        StartFallbackViewer("firefox", target);
}

void OpenWithDefaultApplication(const wxString& path)
{
    if (!wxLaunchDefaultApplication(path))
        StartFallbackViewer("gedit", path);
}
