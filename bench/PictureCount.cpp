#include "PictureCount.h"

#include <cstdio>
#include <vector>

#include "KelvaneWindow.h"
#include "SimulatedCard.h"
#include "app/MyApp.h"
#include "gui/ChangePinPadDlg.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/MyReaderSelectionDlg.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/UnblockPinPadDlg.h"
#include "gui/images/Images.h"

namespace {

// The fifteen pictures and the window icon at its two sizes (the larger is the About emblem's
// double-size rendering). The other double-size renderings are decoded only on a screen that
// asks for them, which the benchmark's display does not.
constexpr int kEmbeddedPictures = 17;

// Every window that shows a picture, built and destroyed; the pinpad dialogs by their
// layout alone, as the full ones start talking to the reader at once.
void BuildEveryDialog(wxWindow* parent)
{
    const std::vector<wxDialog*> dialogs{
        new MyKelvaneAboutDlg(parent),
        new MyReaderSelectionDlg(parent, wxEmptyString, {kDemonstrationReader}),
        new MyChangePinDlg(parent, 3, false),
        new MyUnblockPinDlg(parent, 3, true),
        new ChangePinPadDlg(parent),
        new UnblockPinPadDlg(parent),
    };
    for (wxDialog* dialog : dialogs)
        dialog->Destroy();
    ProcessEvents();
}

} // namespace

bool CountDecodedPictures(MyApp& app)
{
    const int afterStart = DecodedImageCount();
    constexpr int kMoreMainWindows = 3;
    constexpr int kDialogRounds = 2;
    for (int window = 0; window < kMoreMainWindows; ++window) {
        app.CreateMainWindow(wxPoint(40, 30));
        ProcessEvents();
    }
    for (int round = 0; round < kDialogRounds; ++round)
        BuildEveryDialog(&MainWindow());
    // The Latvian banner shows only in Latvian: asked for here like the rest.
    for (const wxBitmap& (*getter)() : {GetWelcomeBannerLatvianBitmap, GetWelcomeBannerBitmap})
        getter();
    const int total = DecodedImageCount();
    const bool once = total == kEmbeddedPictures;
    std::printf("Embedded pictures: %d decoded at start-up, %d in all after %d main windows and "
                "every dialog built %d times, for %d pictures: %s\n\n",
                afterStart, total, kMoreMainWindows + 1, kDialogRounds, kEmbeddedPictures,
                once ? "each decoded once" : "NOT each once");
    return once;
}
