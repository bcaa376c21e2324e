// Owning pointers for the OpenSSL objects that certificate handling creates.
#pragma once

#include <openssl/bio.h>
#include <openssl/x509.h>

#include <memory>

template <auto Free> struct OpenSslDeleter
{
    template <typename T> void operator()(T* object) const { Free(object); }
};

using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
// BIO_free_all, so that a chain of BIOs (a filter pushed on a sink) goes in one step.
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO_free_all>>;
