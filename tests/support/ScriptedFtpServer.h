#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A tiny FTP server for fault tests. It runs on its own thread (the client under test blocks
// the test's thread), listens on 127.0.0.1 on a free port and serves one control connection at a
// time. By default it answers the commands the client uses like a well-behaved server; a test
// handler can take over any command and script a fault: no reply, a refusing code, an overlong
// or multi-line reply, a dropped connection, a data connection from another address. It serves
// active (PORT) and passive (EPSV, PASV) data connections.
class ScriptedFtpServer {
public:
    class Session {
    public:
        // Sends the text followed by CR LF.
        void Reply(const std::string& line);
        // Sends the bytes as they are.
        void Raw(const std::string& bytes);
        // Closes the control connection; the server then waits for the next client.
        void CloseControl();
        // Opens a data connection to the address of the last PORT command, from sourceIp.
        // Returns the socket, or -1.
        int ConnectData(const char* sourceIp = "127.0.0.1");
        // Passive mode: listens on 127.0.0.1 on a free port with the given backlog and returns
        // the port (0 on failure); the next default STOR takes its data connection there.
        int OpenPassive(int backlog = 4);
        // Accepts the client's data connection on the passive port; -1 when none came in time.
        int AcceptPassive(int timeoutMs = 10000);
        // Reads from a socket until the peer closes it or maxBytes have come.
        std::string ReadData(int fd, size_t maxBytes = static_cast<size_t>(-1));
        // True when the peer closes the socket (or resets it) within the time, before sending
        // anything.
        bool PeerClosesWithoutData(int fd, int timeoutMs);
        static void CloseFd(int fd);

        // The default answer to a command.
        void Default(const std::string& verb, const std::string& arg);

        int Number() const { return number_; }  // 1 for the first control connection

    private:
        friend class ScriptedFtpServer;
        ScriptedFtpServer* server_ = nullptr;
        int fd_ = -1;
        int number_ = 0;
        std::string dataHost_;
        int dataPort_ = 0;
        int passiveFd_ = -1;
        bool closed_ = false;
    };

    // Returns true when it handled the command itself; false gives the default answer.
    using Handler = std::function<bool(Session&, const std::string& verb, const std::string& arg)>;

    explicit ScriptedFtpServer(Handler handler = {});
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    // Set before Start.
    std::string greeting = "220 scripted server ready";
    std::string password = "pw";

    bool Start();
    void Stop();
    int Port() const { return port_; }

    // Every command line received, in order, over all control connections.
    std::vector<std::string> Commands() const;
    // How many received command lines start with the verb.
    int Count(const std::string& verb) const;
    // Control connections accepted so far.
    int Sessions() const { return sessions_.load(); }
    // Files stored by the default STOR: remote name and bytes.
    std::vector<std::pair<std::string, std::string>> Stored() const;
    void AddStored(const std::string& name, const std::string& bytes);

    bool Stopping() const { return stop_.load(); }

private:
    void Run();
    void Serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sessions_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::pair<std::string, std::string>> stored_;
};

// A port on 127.0.0.1 where nothing listens: a connection to it is refused. The port stays bound
// (never listening) until the test program ends, so that no server another test starts at the
// same time can be given it.
int UnusedLocalPort();
