#pragma once

// The pointer as GTK meets it: a click delivered the way the X server's button events
// arrive, so that GTK's own handling runs and wx's handlers on the way. A notebook page
// chosen with wxNotebook::SetSelection skips part of what a click does: wx puts back a page
// whose change was refused only once the notebook has handled the event that asked for it.

class wxNotebook;

// Presses and releases the first mouse button in the middle of the page's tab.
void ClickNotebookTab(wxNotebook& notebook, int page);
