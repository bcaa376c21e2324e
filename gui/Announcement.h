#pragma once

#include <atk/atk.h>

class wxString;
class wxWindow;

// Tells screen readers news of one of the program's windows, wherever the holder's focus is.
// A screen reader says a change of an object's name only for the object it is on; a change
// elsewhere, such as the status bar's, has to be announced.
class Announcer
{
public:
    explicit Announcer(wxWindow& source) : m_source(source) {}
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // Has the words said politely: after what is being said, not in its place.
    void Announce(const wxString& words);

private:
    wxWindow& m_source;
    // Where ATK has no announcement that screen readers hear, the notice the words are shown
    // in; made at the first announcement.
    AtkObject* m_notice = nullptr;
};
