#pragma once

#include <wx/string.h>

#include "cert/CertificateRecord.h"

// What reading a card tells the holder on its way, in the order it happens: boxes and the
// certificates to show. The main window shows them; tests record them. Log lines are not
// part of it: the reading writes them to the activity log itself.
class CardReadingReport
{
public:
    virtual ~CardReadingReport() = default;

    // A modal box with the message as given (already in the display language).
    virtual void ReportError(const wxString& message) = 0;
    virtual void ReportWarning(const wxString& message) = 0;
    // A holder's certificate read from the card, for its page.
    virtual void ShowHolderCertificate(const CertificateRecord& record) = 0;
};
