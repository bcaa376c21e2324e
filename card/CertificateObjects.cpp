#include "card/CertificateObjects.h"

#include "card/ModuleLoopBounds.h"

namespace {

constexpr std::size_t kCertificateBufferSize = 1024;

// A holder's certificate takes one or two kilobytes, and a card's certificate file cannot grow
// past some tens of kilobytes. A module that names a length far beyond that is not describing
// a certificate; taking it at its word would have the program reserve whatever it names.
constexpr CK_ULONG kMaxCertificateValueLength = 1024 * 1024;

bool IsUsableLength(CK_RV rv, CK_ULONG length)
{
    return rv == CKR_OK && length != 0 && length != CK_UNAVAILABLE_INFORMATION;
}

} // namespace

CertificateSearch FindCertificateObjects(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session)
{
    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    CK_BBOOL onToken = CK_TRUE;
    CK_ATTRIBUTE searchTemplate[] = {
        {CKA_CLASS, &certificateClass, sizeof certificateClass},
        {CKA_TOKEN, &onToken, sizeof onToken},
    };

    CertificateSearch search;
    search.rv = module->C_FindObjectsInit(session, searchTemplate, 2);
    if (search.Failed())
        return search;

    // A module that never ends the search gives no more than the bound; what it gave up to
    // there is read like any other answer.
    while (search.handles.size() < kMaxCertificateObjects) {
        CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
        CK_ULONG count = 0;
        search.rv = module->C_FindObjects(session, &handle, 1, &count);
        if (search.Failed() || count == 0)
            break;
        search.handles.push_back(handle);
    }
    module->C_FindObjectsFinal(session);
    return search;
}

bool ReadCertificateValue(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                          CK_OBJECT_HANDLE object, wxMemoryBuffer& value)
{
    CK_ATTRIBUTE attribute = {CKA_VALUE, nullptr, 0};
    CK_RV rv = module->C_GetAttributeValue(session, object, &attribute, 1);
    if (!IsUsableLength(rv, attribute.ulValueLen))
        return false;

    // The length is the module's word: one near the top of the range must not wrap the
    // capacity round to a small buffer that the module would then overrun, and one no card
    // holds is a value that cannot be read.
    if (attribute.ulValueLen > kMaxCertificateValueLength)
        return false;
    const std::size_t capacity = attribute.ulValueLen > kCertificateBufferSize
                                     ? attribute.ulValueLen + kCertificateBufferSize
                                     : kCertificateBufferSize;
    value = wxMemoryBuffer(capacity);
    attribute.pValue = value.GetWriteBuf(capacity);
    if (attribute.pValue == nullptr)
        return false;
    rv = module->C_GetAttributeValue(session, object, &attribute, 1);
    if (!IsUsableLength(rv, attribute.ulValueLen) || attribute.ulValueLen > capacity) {
        value.UngetWriteBuf(0);
        return false;
    }
    value.UngetWriteBuf(attribute.ulValueLen);
    return true;
}
