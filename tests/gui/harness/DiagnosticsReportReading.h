#pragma once

// What Help > Diagnostics shows, for the tests of the report on each kind of card.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyDiagnosticsDlg.h"

// Opens Help > Diagnostics, reads the report its field shows and closes the dialog.
inline std::string ReportFromHelpMenu()
{
    std::string report;
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(ID_MENU_DIAGNOSTICS),
                  RunModal<MyDiagnosticsDlg>().Then([&](MyDiagnosticsDlg& dialog) {
                      for (wxTextCtrl* field : TextFields(dialog))
                          report = field->GetValue().utf8_string();
                      PressButton(*StandardButton(dialog, wxID_CLOSE));
                  }));
    return report;
}

// The secrets found in the report; none is expected.
inline std::vector<std::string> SecretsIn(const std::string& report,
                                          const std::vector<std::string>& secrets)
{
    std::vector<std::string> found;
    for (const std::string& secret : secrets)
        if (report.find(secret) != std::string::npos)
            found.push_back(secret);
    return found;
}
