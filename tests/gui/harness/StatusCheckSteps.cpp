/*
 * Runs a certificate status check through the real dialogs and gathers what they showed.
 * CheckStatusOnPage scripts two modal loops, the busy dialog's inside the details', and both
 * scripts write into one CheckedStatus. The lookups find the details' controls by type and
 * position among its children, and SavePicture captures the screen when a folder is set.
 */
#include "StatusCheckSteps.h"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "RealModalLoop.h"
#include "cert/ValidityTime.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyStatusCheckBusyDlg.h"

using namespace std::chrono_literals;

bool MakeStatusCa(const std::filesystem::path& folder, const std::string& responderUrl)
{
    // The shell sees each argument in single quotes, so none may contain one. Only standard output
    // is dropped; the script's errors still reach the test's output.
    const std::string command =
        std::string("'") + KELVANE_OCSP_CA_SCRIPT + "' '" + folder.string() + "' '" + responderUrl +
        "' 'http://127.0.0.1:9/ca.der' '" + KELVANE_OCSP_HOLDERS + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

std::string StatusMoment(std::time_t moment)
{
    std::tm fields{};
    // UTC, so the process's TZ does not change the text.
    gmtime_r(&moment, &fields);
    return wxString(FormatValidityTime(fields)).utf8_string();
}

namespace {

wxStaticText* StatusLine(wxDialog& dialog)
{
    // The last static text among the children counts as the status line, so a label added after it
    // would be read instead.
    wxStaticText* last = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            last = label;
    return last;
}

wxButton* CheckStatusButton(wxDialog& dialog)
{
    // Takes the first button that is neither Copy nor Close; another button placed before it would
    // be pressed instead.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child);
            button && button->GetId() != wxID_COPY && button->GetId() != wxID_CLOSE)
            return button;
    return nullptr;
}

} // namespace

void SavePicture(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("KELVANE_STATUS_SCREENSHOTS");
    if (folder == nullptr)
        return;
    // GTK draws on its frame clock, a few frames after a window grew or another went from
    // above it; the picture is for the eye and asserts nothing, so a quarter of a second of
    // frames is enough.
    window.Refresh();
    const auto settled = std::chrono::steady_clock::now() + 250ms;
    while (std::chrono::steady_clock::now() < settled) {
        // The sync waits until the X server has handled the requests sent so far; the yield then
        // lets GTK draw. The script's timer may fire in it, but starts no further step while this
        // one runs.
        gdk_display_sync(gdk_display_get_default());
        wxYield();
        wxMilliSleep(10);
    }
    // Screen coordinates, as the crop is cut from the root window: 400 by 300 at 20,30 becomes
    // "400x300+20+30".
    const wxRect area = window.GetScreenRect();
    // ImageMagick's import, as scripts/run.sh takes its pictures: what the X server shows.
    const std::string command = "import -window root -crop " + std::to_string(area.width) + "x" +
                                std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                                std::to_string(area.y) + " '" + folder + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

CheckedStatus CheckStatusOnPage(CertificatePage page,
                                std::function<void(MyStatusCheckBusyDlg&)> whileBusy,
                                const std::string& pictureName)
{
    CheckedStatus checked;
    // No step closes the busy dialog: it has to end by itself, or the watchdog fails the test.
    auto busy = RunModal<MyStatusCheckBusyDlg>().Then([&](MyStatusCheckBusyDlg& dialog) {
        checked.busyShown = dialog.IsShown();
        if (whileBusy)
            whileBusy(dialog);
    });
    wxTEST_DIALOG(MainWindowTestAccess().Click(MainWindowTestAccess().Page(page).buttons[3]),
                  RunModal<MyCertificateDetailsDlg>().Then([&](MyCertificateDetailsDlg& dialog) {
                      // The outcome is read straight after the press, which relies on the busy
                      // dialog's loop having ended by the time the press returns.
                      PressButton(*CheckStatusButton(dialog));
                      checked.statusShown = StatusLine(dialog)->IsShown();
                      checked.statusLine = StatusLine(dialog)->GetLabel().utf8_string();
                      if (!pictureName.empty())
                          SavePicture(dialog, pictureName + "-outcome");
                      PressButton(*StandardButton(dialog, wxID_CLOSE));
                  }),
                  busy);
    return checked;
}
