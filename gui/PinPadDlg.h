#pragma once

// The layout and event wiring that both pinpad dialogs share, kept apart from the code that
// acts (MyChangePinPadDlg, MyUnblockPinPadDlg): the reader's picture with the prompt beside
// it and the tries label below. There are no buttons and no input fields: the holder types
// on the reader. The handler here only lets the event's default processing go on.

#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

class PinPadDlg : public wxDialog
{
protected:
    PinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
              const wxSize& size, long style, const wxString& prompt, const wxString& tries);
    ~PinPadDlg() override;

    wxStaticBitmap* m_bitmapPinPad;
    wxStaticText* m_labelPrompt;
    wxStaticText* m_labelTries;

    // Grows the dialog, never below its minimum, until every label fits with its lines as
    // written, none wrapped. The texts set after construction (the PIN2 wording, the tries,
    // a translation) may be wider or taller than the default size, and GTK would wrap them,
    // or clip them.
    void FitLabels();

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
};
