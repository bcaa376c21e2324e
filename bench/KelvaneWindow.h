#pragma once

// Kelvane's main window driven in process the way a holder drives it, for the benchmarks.

#include <wx/frame.h>
#include <wx/modalhook.h>

#include <p11-kit/pkcs11.h>

// The demonstration card's reader, as the status bar names it once connected.
inline constexpr char kDemonstrationReader[] = "Kestrava Duo Reader 00 00";
// The demonstration reader's two slots each report the card leaving and coming back.
inline constexpr int kEventsOfACardPutBack = 4;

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
// The card's page selected and its reader named in the status bar, with no dialog on the way.
bool ShowsTheCard();

// The holder takes the card out of the demonstration reader and puts it back: the next
// connect reads it afresh.
void PutCardBack();
// The simulated middleware's function list, reached as the program reaches it.
CK_FUNCTION_LIST_PTR SimulatedModule();
