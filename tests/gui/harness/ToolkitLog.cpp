// The toolkit's own code logs under the component "wx"; this file does the same, and nothing
// else is compiled with that component.
#define wxLOG_COMPONENT "wx"

#include "ToolkitLog.h"

#include <wx/log.h>

void LogAsToolkitWarning(const wxString& message)
{
    wxLogWarning("%s", message);
}

void LogAsToolkitError(const wxString& message)
{
    wxLogError("%s", message);
}
