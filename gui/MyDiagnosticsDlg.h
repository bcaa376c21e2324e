#pragma once

#include "gui/DiagnosticsDlg.h"

// Shows a diagnostics report, puts it on the clipboard (Copy) and writes it to a text file
// the holder names (Save): the whole report or, when writing fails, nothing at all.
class MyDiagnosticsDlg : public DiagnosticsDlg
{
public:
    MyDiagnosticsDlg(wxWindow* parent, const wxString& report);

    const wxString& Report() const { return m_report; }

protected:
    void OnCopyClicked(wxCommandEvent& event) override;
    void OnSaveClicked(wxCommandEvent& event) override;

private:
    wxString m_report;
};
