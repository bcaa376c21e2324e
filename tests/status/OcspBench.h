// The network side of the status check's tests, all on the loopback interface: a test CA
// (make_ocsp_ca.sh) whose certificates name a port chosen at run time, `openssl ocsp`
// answering for it there, or in its place a listener that answers as the test says.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// A free loopback port: bound to 0 and let go. Another program could take it before the
// test does; the ports are taken at once.
int FreeLoopbackPort();

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file);

// `openssl ocsp` for the test CA's database, signing with the given certificate and key, on
// the port, until destroyed. Started() is false when it did not accept connections within a
// few seconds.
class OcspResponder
{
public:
    OcspResponder(const std::filesystem::path& caFolder, int port, const std::string& signer);
    ~OcspResponder();
    bool Started() const { return m_started; }

    OcspResponder(const OcspResponder&) = delete;
    OcspResponder& operator=(const OcspResponder&) = delete;

private:
    pid_t m_process = -1;
    int m_output = -1;
    bool m_started = false;
};

// One listener on 127.0.0.1:port that gives every connection the same treatment: read the
// request (its head and the body its length announces), then answer with the bytes given (a
// whole HTTP answer), or answer nothing and hold the connection until destroyed.
class CannedServer
{
public:
    enum class Mode
    {
        Answer,
        Silent,
    };
    CannedServer(int port, Mode mode, std::string answer = {});
    ~CannedServer();
    bool Started() const { return m_listener >= 0; }
    int Connections() const { return m_connections; }
    // The first request read, head and body, for tests that check what was sent.
    std::string LastRequest() const;

    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

private:
    void Serve();

    Mode m_mode;
    std::string m_answer;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_connections{0};
    mutable std::atomic<bool> m_requestReady{false};
    std::string m_lastRequest;
    std::thread m_thread;
};

// An HTTP 200 answer carrying the body with the content type.
std::string HttpAnswerWith(const std::string& contentType, const std::vector<unsigned char>& body);
