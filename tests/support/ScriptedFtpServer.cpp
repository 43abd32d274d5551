#include "ScriptedFtpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int MSG_NOSIGNAL = 0;  // Winsock raises no signal
constexpr int SHUT_RDWR = SD_BOTH;
int CloseSocket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
int PollSockets(pollfd* p, unsigned long n, int ms) { return ::WSAPoll(p, n, ms); }
bool StartSockets() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
int CloseSocket(int fd) { return ::close(fd); }
int PollSockets(pollfd* p, nfds_t n, int ms) { return ::poll(p, n, ms); }
bool StartSockets() { return true; }
#endif

constexpr int SliceMs = 20;
constexpr int DataTimeoutMs = 10000;

// Waits for the socket to become readable, in slices, until the time is up or the server stops.
bool WaitReadable(int fd, int timeoutMs, const std::atomic<bool>& stop) {
    int waited = 0;
    while (!stop.load()) {
        pollfd p{};
        p.fd = fd;
        p.events = POLLIN;
        const int r = PollSockets(&p, 1, SliceMs);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
        waited += SliceMs;
        if (timeoutMs >= 0 && waited >= timeoutMs) return false;
    }
    return false;
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

void ScriptedFtpServer::Session::Reply(const std::string& line) { Raw(line + "\r\n"); }

void ScriptedFtpServer::Session::Raw(const std::string& bytes) {
    if (!closed_) SendAll(fd_, bytes);
}

void ScriptedFtpServer::Session::CloseControl() {
    if (closed_) return;
    ::shutdown(fd_, SHUT_RDWR);
    closed_ = true;
}

int ScriptedFtpServer::Session::ConnectData(const char* sourceIp) {
    const int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    if (fd < 0) return -1;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    ::inet_pton(AF_INET, sourceIp, &src.sin_addr);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(dataPort_));
    ::inet_pton(AF_INET, dataHost_.c_str(), &dst.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
        CloseSocket(fd);
        return -1;
    }
    return fd;
}

int ScriptedFtpServer::Session::OpenPassive(int backlog) {
    CloseFd(passiveFd_);
    passiveFd_ = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    if (passiveFd_ < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(passiveFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(passiveFd_, backlog) != 0) {
        CloseFd(passiveFd_);
        passiveFd_ = -1;
        return 0;
    }
    socklen_t len = sizeof a;
    ::getsockname(passiveFd_, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

int ScriptedFtpServer::Session::AcceptPassive(int timeoutMs) {
    if (passiveFd_ < 0) return -1;
    int fd = -1;
    if (WaitReadable(passiveFd_, timeoutMs, server_->stop_)) fd = static_cast<int>(::accept(passiveFd_, nullptr, nullptr));
    CloseFd(passiveFd_);
    passiveFd_ = -1;
    return fd;
}

std::string ScriptedFtpServer::Session::ReadData(int fd, size_t maxBytes) {
    std::string out;
    char buffer[8192];
    while (out.size() < maxBytes && WaitReadable(fd, DataTimeoutMs, server_->stop_)) {
        const size_t want = std::min(sizeof buffer, maxBytes - out.size());
        const ssize_t n = ::recv(fd, buffer, want, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

bool ScriptedFtpServer::Session::PeerClosesWithoutData(int fd, int timeoutMs) {
    if (!WaitReadable(fd, timeoutMs, server_->stop_)) return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    return n == 0 || (n < 0 && (errno == ECONNRESET || errno == EPIPE));
}

void ScriptedFtpServer::Session::CloseFd(int fd) {
    if (fd >= 0) CloseSocket(fd);
}

void ScriptedFtpServer::Session::Default(const std::string& verb, const std::string& arg) {
    if (verb == "USER") {
        Reply("331 Password required");
    } else if (verb == "PASS") {
        Reply(arg == server_->password ? "230 Logged in" : "530 Login incorrect");
    } else if (verb == "TYPE") {
        Reply("200 Type set");
    } else if (verb == "SYST") {
        Reply("215 UNIX Type: L8");
    } else if (verb == "CWD") {
        Reply("250 Directory changed");
    } else if (verb == "NOOP") {
        Reply("200 NOOP ok");
    } else if (verb == "PORT") {
        unsigned h1, h2, h3, h4, p1, p2;
        if (std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2) != 6) {
            Reply("501 Bad PORT");
            return;
        }
        dataHost_ = std::to_string(h1) + "." + std::to_string(h2) + "." + std::to_string(h3) + "." +
                    std::to_string(h4);
        dataPort_ = static_cast<int>(p1 * 256 + p2);
        Reply("200 PORT ok");
    } else if (verb == "EPSV") {
        const int port = OpenPassive();
        Reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
    } else if (verb == "PASV") {
        const int port = OpenPassive();
        Reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
              std::to_string(port % 256) + ").");
    } else if (verb == "STOR") {
        Reply("150 Opening data connection");
        const int fd = passiveFd_ >= 0 ? AcceptPassive() : ConnectData();
        if (fd < 0) {
            Reply("425 Cannot open data connection");
            return;
        }
        const std::string bytes = ReadData(fd);
        CloseFd(fd);
        server_->AddStored(arg, bytes);
        Reply("226 Transfer complete");
    } else {
        Reply("502 Not implemented");
    }
}

ScriptedFtpServer::ScriptedFtpServer(Handler handler) : handler_(std::move(handler)) {}

ScriptedFtpServer::~ScriptedFtpServer() { Stop(); }

bool ScriptedFtpServer::Start() {
    if (!StartSockets()) return false;
    listenFd_ = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    if (listenFd_ < 0) return false;
#ifndef _WIN32
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0)
        return false;
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ScriptedFtpServer::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) CloseSocket(listenFd_);
    listenFd_ = -1;
}

void ScriptedFtpServer::Run() {
    while (!stop_.load()) {
        if (!WaitReadable(listenFd_, -1, stop_)) continue;
        const int fd = static_cast<int>(::accept(listenFd_, nullptr, nullptr));
        if (fd < 0) continue;
        Serve(fd);
        CloseSocket(fd);
    }
}

void ScriptedFtpServer::Serve(int fd) {
    Session session;
    session.server_ = this;
    session.fd_ = fd;
    session.number_ = ++sessions_;
    session.Reply(greeting);
    struct ClosePassive {
        Session& s;
        ~ClosePassive() { Session::CloseFd(s.passiveFd_); }
    } closePassive{session};
    std::string buffer;
    while (!stop_.load() && !session.closed_) {
        const size_t end = buffer.find("\r\n");
        if (end == std::string::npos) {
            if (!WaitReadable(fd, -1, stop_)) return;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the client closed the control connection
            buffer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(line);
        }
        const size_t space = line.find(' ');
        const std::string verb = Upper(line.substr(0, space));
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (!handler_ || !handler_(session, verb, arg)) session.Default(verb, arg);
    }
}

std::vector<std::string> ScriptedFtpServer::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

int ScriptedFtpServer::Count(const std::string& verb) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& c : commands_)
        if (c.compare(0, verb.size(), verb) == 0) ++n;
    return n;
}

std::vector<std::pair<std::string, std::string>> ScriptedFtpServer::Stored() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

void ScriptedFtpServer::AddStored(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    stored_.emplace_back(name, bytes);
}

int UnusedLocalPort() {
    StartSockets();
    const int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Kept open: a bound socket that does not listen refuses connections and holds the port.
    static std::mutex heldMutex;
    static std::vector<int> held;
    std::lock_guard<std::mutex> lock(heldMutex);
    held.push_back(fd);
    return ntohs(a.sin_port);
}
