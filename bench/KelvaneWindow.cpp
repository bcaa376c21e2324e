/*
 * Drives the main window through real toolkit events and reads the outcome back from its widgets.
 * Pressing the button runs the connect, and ShowsTheCard then checks the notebook page, the status
 * bar and the flag that DialogRefusal sets.
 */
#include "KelvaneWindow.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

namespace {

// Not reset between connects: one refused dialog makes each later ShowsTheCard false.
bool g_dialogRefused = false;

// The first window of the kind below the given one, in the order the windows were made.
template <class Window> Window* FindFirst(wxWindow& parent)
{
    // Depth first: a child's whole subtree is searched before its next sibling.
    for (wxWindow* child : parent.GetChildren()) {
        if (auto* found = dynamic_cast<Window*>(child))
            return found;
        if (auto* found = FindFirst<Window>(*child))
            return found;
    }
    return nullptr;
}

wxNotebook& MainNotebook()
{
    return *FindFirst<wxNotebook>(MainWindow());
}

} // namespace

int DialogRefusal::Enter(wxDialog* dialog)
{
    g_dialogRefused = true;
    std::fprintf(stderr, "Unexpected dialog \"%s\"", dialog->GetTitle().utf8_str().data());
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        std::fprintf(stderr, ": %s", box->GetMessage().utf8_str().data());
    std::fprintf(stderr, "\n");
    // Any value but wxID_NONE makes ShowModal return it at once, without showing the dialog.
    return wxID_CANCEL;
}

void ProcessEvents()
{
    // Repeated because handling one event or idle pass can queue more.
    for (int round = 0; round < 3; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

wxFrame& MainWindow()
{
    return *static_cast<wxFrame*>(wxTheApp->GetTopWindow());
}

void PressConnect()
{
    auto* button = dynamic_cast<wxButton*>(
        wxWindow::FindWindowByLabel(_("Connect to a card reader"), &MainWindow()));
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // Handled synchronously, so the button's handlers have run when this returns.
    button->ProcessWindowEvent(click);
}

void ChooseWelcomePage()
{
    MainNotebook().SetSelection(0);
}

bool ShowsTheCard(const char* reader)
{
    return !g_dialogRefused && MainNotebook().GetSelection() == 1 &&
           MainWindow().GetStatusBar()->GetStatusText(0) ==
               wxString::Format(_("Connected to \"%s\""), reader);
}
