// The report a holder hands a help desk: the program, the desktop, the middleware's module,
// its slots and tokens and the certificates they hold. It is built only when asked for, and
// never holds a secret: no PIN or PUK (the report never asks for one), no personal number and
// no serial number of a card.
#pragma once

#include <wx/string.h>

class Pkcs11Module;

// What the program and the desktop tell of themselves; the window gathers it.
struct DiagnosticsSetting
{
    wxString version;
    wxString displayLanguage;
    wxString systemLocale;
    wxString desktopSession;
    wxString modulePath;
};

// The report, as plain text in English (a help desk reads it whatever the holder's language),
// one fact a line. The module is the application's: when it is not loaded yet, a module of the
// report's own is loaded from the setting's path and let go again afterwards, and a Cryptoki
// library the report had to initialise is finalised again, so the card operations find the
// module as they left it. A module that does not load, a C_GetInfo that fails, or no token in
// any slot is said in the report, and the rest is still reported.
wxString BuildDiagnosticsReport(const DiagnosticsSetting& setting, Pkcs11Module& module);
