#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <wx/buffer.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/Announcement.h"

// What a status check of one certificate needs from the window that offers it: the
// certificate's bytes, a way to read the card's CA certificates at the moment the holder asks
// (on the main thread, through the window's connection), and how long each exchange with a
// server may take.
struct StatusCheckOffer
{
    wxMemoryBuffer certificate;
    std::function<std::vector<wxMemoryBuffer>()> readCardCaCertificates;
    std::chrono::milliseconds timeLimit{10000};
};

// The "Check status" button of a dialog that shows one certificate: it goes into the actions
// row given, right after the given button in the Tab order, and a check's outcome into the
// status line given, which it shows. Nothing is read or sent before the holder presses it.
class CertificateStatusCheck
{
public:
    CertificateStatusCheck(wxDialog& dialog, wxSizer& actions, wxWindow& before,
                           wxStaticText& statusLine, StatusCheckOffer offer);
    ~CertificateStatusCheck();

    CertificateStatusCheck(const CertificateStatusCheck&) = delete;
    CertificateStatusCheck& operator=(const CertificateStatusCheck&) = delete;

private:
    void OnCheckClicked(wxCommandEvent& event);

    wxDialog& m_dialog;
    wxStaticText& m_statusLine;
    StatusCheckOffer m_offer;
    wxButton* m_button;
    // The focus is back on the button when the outcome comes: screen readers are told it.
    Announcer m_announcer;
};
