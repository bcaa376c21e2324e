// The text of a certificate read whole, as the Details dialog shows it and Copy gives it.
#pragma once

#include "cert/CertificateDetails.h"

#include <wx/string.h>

// One field a line, "Serial number: 1A2B", with the names of the fields and of the known name
// attributes in the display language and the values as the certificate holds them. A field of
// several lines (a name, an extension) has its name on a line of its own and its lines
// indented below. The six extensions holders ask about come by name, "none" where the
// certificate has none; every other extension follows under its own name. What could not be
// read says so, with the bytes in hexadecimal where there are any.
wxString CertificateDetailsText(const CertificateDetails& details);
