#pragma once

// Log records as the toolkit itself writes them (its log component "wx"), for tests of what
// the activity log lets through.

#include <wx/string.h>

void LogAsToolkitWarning(const wxString& message);
void LogAsToolkitError(const wxString& message);
