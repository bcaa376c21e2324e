#pragma once

class wxString;
class wxWindow;

// Asks screen readers to say the words now, wherever the holder's focus is, as the source's
// news. A screen reader speaks a change of an object's name only for the object it is on;
// this is the way to tell of a change elsewhere, such as the status bar's. The words are
// passed on politely: after what is being said, not in its place.
void AnnounceToAssistiveTechnologies(wxWindow& source, const wxString& words);
