#pragma once

// The steps of a status check in the certificate details, shared by the tests on the
// simulated card, SoftHSM2 and the PC/SC bench: the test CA of tests/ocsp made for a
// responder address, the Check status button pressed and the outcome read, and pictures for
// the eye.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "MainWindowAccess.h"

class MyStatusCheckBusyDlg;
class wxWindow;

// tests/ocsp/make_ocsp_ca.sh with the holder of tests/ocsp/holders.conf in the folder, its
// certificates naming the responder URL (and an issuer address nothing serves). False, with a
// test failure, when it fails.
bool MakeStatusCa(const std::filesystem::path& folder, const std::string& responderUrl);

// The status line's words for a moment, as the pages show times.
std::string StatusMoment(std::time_t moment);

struct CheckedStatus
{
    std::string statusLine;
    bool statusShown = false;
    bool busyShown = false;
};

// Opens the page's details, presses Check status, lets the busy dialog run (with the given
// action inside it) and reads the status line; then closes the details. With a picture name,
// the outcome is pictured (SavePicture).
CheckedStatus CheckStatusOnPage(CertificatePage page,
                                std::function<void(MyStatusCheckBusyDlg&)> whileBusy = {},
                                const std::string& pictureName = "");

// With KELVANE_STATUS_SCREENSHOTS naming a folder, the window as the screen shows it goes
// there as NAME.png, for a person to look at (light and dark, English and Latvian); without
// it, nothing is written.
void SavePicture(wxWindow& window, const std::string& name);
