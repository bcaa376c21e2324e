#pragma once

#include <wx/string.h>

#include "status/StatusCheckResult.h"

// What the details dialog's status line says after a check, in the display language: the
// outcome ("Good (checked at http://... on ...)", "Revoked on ..., reason ...", "Unknown to the
// issuer", "Could not check: ..."), then where the issuer came from and what its chain says,
// one line each. Times are shown as the certificate pages show theirs.
wxString StatusCheckOutcomeText(const StatusCheckResult& result);
wxString StatusCheckChainText(const ChainFindings& chain);
