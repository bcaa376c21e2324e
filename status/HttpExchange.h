// One plain-HTTP exchange with a server a certificate names: a POST of a DER request or a
// GET, one answer read into memory. The exchange never blocks beyond its deadline or past a
// raised cancel signal (except while the system resolves the host's name), follows no
// redirect, keeps no connection, and reads no more than the caller allows. The answer's body
// must be one DER value (an OCSP response, a certificate), which is all the check asks for.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <openssl/asn1.h>

class CancelSignal;

enum class HttpFailure
{
    None,
    // Not an http:// address this exchange can use (https, no host, a malformed text).
    BadAddress,
    // No connection: the host's name unknown, the port closed, the network unreachable.
    Unreachable,
    TimedOut,
    Cancelled,
    // An answer, but not one to use: a status other than 200, another content type, a
    // broken header, a body longer than allowed or shorter than announced.
    BadAnswer,
};

struct HttpRequest
{
    std::string url;
    // POST with this body when given, a GET otherwise.
    const ASN1_ITEM* bodyType = nullptr;
    const ASN1_VALUE* body = nullptr;
    std::string contentType;
    // The content type the answer must have; empty takes any.
    std::string expectedType;
    std::size_t maxAnswerBytes = 0;
    std::chrono::steady_clock::time_point deadline;
};

struct HttpAnswer
{
    HttpFailure failure = HttpFailure::None;
    // What went wrong, in the words of the system or OpenSSL, for the log.
    std::string detail;
    std::vector<unsigned char> body;
};

HttpAnswer ExchangeOverHttp(const HttpRequest& request, const CancelSignal& cancel);
