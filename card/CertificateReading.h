#pragma once

#include <vector>

#include <p11-kit/pkcs11.h>

class CardReadingReport;

// Reads the values of a card session's certificate objects and hands each holder certificate
// (authentication, signature, ciphering) to the report, with its log lines. Issuers'
// certificates and certificates for none of the three uses are passed over; one that cannot
// be read or decoded is reported and the others are still read. True when at least one holder
// certificate was handed over.
bool ReadHolderCertificates(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                            const std::vector<CK_OBJECT_HANDLE>& certificateHandles,
                            CardReadingReport& report);
