#pragma once

#include <wx/string.h>

// Removes the single-instance lock file at the path when no process holds it: a Kelvane that
// did not end cleanly leaves its file behind, with its process id in it. The toolkit's
// checker takes such a file for a running Kelvane whenever some other process has come to
// bear that id, and would then refuse every start until the holder deleted the file.
//
// Only a regular file of the user's, which can be read and holds a whole process id, is
// removed. Anything else is left for the checker, which does not let it stop the start.
void RemoveStaleInstanceLock(const wxString& path);
