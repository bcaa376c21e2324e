/*
 * Carries out one HTTP request over a non-blocking OpenSSL connect BIO and returns either the body
 * or a failure kind with a text. The address is parsed, a proxy may take the server's place as the
 * connection's peer, and two loops then drive the connect and the exchange. When OpenSSL would
 * block, both loops hand the socket to WaitForSocket, which is where the deadline and the cancel
 * signal take effect. Error texts come from OpenSSL's per-thread queue, so it is cleared before
 * the first step.
 */
#include "status/HttpExchange.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/http.h>

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "status/CancelSignal.h"
#include "status/StatusPointers.h"

namespace {

// Room for the status line and one header line at a time; a longer line fails the answer.
constexpr int kHeaderLineBytes = 8192;
// Without a cancel descriptor a wait polls the flag this often.
constexpr int kCancelPollMilliseconds = 50;

struct OpenSslText
{
    void operator()(char* text) const { OPENSSL_free(text); }
};
using OpenSslTextPtr = std::unique_ptr<char, OpenSslText>;

struct ParsedUrl
{
    bool parsed = false;
    bool tls = false;
    OpenSslTextPtr host, port, path;
};

ParsedUrl ParseUrl(const std::string& url)
{
    ParsedUrl result;
    char *host = nullptr, *port = nullptr, *path = nullptr;
    int tls = 0;
    result.parsed = OSSL_HTTP_parse_url(url.c_str(), &tls, nullptr, &host, &port, nullptr, &path,
                                        nullptr, nullptr) == 1;
    result.tls = tls != 0;
    result.host.reset(host);
    result.port.reset(port);
    result.path.reset(path);
    return result;
}

// The newest OpenSSL error as one line, and the queue emptied for the next step.
std::string TakeOpenSslError(const char* fallback)
{
    const unsigned long code = ERR_peek_last_error();
    std::string text = fallback;
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer;
    }
    ERR_clear_error();
    return text;
}

// The connect BIO wants a numeric IPv6 address in brackets, the way a URL writes it.
std::string BracketedHost(const char* host)
{
    // "::1" becomes "[::1]", while "[::1]" and a name without a colon stay as they are. front() is
    // reached only after a colon was found, so the text is not empty there.
    std::string text = host;
    if (text.find(':') != std::string::npos && text.front() != '[')
        text = "[" + text + "]";
    return text;
}

enum class WaitResult
{
    Ready,
    TimedOut,
    Cancelled,
};

// Each pass looks at the flag and works out the remaining time afresh, so a poll that ends early,
// by its own timeout or by a signal handler (EINTR), goes round again without extending the
// deadline.
WaitResult WaitForSocket(int socket, short events, const CancelSignal& cancel,
                         std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (cancel.IsRaised())
            return WaitResult::Cancelled;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return WaitResult::TimedOut;
        // The cap of a minute keeps the value within an int: with 90 seconds left the first poll
        // lasts at most 60, and the next pass polls for the remaining 30 or so.
        int timeout = static_cast<int>(std::min<long long>(left.count(), 1000 * 60));
        if (cancel.Descriptor() < 0)
            timeout = std::min(timeout, kCancelPollMilliseconds);
        pollfd entries[2] = {{socket, events, 0}, {cancel.Descriptor(), POLLIN, 0}};
        const int ready = poll(entries, cancel.Descriptor() < 0 ? 1 : 2, timeout);
        if (ready < 0 && errno != EINTR)
            return WaitResult::Ready; // the next step reports the socket's own error
        // Cancel is tested before the socket, so it wins when both are ready. Without a descriptor
        // poll gets only the first entry, and this revents keeps its initial 0.
        if (ready > 0 && entries[1].revents != 0)
            return WaitResult::Cancelled;
        if (ready > 0)
            return WaitResult::Ready;
    }
}

HttpAnswer Failed(HttpFailure failure, std::string detail)
{
    HttpAnswer answer;
    answer.failure = failure;
    answer.detail = std::move(detail);
    return answer;
}

HttpAnswer FailedWait(WaitResult wait)
{
    return wait == WaitResult::Cancelled ? Failed(HttpFailure::Cancelled, "cancelled")
                                         : Failed(HttpFailure::TimedOut, "no answer in time");
}

} // namespace

HttpAnswer ExchangeOverHttp(const HttpRequest& request, const CancelSignal& cancel)
{
    ERR_clear_error();
    const ParsedUrl target = ParseUrl(request.url);
    if (!target.parsed || target.tls || !target.host || *target.host == '\0')
        return Failed(HttpFailure::BadAddress, "not a plain http address");

    // A proxy named in the environment (http_proxy, with no_proxy's exceptions) carries the
    // request; the request line then names the server in full.
    const char* proxy = OSSL_HTTP_adapt_proxy(nullptr, nullptr, target.host.get(), 0);
    ParsedUrl proxyUrl;
    if (proxy != nullptr) {
        proxyUrl = ParseUrl(proxy);
        if (!proxyUrl.parsed || proxyUrl.tls || !proxyUrl.host)
            return Failed(HttpFailure::BadAddress, "the proxy's address is not usable");
    }
    // The peer is only whom the socket connects to; the request line and the Host header below
    // still name the target.
    const ParsedUrl& peer = proxy != nullptr ? proxyUrl : target;

    BioPtr connection(BIO_new(BIO_s_connect()));
    if (!connection)
        return Failed(HttpFailure::Unreachable, TakeOpenSslError("no connection object"));
    const std::string peerHost = BracketedHost(peer.host.get());
    BIO_set_conn_hostname(connection.get(), peerHost.c_str());
    BIO_set_conn_port(connection.get(), peer.port.get());
    // Must be set before the connect loop: a blocking connect would sit out the system's own
    // timeout, deaf to the deadline and to cancel.
    BIO_set_nbio(connection.get(), 1);

    for (;;) {
        if (BIO_do_connect(connection.get()) > 0)
            break;
        if (!BIO_should_retry(connection.get()))
            return Failed(HttpFailure::Unreachable, TakeOpenSslError("cannot connect"));
        const int socket = static_cast<int>(BIO_get_fd(connection.get(), nullptr));
        if (socket < 0)
            return Failed(HttpFailure::Unreachable, TakeOpenSslError("cannot connect"));
        const WaitResult wait = WaitForSocket(socket, POLLOUT, cancel, request.deadline);
        if (wait != WaitResult::Ready)
            return FailedWait(wait);
    }
    const int socket = static_cast<int>(BIO_get_fd(connection.get(), nullptr));

    HttpRequestPtr exchange(
        OSSL_HTTP_REQ_CTX_new(connection.get(), connection.get(), kHeaderLineBytes));
    const bool post = request.body != nullptr;
    const std::string hostHeader = BracketedHost(target.host.get());
    // The steps run in this order and stop at the first failure; the request line has to come
    // before any header. The zeros given with the expected type leave out OpenSSL's own timeout,
    // since WaitForSocket keeps the deadline, and ask for no persistent connection.
    const bool prepared =
        exchange &&
        OSSL_HTTP_REQ_CTX_set_request_line(
            exchange.get(), post ? 1 : 0, proxy != nullptr ? target.host.get() : nullptr,
            proxy != nullptr ? target.port.get() : nullptr, target.path.get()) == 1 &&
        OSSL_HTTP_REQ_CTX_add1_header(exchange.get(), "Host", hostHeader.c_str()) == 1 &&
        // An ASN.1 answer: OpenSSL reads its DER length first and refuses one longer than
        // allowed before reading the rest.
        OSSL_HTTP_REQ_CTX_set_expected(
            exchange.get(), request.expectedType.empty() ? nullptr : request.expectedType.c_str(),
            1, 0, 0) == 1 &&
        (!post || OSSL_HTTP_REQ_CTX_set1_req(exchange.get(), request.contentType.c_str(),
                                             request.bodyType, request.body) == 1);
    if (!prepared)
        return Failed(HttpFailure::BadAnswer, TakeOpenSslError("cannot prepare the request"));
    OSSL_HTTP_REQ_CTX_set_max_response_length(exchange.get(), request.maxAnswerBytes);

    for (;;) {
        // 1 means the answer is complete, 0 that the exchange failed, and a negative value that
        // the socket has to be waited for before the next call.
        const int step = OSSL_HTTP_REQ_CTX_nbio(exchange.get());
        if (step == 1)
            break;
        if (step == 0) {
            // A peer that closes before answering is as good as not there.
            return Failed(HttpFailure::BadAnswer, TakeOpenSslError("not an HTTP answer"));
        }
        const short events = BIO_should_read(connection.get()) ? POLLIN : POLLOUT;
        const WaitResult wait = WaitForSocket(socket, events, cancel, request.deadline);
        if (wait != WaitResult::Ready)
            return FailedWait(wait);
    }

    BIO* body = OSSL_HTTP_REQ_CTX_get0_mem_bio(exchange.get());
    char* data = nullptr;
    // The memory BIO and its data belong to the exchange, so the bytes are copied into the answer
    // before it goes.
    const long length = body != nullptr ? BIO_get_mem_data(body, &data) : 0;
    HttpAnswer answer;
    // OpenSSL takes a limit of 0 as its own default. This second test holds the caller's number,
    // so with maxAnswerBytes 0 a body of even one byte is refused.
    if (length > 0 && static_cast<std::size_t>(length) <= request.maxAnswerBytes)
        answer.body.assign(data, data + length);
    else if (length > 0)
        return Failed(HttpFailure::BadAnswer, "the answer is longer than allowed");
    return answer;
}
