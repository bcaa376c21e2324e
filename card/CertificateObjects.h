#pragma once

#include <vector>

#include <wx/buffer.h>

#include <p11-kit/pkcs11.h>

struct CertificateSearch
{
    // The handles of the session's certificate objects, in the order the token gives them.
    std::vector<CK_OBJECT_HANDLE> handles;
    // CKR_OK when the token said it had no more; otherwise the answer of the call that
    // failed, which leaves what was found before it. An empty list is then no sign that the
    // card holds no certificate.
    CK_RV rv = CKR_OK;

    bool Failed() const { return rv != CKR_OK; }
};

// Searches the session for its certificate objects. A search that does not end stops at
// kMaxCertificateObjects handles, which counts as an ended search.
CertificateSearch FindCertificateObjects(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session);

// Reads an object's value (CKA_VALUE), asking for its length first. The buffer is made with
// room for 1024 bytes, or for the value and 1024 more when the value is longer, and its data
// length is what the token returned. False when the token does not give the value, or names
// a length of more than a megabyte, which no card's certificate has.
bool ReadCertificateValue(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                          CK_OBJECT_HANDLE object, wxMemoryBuffer& value);
