// Owning pointers for the OpenSSL objects a status check creates, beside those of certificate
// handling (cert/OpenSslPointers.h).
#pragma once

#include <openssl/http.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "cert/OpenSslPointers.h"

using OcspRequestPtr = std::unique_ptr<OCSP_REQUEST, OpenSslDeleter<OCSP_REQUEST_free>>;
using OcspResponsePtr = std::unique_ptr<OCSP_RESPONSE, OpenSslDeleter<OCSP_RESPONSE_free>>;
using OcspBasicResponsePtr = std::unique_ptr<OCSP_BASICRESP, OpenSslDeleter<OCSP_BASICRESP_free>>;
using OcspCertIdPtr = std::unique_ptr<OCSP_CERTID, OpenSslDeleter<OCSP_CERTID_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE_free>>;
using X509StoreContextPtr = std::unique_ptr<X509_STORE_CTX, OpenSslDeleter<X509_STORE_CTX_free>>;
using HttpRequestPtr = std::unique_ptr<OSSL_HTTP_REQ_CTX, OpenSslDeleter<OSSL_HTTP_REQ_CTX_free>>;

// A stack of certificates that owns them: the stack and each certificate go in one step.
inline void FreeCertificateStack(STACK_OF(X509) * stack)
{
    sk_X509_pop_free(stack, X509_free);
}
using CertificateStackPtr = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<FreeCertificateStack>>;
// A stack that lends its certificates: freeing it leaves them to their owners.
struct BorrowedStackDeleter
{
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
};
using BorrowedCertificateStackPtr = std::unique_ptr<STACK_OF(X509), BorrowedStackDeleter>;
