// Names read from a certificate's subject or issuer, as Unicode text.
#pragma once

#include <openssl/x509.h>
#include <wx/string.h>

// Text of the first entry with this OpenSSL name identifier (NID_commonName, ...) in the
// issuer's name (fromIssuer) or the subject's; empty when there is no such entry or it cannot
// be printed.
wxString GetNameEntryText(const X509* certificate, int nid, bool fromIssuer);

struct HolderName
{
    wxString firstName;
    wxString lastName;
};

// The holder's given name and surname. A subject with neither has its common name split at
// the first space instead: first word as first name, the rest as last name.
HolderName GetHolderName(const X509* certificate);
