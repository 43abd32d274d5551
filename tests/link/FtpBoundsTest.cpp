// The FTP client against scripted servers: passive data connections, the fall back from active
// to passive mode, refusals around TLS, and every wait ending within its bound however the
// server misbehaves (trickled, endless or huge replies, a passive port that never accepts, a
// stalled transfer, a close of the program).
#include "ScriptedClientTest.h"
#include "TraceLines.h"
#include "platform/Platform.h"
#include "link/LinkLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using vakto::FtpClient;
using vakto::FtpError;
using vakto::FtpTimeouts;

namespace {

// Short waits so that time-out cases stay quick; connect, read, data accept.
constexpr FtpTimeouts Fast{1000, 1000, 1000};
// Room for a busy machine beyond a bound.
constexpr qint64 Slack = 1200;

using Lines = std::vector<std::string>;

// Waits, at most ms milliseconds, until the socket's connect has gone through: it is writable
// and holds no error.
bool ConnectedWithin(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The calling thread's id, for ThreadAsleep.
pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True while the thread of this process sleeps in the kernel (state S), as a thread does in a
// wait for the network.
bool ThreadAsleep(pid_t thread) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');  // the state follows the name in brackets
    return nameEnd > 0 && line.size() > nameEnd + 2 && line[nameEnd + 2] == 'S';
}

// Polls the condition, off the Qt event loop, until it holds or ms milliseconds have passed.
template <typename Condition>
bool PollUntil(Condition condition, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the polling interval
    }
    return true;
}

class FtpBoundsTest : public ScriptedClientTest {
protected:
    FtpBoundsTest() : ScriptedClientTest(Fast) {}
    void TearDown() override {
        vakto::platform::ClearStop();
        client.reset();
        server.reset();
        InTempDir::TearDown();
    }
    // The commands after the log-in (USER, PASS, TYPE, SYST).
    Lines AfterLogIn() const {
        Lines all = server->Commands();
        return all.size() > 4 ? Lines(all.begin() + 4, all.end()) : Lines{};
    }
};

}  // namespace

// --- Passive data connections ----------------------------------------------------------------

TEST_F(FtpBoundsTest, PassiveStoreUsesEpsvOrPasvInPlaceOfPort) {
    struct Case {
        const char* epsvReply;  // nullptr: the default 229
        Lines wire;
    };
    const std::vector<Case> cases{
        {nullptr, {"EPSV", "STOR a.txt"}},
        {"500 EPSV not understood", {"EPSV", "PASV", "STOR a.txt"}},
        {"502 Not implemented", {"EPSV", "PASV", "STOR a.txt"}},
    };
    WriteBytes(path("queue.txt"), "1;1;1;passive\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epsvReply ? c.epsvReply : "229");
        StartServer([c](auto& s, const std::string& verb, const std::string&) {
            if (verb != "EPSV" || !c.epsvReply) return false;
            s.Reply(c.epsvReply);
            return true;
        });
        client->SetPassive(true);
        client->Connect();
        client->Put(path("queue.txt"), "a.txt");
        EXPECT_EQ(AfterLogIn(), c.wire);
        ASSERT_EQ(server->Stored().size(), 1u);
        EXPECT_EQ(server->Stored()[0].second, "1;1;1;passive\r\n");
        EXPECT_TRUE(client->IsOpen());
    }
}

TEST_F(FtpBoundsTest, PassiveRepliesThatNameNoUsablePortFail) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"EPSV", "229 Entering Extended Passive Mode (|||0|)"},
        {"EPSV", "229 Entering Extended Passive Mode (|||70000|)"},
        {"EPSV", "229 Entering Extended Passive Mode"},
        {"EPSV", "421 Closing"},
        {"PASV", "227 Entering Passive Mode (127,0,0,1,300,1)"},
        {"PASV", "227 Entering Passive Mode"},
        {"PASV", "500 No"},
    };
    WriteBytes(path("queue.txt"), "x\r\n");
    for (const auto& [verb, reply] : cases) {
        SCOPED_TRACE(reply);
        StartServer([verb, reply](auto& s, const std::string& v, const std::string&) {
            if (v == "EPSV" && verb == "PASV") {
                s.Reply("500 EPSV not understood");
                return true;
            }
            if (v != verb) return false;
            s.Reply(reply);
            return true;
        });
        client->SetPassive(true);
        client->Connect();
        EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }).empty());
        EXPECT_EQ(server->Count("STOR"), 0);
        EXPECT_TRUE(client->IsOpen());
    }
}

TEST_F(FtpBoundsTest, PasvReplyNamingAnotherAddressIsIgnored) {
    // The reply names an outside address; the data connection still goes to the control
    // connection's peer, where the server listens.
    StartServer([](auto& s, const std::string& verb, const std::string&) {
        if (verb == "EPSV") {
            s.Reply("500 EPSV not understood");
        } else if (verb == "PASV") {
            const int port = s.OpenPassive();
            s.Reply("227 Entering Passive Mode (192,0,2,7," + std::to_string(port / 256) + "," +
                    std::to_string(port % 256) + ")");
        } else {
            return false;
        }
        return true;
    });
    WriteBytes(path("queue.txt"), "1;2;1;OK1ABC\r\n");
    client->SetPassive(true);
    client->Connect();
    client->Put(path("queue.txt"), "a.txt");
    ASSERT_EQ(server->Stored().size(), 1u);
    EXPECT_EQ(server->Stored()[0].second, "1;2;1;OK1ABC\r\n");
}

TEST_F(FtpBoundsTest, PassivePortThatNeverAcceptsFailsWithinTheConnectTimeOut) {
    // A listener whose accept queue is full: the system drops further connection attempts, so
    // the client's connect hangs. With a backlog of 0 the queue holds one connection: it is full
    // once the first filler's connect has gone through, and only then is the port named.
    std::vector<int> fillers;
    std::atomic<bool> queueFull{false};
    StartServer([&fillers, &queueFull](auto& s, const std::string& verb, const std::string&) {
        if (verb != "EPSV") return false;
        const int port = s.OpenPassive(0);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(fd);
        }
        queueFull = ConnectedWithin(fillers.front(), 5000);
        s.Reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
        return true;
    });
    WriteBytes(path("queue.txt"), "x\r\n");
    client->SetPassive(true);
    client->Connect();
    qint64 ms = 0;
    EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }, &ms).empty());
    EXPECT_TRUE(queueFull) << "the passive port's accept queue was never filled";
    EXPECT_LT(ms, Fast.connectMs + Slack);
    EXPECT_EQ(server->Count("STOR"), 0);
    server->Stop();
    for (int fd : fillers) ::close(fd);
}

TEST_F(FtpBoundsTest, StalledDataTransferFailsWhenItMakesNoProgress) {
    // The server takes the data connection and never reads from it.
    std::atomic<int> held{-1};
    StartServer([&held](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("150 Opening");
        held = s.AcceptPassive();
        return true;
    });
    WriteBytes(path("queue.txt"), QByteArray(48 * 1024 * 1024, 'q'));
    client->SetPassive(true);
    client->Connect();
    qint64 ms = 0;
    EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }, &ms).empty());
    // Filling the socket buffers takes a moment; then the read time-out runs.
    EXPECT_LT(ms, Fast.readMs + 2 * Slack);
    EXPECT_GE(ms, Fast.readMs - 100);
    server->Stop();
    ScriptedFtpServer::Session::CloseFd(held);
}

TEST_F(FtpBoundsTest, MissingConfirmationAfterTheDataFailsWithinTheReadTimeOut) {
    StartServer([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("150 Opening");
        const int fd = s.AcceptPassive();
        s.ReadData(fd);
        ScriptedFtpServer::Session::CloseFd(fd);
        return true;  // and no 226
    });
    WriteBytes(path("queue.txt"), "x\r\n");
    client->SetPassive(true);
    client->Connect();
    qint64 ms = 0;
    EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }, &ms).empty());
    EXPECT_LT(ms, Fast.readMs + Slack);
}

// --- Fall back from active to passive mode ---------------------------------------------------

TEST_F(FtpBoundsTest, FailedActiveStoreTurnsToPassiveOnlyForTheReasonsPassiveAvoids) {
    struct Case {
        const char* verb;
        const char* reply;  // nullptr: STOR is answered but no data connection comes
        bool fallsBack;
    };
    const std::vector<Case> cases{
        {"PORT", "500 Illegal PORT command.", true},
        {"PORT", "501 Rejected data connection to foreign address", true},
        {"STOR", "425 Cannot open data connection", true},
        {"STOR", nullptr, true},
        {"PORT", "421 Service not available", false},
        {"STOR", "553 Not allowed", false},
        {"STOR", "450 Busy", false},
    };
    WriteBytes(path("queue.txt"), "1;1;1;fallback\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + (c.reply ? c.reply : "(no data connection)"));
        StartServer([c](auto& s, const std::string& verb, const std::string&) {
            if (verb != c.verb || s.Number() != 1) return false;
            s.Reply(c.reply ? c.reply : "150 Opening");
            return true;
        });
        client->Connect();
        EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }).empty());
        EXPECT_EQ(client->PassiveInUse(), c.fallsBack);
        // The next store (after a fresh log-in, as the connection's failure path does it).
        client->Disconnect();
        client->Connect();
        client->Put(path("queue.txt"), "a.txt");
        const Lines all = server->Commands();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all.back(), "STOR a.txt");
        const std::string before = all[all.size() - 2];
        if (c.fallsBack) EXPECT_EQ(before, "EPSV");
        else EXPECT_EQ(before.substr(0, 5), "PORT ");
        ASSERT_EQ(server->Stored().size(), 1u);
        EXPECT_EQ(server->Stored()[0].second, "1;1;1;fallback\r\n");
    }
}

// --- TLS refusals (scripted) -----------------------------------------------------------------

TEST_F(FtpBoundsTest, TlsLogInNeverFallsBackToClearText) {
    struct Case {
        const char* name;
        std::string authReply;
    };
    const std::vector<Case> cases{
        {"AUTH refused", "502 Command not implemented"},
        {"AUTH TLS not offered", "504 Unknown security mechanism"},
        {"bytes after the AUTH reply", "234 Proceed\r\n230 injected"},
        {"no TLS handshake", "234 Proceed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer([c](auto& s, const std::string& verb, const std::string&) {
            if (verb != "AUTH") return false;
            s.Reply(c.authReply);
            return true;
        });
        client->SetTls(true);
        qint64 ms = 0;
        EXPECT_FALSE(FailureOf([&] { client->Connect(); }, &ms).empty());
        EXPECT_FALSE(client->IsOpen());
        EXPECT_LT(ms, Fast.readMs + Slack);
        EXPECT_EQ(server->Commands(), Lines{"AUTH TLS"});
    }
}

// --- Replies bounded as a whole --------------------------------------------------------------

TEST_F(FtpBoundsTest, TrickledReplyFailsWithinTheReadTimeOutCountedFromTheCommand) {
    // Each byte comes well within the read time-out, the whole reply never does.
    StartServer([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "NOOP") return false;
        for (const char c : std::string("200 trickle...\r\n")) {
            s.Raw(std::string(1, c));
            // The fault itself, not a wait for anything: a server that sends its reply a byte
            // every 100 ms, 1.6 s for the whole line against a read time-out of 1 s.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    });
    client->Connect();
    qint64 ms = 0;
    EXPECT_FALSE(FailureOf([&] { client->Noop(); }, &ms).empty());
    EXPECT_GE(ms, Fast.readMs - 100);
    EXPECT_LT(ms, Fast.readMs + Slack);
}

TEST_F(FtpBoundsTest, OverlongOrEndlessRepliesFail) {
    struct Case {
        const char* name;
        std::string greeting;
        bool succeeds;
    };
    std::string endless = "220-Welcome";
    for (int i = 0; i < 12000; ++i) endless += "\r\n220-line " + std::to_string(i);
    std::string manyLines = "220-Welcome";
    for (int i = 0; i < 9998; ++i) manyLines += "\r\n220-line";
    manyLines += "\r\n220 end";  // exactly 10,000 lines
    std::string bulky = "220-Welcome";
    for (int i = 0; i < 80; ++i) bulky += "\r\n220-" + std::string(16000, 'b');  // 1.2 MiB
    bulky += "\r\n220 end";
    const std::vector<Case> cases{
        {"1 MiB line", "220 " + std::string(1024 * 1024, 'x'), false},
        {"endless multi-line reply", endless, false},
        {"10,000 lines", manyLines, true},
        {"over 1 MiB in short lines", bulky, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer({}, c.greeting);
        qint64 ms = 0;
        const std::string failure = FailureOf([&] { client->Connect(); }, &ms);
        EXPECT_EQ(failure.empty(), c.succeeds) << failure;
        EXPECT_LT(ms, Fast.readMs + Slack);
        EXPECT_EQ(server->Count("USER"), c.succeeds ? 1 : 0);
    }
}

TEST_F(FtpBoundsTest, HostNamesAreLookedUpWithinTheConnectTimeOut) {
    // "localhost" comes from the hosts file. The lookup and the connect share the connect
    // time-out; the whole log-in, the rest of it on loopback, ends within it plus the margin.
    StartServer();
    client->SetHost("localhost");
    qint64 ms = 0;  // measured with a QElapsedTimer around the call
    EXPECT_EQ(FailureOf([&] { client->Connect(); }, &ms), "");
    EXPECT_TRUE(client->IsOpen());
    EXPECT_EQ(server->Count("USER"), 1);
    EXPECT_LT(ms, Fast.connectMs + Slack);
}

// --- A close of the program ends every wait --------------------------------------------------

TEST_F(FtpBoundsTest, StopRequestOrCancelEndsAWaitWithinOneSecond) {
    const FtpTimeouts slow{8000, 10000, 10000};
    for (const char* how : {"stop", "cancel"}) {
        for (const char* step : {"greeting", "reply", "data connection"}) {
            SCOPED_TRACE(std::string(how) + " " + step);
            const std::string which = step;
            StartServer(
                [which](auto& s, const std::string& verb, const std::string&) {
                    if (which == "reply" && verb == "NOOP") return true;  // never answered
                    if (which == "data connection" && verb == "STOR") {
                        s.Reply("150 Opening");
                        return true;  // and never connects
                    }
                    return false;
                },
                which == "greeting" ? "220-never ends" : "");
            client = std::make_unique<FtpClient>(slow);
            client->SetHost("127.0.0.1");
            client->SetPort(server->Port());
            client->SetPassword("pw");
            std::atomic<bool> cancel{false};
            client->SetCancelFlag(&cancel);
            WriteBytes(path("queue.txt"), "x\r\n");
            if (which != "greeting") client->Connect();

            // The stop or the cancel comes once the client waits: the server has what the client
            // sent last (the connection, NOOP, STOR) and the test's thread, the client's, sleeps.
            ScriptedFtpServer* const s = server.get();
            const auto waiting = [s, which, clientThread = ThisThread()] {
                const bool sent = which == "greeting" ? s->Sessions() >= 1
                                  : which == "reply"  ? s->Count("NOOP") >= 1
                                                      : s->Count("STOR") >= 1;
                return sent && ThreadAsleep(clientThread);
            };
            const bool stop = std::string(how) == "stop";
            QElapsedTimer clock;
            clock.start();
            std::atomic<bool> waited{false};
            std::atomic<qint64> stoppedAt{-1};
            std::thread stopper([&, stop] {
                waited = PollUntil(waiting, 10000);
                stoppedAt = clock.elapsed();
                if (stop)
                    vakto::platform::RequestStop();
                else
                    cancel.store(true);
            });
            const std::string failure = FailureOf([&] {
                if (which == "greeting") client->Connect();
                else if (which == "reply") client->Noop();
                else client->Put(QByteArray("x\r\n"), "a.txt");
            });
            const qint64 endedAt = clock.elapsed();
            stopper.join();
            EXPECT_FALSE(failure.empty());
            EXPECT_TRUE(waited) << "the client never began the wait";
            // The call was still waiting when the stop or the cancel came, and ended soon after.
            EXPECT_GE(endedAt, stoppedAt.load());
            EXPECT_LT(endedAt - stoppedAt.load(), 1000);
            // While the stop or the cancel stands, nothing else waits either.
            EXPECT_THROW(client->Noop(), FtpError);
            vakto::platform::ClearStop();
            client->SetCancelFlag(nullptr);  // the flag ends with this round
        }
    }
}

// --- The trace ---------------------------------------------------------------------------------

TEST_F(FtpBoundsTest, TraceNamesTheStepAndReplyCodeButNeverThePassword) {
    const std::string secret = "Top$ecret-42";
    StartServer([secret](auto& s, const std::string& verb, const std::string& arg) {
        if (verb != "PASS") return false;
        s.Reply("530 Wrong password " + arg);
        return true;
    });
    client->SetPassword(QString::fromStdString(secret));

    std::vector<std::string> lines;
    {
        TraceLines trace("vakto.link");
        EXPECT_THROW(client->Connect(), FtpError);
        for (const QString& line : trace.Lines()) lines.push_back(line.toStdString());
    }

    ASSERT_FALSE(lines.empty());
    bool named = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("Wrong password"), std::string::npos) << line;
        if (line.find("PASS") != std::string::npos && line.find("530") != std::string::npos)
            named = true;
    }
    EXPECT_TRUE(named);

    // Off by default: nothing is traced.
    TraceLines quiet("vakto.link", false);
    client->Disconnect();
    EXPECT_THROW(client->Connect(), FtpError);
    EXPECT_TRUE(quiet.Lines().isEmpty());
}
