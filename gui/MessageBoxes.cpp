#include "gui/MessageBoxes.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// While a box waits for the holder, the busy cursor is ended for good and begun again after,
// as many times as it was begun. wxBusyCursorSuspender would only set the normal cursor
// shape, and GTK keeps showing the busy one over the windows while the busy count stands.
class BusyCursorPause
{
public:
    BusyCursorPause()
    {
        for (; wxIsBusy(); ++m_levels)
            wxEndBusyCursor();
    }
    ~BusyCursorPause()
    {
        for (int level = 0; level < m_levels; ++level)
            wxBeginBusyCursor();
    }
    BusyCursorPause(const BusyCursorPause&) = delete;
    BusyCursorPause& operator=(const BusyCursorPause&) = delete;

private:
    int m_levels = 0;
};

int ShowBox(wxWindow* parent, const wxString& message, const wxString& caption, long style)
{
    BusyCursorPause normalCursor;
    return wxMessageBox(message, caption, style, parent);
}

} // namespace

void ShowErrorBox(wxWindow* parent, const wxString& message)
{
    ShowBox(parent, message, _("Error"), wxOK | wxICON_ERROR);
}

void ShowWarningBox(wxWindow* parent, const wxString& message)
{
    ShowBox(parent, message, _("Warning"), wxOK | wxICON_EXCLAMATION);
}

void ShowInformationBox(wxWindow* parent, const wxString& message)
{
    ShowBox(parent, message, _("Information"), wxOK | wxICON_INFORMATION);
}

bool AskErrorQuestionBox(wxWindow* parent, const wxString& message)
{
    return ShowBox(parent, message, _("Error"), wxYES_NO | wxICON_ERROR) == wxYES;
}
