#pragma once

// Lets GTK and wx do what they left for later, as the main loop would between two of the
// user's actions: wx moves a focus it was asked to set before a window showed once GTK has
// shown it, and posted events run.
void FinishPendingGtkWork();
