/*
 * Runs the servers that the status tests talk to: an `openssl ocsp` child process, and a listener
 * thread with a fixed answer. Both take a port the caller picked beforehand, report through
 * Started() whether they came up, and give up their port when destroyed. The child counts as
 * started once its own output names the port. The listener's thread runs until a byte arrives on
 * the m_stop pipe, and it shares its connection count and the first request with the test through
 * atomics.
 */
#include "tests/status/OcspBench.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

// POSIX leaves this declaration to the program; posix_spawnp passes it on as the child's
// environment.
extern char** environ;

namespace {

// Port and address are stored in network byte order. Port 0 lets the kernel choose when the
// address is bound.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The head, and the body its Content-Length announces.
std::string ReadRequest(int connection)
{
    std::string request;
    char buffer[4096];
    for (;;) {
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::size_t field = request.find("Content-Length: ");
            // A missing field gives npos, which is not below headEnd, so the body length is 0. The
            // same holds for a match inside the body. The 16 skips "Content-Length: " itself.
            const std::size_t length = field < headEnd ? std::stoul(request.substr(field + 16)) : 0;
            if (request.size() >= headEnd + 4 + length)
                return request;
        }
        const ssize_t got = read(connection, buffer, sizeof buffer);
        // A client that closes early or a read error yields what came so far, possibly nothing.
        if (got <= 0)
            return request;
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

int FreeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = -1;
    // getsockname tells which port the kernel chose for port 0. If a call fails, the result stays
    // -1.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

OcspResponder::OcspResponder(const std::filesystem::path& caFolder, int port,
                             const std::string& signer)
{
    const std::string index = (caFolder / "index.txt").string();
    const std::string ca = (caFolder / "ca.pem").string();
    const std::string signerCertificate = (caFolder / (signer + ".pem")).string();
    const std::string signerKey = (caFolder / (signer + ".key")).string();
    const std::string portText = std::to_string(port);
    std::vector<std::string> arguments = {"openssl", "ocsp",    "-index",   index,
                                          "-CA",     ca,        "-rsigner", signerCertificate,
                                          "-rkey",   signerKey, "-port",    portText};
    // The pointers lead into the strings of arguments, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // It names its address on its standard output once it listens ("ACCEPT [::]:PORT"): a
    // probe connection would do as well, but `openssl ocsp` 3.0 waits for ever on a
    // connection that closes without a request, and answers no one after it.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Its chatter ("waiting for OCSP client connections...") is of no use to the test log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&m_process, "openssl", &actions, nullptr, argv.data(), environ) != 0)
        m_process = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the read below would see no end of file
    // when the child dies early.
    close(output[1]);
    m_output = output[0];
    if (m_process < 0)
        return;
    // It listens within milliseconds, so ten seconds means it failed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string said;
    while (said.find('\n') == std::string::npos) {
        // The time left is worked out anew on each round, so output that trickles in cannot
        // stretch the ten seconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit - std::chrono::steady_clock::now());
        pollfd entry{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return;
        char buffer[256];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            return;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    // The space after the port keeps 1234 from matching 12345.
    m_started =
        said.rfind("ACCEPT ", 0) == 0 && said.find(":" + portText + " ") != std::string::npos;
}

OcspResponder::~OcspResponder()
{
    if (m_output >= 0)
        close(m_output);
    if (m_process < 0)
        return;
    // The child is reaped after the signal, so no zombie stays and its port is free when the
    // destructor returns.
    kill(m_process, SIGTERM);
    int status = 0;
    waitpid(m_process, &status, 0);
}

CannedServer::CannedServer(int port, Mode mode, std::string answer)
    : m_mode(mode), m_answer(std::move(answer))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a later test bind the same port while old connections on it are still in TIME_WAIT.
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in address = Loopback(port);
    if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 8) != 0 || pipe2(m_stop, O_CLOEXEC) != 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    // Started last, since Serve uses the listener and the pipe at once.
    m_thread = std::thread([this] { Serve(); });
}

CannedServer::~CannedServer()
{
    if (m_listener < 0)
        return;
    // The byte wakes the poll in Serve. The join must come before the closes, as the thread still
    // uses these descriptors.
    [[maybe_unused]] const ssize_t written = write(m_stop[1], "x", 1);
    m_thread.join();
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
}

std::string CannedServer::LastRequest() const
{
    // The flag is set after the text is stored, and the text does not change after that, so
    // reading it here needs no lock.
    return m_requestReady ? m_lastRequest : std::string();
}

void CannedServer::Serve()
{
    std::vector<int> held;
    for (;;) {
        pollfd entries[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        const int ready = poll(entries, 2, -1);
        // A child of the test's ending (SIGCHLD) interrupts the wait; that is no reason to stop.
        if (ready < 0 && errno == EINTR)
            continue;
        // The stop pipe is looked at before the listener, so a waiting connection does not delay
        // the end.
        if (ready < 0 || entries[1].revents != 0)
            break;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++m_connections;
        const std::string request = ReadRequest(connection);
        if (!m_requestReady) {
            m_lastRequest = request;
            m_requestReady = true;
        }
        if (m_mode == Mode::Silent) {
            // Kept open so that the client sees silence, not a closed connection.
            held.push_back(connection);
            continue;
        }
        [[maybe_unused]] const ssize_t written =
            write(connection, m_answer.data(), m_answer.size());
        shutdown(connection, SHUT_WR);
        close(connection);
    }
    for (const int connection : held)
        close(connection);
}

std::string HttpAnswerWith(const std::string& contentType, const std::vector<unsigned char>& body)
{
    // The body is copied by length, so zero bytes in DER survive.
    return "HTTP/1.0 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body.begin(), body.end());
}
