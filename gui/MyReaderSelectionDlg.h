#pragma once

#include <vector>

#include "gui/ReaderSelectionDlg.h"

// The preferred-reader dialog: "no preferred reader" and the readers attached, the current
// choice selected, and the reader chosen once the user confirms.
class MyReaderSelectionDlg : public ReaderSelectionDlg
{
public:
    MyReaderSelectionDlg(wxWindow* parent, const wxString& currentReader,
                         const std::vector<wxString>& readerNames);

    // The reader chosen, once ShowModal has returned wxID_OK; empty for "no preferred reader".
    const wxString& GetSelectedReader() const { return m_selectedReader; }

private:
    void OnOkClicked(wxCommandEvent& event) override;

    wxString m_selectedReader;
};
