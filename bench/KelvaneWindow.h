#pragma once

// Kelvane's main window driven in process the way a holder drives it, for the benchmarks.

#include <wx/frame.h>
#include <wx/modalhook.h>

// A dialog in a benchmark run means the run went wrong (a card not found, a module refused):
// it is reported on standard error and cancelled, so the run never waits for a hand, and the
// card does not count as shown from then on.
class DialogRefusal : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Lets the toolkit handle what is pending: events, deferred deletions, idle time, drawing.
void ProcessEvents();

wxFrame& MainWindow();
// Pressed as a click does: the button's command event, handled by the window.
void PressConnect();
void ChooseWelcomePage();
// The card's page selected and the reader named in the status bar, with no dialog on the way.
bool ShowsTheCard(const char* reader);
