// The FTP client against scripted servers: what goes on the wire, which replies count as
// success, and how each kind of failure leaves the control connection.
#include "ScriptedClientTest.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

#include <memory>
#include <string>
#include <vector>

using vakto::FtpClient;
using vakto::FtpError;
using vakto::FtpTimeouts;

namespace {

// Short waits so that time-out cases stay quick, yet long enough for a busy test machine.
constexpr FtpTimeouts Fast{1500, 500, 600};

using Lines = std::vector<std::string>;

class FtpClientTest : public ScriptedClientTest {
protected:
    FtpClientTest() : ScriptedClientTest(Fast) {}
};

std::string PortLinePattern() { return R"(^PORT 127,0,0,1,\d{1,3},\d{1,3}$)"; }

bool Matches(const std::string& text, const std::string& pattern) {
    return QRegularExpression(QString::fromStdString(pattern)).match(QString::fromStdString(text)).hasMatch();
}

}  // namespace

TEST_F(FtpClientTest, SessionPutsExactlyTheExpectedCommandsOnTheWire) {
    StartServer();
    WriteBytes(path("queue.txt"), "1;1;1;hello\r\n");
    client->Connect();
    EXPECT_TRUE(client->IsOpen());
    client->ChangeDir("dxp/dovaze/input");
    client->Put(path("queue.txt"), "xx9abc_007.txt");
    client->Noop();
    client->Disconnect();
    EXPECT_FALSE(client->IsOpen());
    client->Disconnect();  // harmless when already closed

    const Lines cmds = server->Commands();
    ASSERT_EQ(cmds.size(), 8u);
    EXPECT_EQ(cmds[0], "USER vakto");
    EXPECT_EQ(cmds[1], "PASS pw");
    EXPECT_EQ(cmds[2], "TYPE I");
    EXPECT_EQ(cmds[3], "SYST");
    EXPECT_EQ(cmds[4], "CWD dxp/dovaze/input");
    EXPECT_TRUE(Matches(cmds[5], PortLinePattern())) << cmds[5];
    EXPECT_EQ(cmds[6], "STOR xx9abc_007.txt");
    EXPECT_EQ(cmds[7], "NOOP");
    ASSERT_EQ(server->Stored().size(), 1u);
    EXPECT_EQ(server->Stored()[0].second, "1;1;1;hello\r\n");
}

TEST_F(FtpClientTest, UserAcceptedWithoutPasswordSendsNoPass) {
    StartServer([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "USER") return false;
        s.Reply("230 Welcome, no password needed");
        return true;
    });
    client->Connect();
    EXPECT_EQ(server->Commands(), (Lines{"USER vakto", "TYPE I", "SYST"}));
}

// Every step of the log-in needs its own codes; any other reply fails the connect, and the
// client then closes the control connection itself.
TEST_F(FtpClientTest, ConnectAcceptsOnlyTheExpectedReplyCodes) {
    struct Case {
        std::string greeting;
        std::string verb;
        std::string reply;
        bool succeeds;
    };
    const std::vector<Case> cases{
        {"421 Too many users", "", "", false},
        {"", "USER", "530 Not allowed", false},
        {"", "USER", "332 Need account", false},
        {"", "PASS", "530 Login incorrect", false},
        {"", "PASS", "202 Superfluous", false},
        {"", "TYPE", "504 Not for that type", false},
        {"", "SYST", "502 Not implemented", false},
        {"", "SYST", "500 Unknown command", true},
        {"", "SYST", "200 Whatever", true},
        {"", "SYST", "215 UNIX Type: L8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb + " -> " + c.reply + c.greeting);
        StartServer(
            [c](auto& s, const std::string& verb, const std::string&) {
                if (verb != c.verb) return false;
                s.Reply(c.reply);
                return true;
            },
            c.greeting);
        const std::string failure = FailureOf([&] { client->Connect(); });
        EXPECT_EQ(failure.empty(), c.succeeds) << failure;
        EXPECT_EQ(client->IsOpen(), c.succeeds);
        client.reset();
        server.reset();
    }
}

TEST_F(FtpClientTest, ConnectWhileOpenFailsAndLeavesTheConnectionAsItWas) {
    StartServer();
    client->Connect();
    EXPECT_FALSE(FailureOf([&] { client->Connect(); }).empty());
    EXPECT_TRUE(client->IsOpen());
    EXPECT_EQ(server->Sessions(), 1);
    client->Noop();  // the first connection still works
    EXPECT_EQ(server->Count("USER"), 1);
}

TEST_F(FtpClientTest, RefusedCommandsLeaveTheControlConnectionOpen) {
    StartServer([](auto& s, const std::string& verb, const std::string&) {
        if (verb == "CWD") s.Reply("550 No such directory");
        else if (verb == "STOR") s.Reply("553 Not allowed");
        else return false;
        return true;
    });
    WriteBytes(path("queue.txt"), "x\r\n");
    client->Connect();
    EXPECT_FALSE(FailureOf([&] { client->ChangeDir("dxp/dovaze/input"); }).empty());
    EXPECT_TRUE(client->IsOpen());
    EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }).empty());
    EXPECT_TRUE(client->IsOpen());
    client->Noop();
    EXPECT_TRUE(server->Stored().empty());
}

TEST_F(FtpClientTest, StoreAcceptsOnlyTheExpectedReplyCodes) {
    struct Case {
        std::string preliminary;
        std::string final;
        bool succeeds;
    };
    const std::vector<Case> cases{
        {"150 Opening", "226 Done", true},  {"125 Already open", "226 Done", true},
        {"150 Opening", "250 Done", true},  {"150 Opening", "225 Done", true},
        {"150 Opening", "451 Local error", false}, {"150 Opening", "200 Odd", false},
    };
    WriteBytes(path("queue.txt"), "1;2;1;OK1ABC\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preliminary + " / " + c.final);
        StartServer([c](auto& s, const std::string& verb, const std::string&) {
            if (verb != "STOR") return false;
            s.Reply(c.preliminary);
            const int fd = s.ConnectData();
            s.ReadData(fd);
            ScriptedFtpServer::Session::CloseFd(fd);
            s.Reply(c.final);
            return true;
        });
        client->Connect();
        const std::string failure = FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); });
        EXPECT_EQ(failure.empty(), c.succeeds) << failure;
        EXPECT_TRUE(client->IsOpen());
        client.reset();
        server.reset();
    }
}

TEST_F(FtpClientTest, ReplyLineOfMoreThan16384BytesFails) {
    for (const int length : {16384, 16385}) {
        SCOPED_TRACE(length);
        StartServer({}, "220 " + std::string(length - 4, 'x'));
        const std::string failure = FailureOf([&] { client->Connect(); });
        EXPECT_EQ(failure.empty(), length == 16384) << failure;
        EXPECT_EQ(client->IsOpen(), length == 16384);
        client.reset();
        server.reset();
    }
}

TEST_F(FtpClientTest, MultiLineRepliesAreReadToTheirEnd) {
    // Inner lines that start like other replies must not end the reply early; if they did, every
    // later reply would be read one step behind and the log-in would fail.
    StartServer(
        [](auto& s, const std::string& verb, const std::string&) {
            if (verb == "SYST") {
                s.Raw("215-Part one\r\n200 looks like an end\r\n215-still going\r\n215 UNIX Type: L8\r\n");
                return true;
            }
            if (verb == "NOOP") {
                s.Raw("200-First\r\n  226 indented\r\n200\r\n");
                return true;
            }
            return false;
        },
        "220-Welcome\r\n331 not the end\r\n220-still the greeting\r\n220 Ready");
    client->Connect();
    client->Noop();
    client->ChangeDir("dxp/dovaze/input");
    EXPECT_EQ(server->Commands(), (Lines{"USER vakto", "PASS pw", "TYPE I", "SYST", "NOOP",
                                         "CWD dxp/dovaze/input"}));
}

TEST_F(FtpClientTest, MalformedReplyFails) {
    StartServer({}, "hello there");
    EXPECT_FALSE(FailureOf([&] { client->Connect(); }).empty());
    EXPECT_FALSE(client->IsOpen());
}

TEST_F(FtpClientTest, NoReplyWithinTheReadTimeOutFails) {
    // During the log-in: the connect fails and closes the connection.
    StartServer([](auto&, const std::string& verb, const std::string&) { return verb == "PASS"; });
    EXPECT_FALSE(FailureOf([&] { client->Connect(); }).empty());
    EXPECT_FALSE(client->IsOpen());

    // A no-op without an answer fails but leaves the connection open.
    StartServer([](auto&, const std::string& verb, const std::string&) { return verb == "NOOP"; });
    client->Connect();
    EXPECT_FALSE(FailureOf([&] { client->Noop(); }).empty());
    EXPECT_TRUE(client->IsOpen());
}

TEST_F(FtpClientTest, AServerThatBreaksOffAnOperationFailsItAndANewConnectGoesThrough) {
    struct Case {
        const char* name;
        ScriptedFtpServer::Handler script;
        QByteArray stored;      // empty: the operation is a no-op, else a store of these bytes
        // The client still holds the control connection; none: not told (the store fails on its
        // data connection and may not have seen the control connection go).
        std::optional<bool> openAfter;
    } const cases[] = {
        {"the control connection dropped at a no-op",
         [](auto& s, const std::string& verb, const std::string&) {
             if (verb != "NOOP") return false;
             s.CloseControl();
             return true;
         },
         {}, false},
        {"the connection dropped in the middle of a store",
         [](auto& s, const std::string& verb, const std::string&) {
             if (verb != "STOR") return false;
             s.Reply("150 Opening");
             const int fd = s.ConnectData();
             s.ReadData(fd, 5000);
             ScriptedFtpServer::Session::CloseFd(fd);
             s.CloseControl();
             return true;
         },
         QByteArray(4 * 1024 * 1024, 'q'), std::nullopt},
        {"no data connection opened for a store",
         [](auto& s, const std::string& verb, const std::string&) {
             if (verb != "STOR") return false;
             s.Reply("150 Opening");
             return true;
         },
         "x\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.script);
        client->Connect();
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(FailureOf([&] { client->Noop(); }).empty());
        } else {
            WriteBytes(path("queue.txt"), c.stored);
            // The file is not reported stored.
            EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt"); }).empty());
        }
        if (c.openAfter) {
            EXPECT_EQ(client->IsOpen(), *c.openAfter);
        }
        // With a broken connection gone, a new connect goes through; another is closed first.
        if (c.openAfter != false) client->Disconnect();
        client->Connect();
        EXPECT_EQ(server->Sessions(), 2);
        client->Disconnect();
    }
}

TEST_F(FtpClientTest, RefusedTcpConnectionFails) {
    FtpClient c(Fast);
    c.SetHost("127.0.0.1");
    c.SetPort(UnusedLocalPort());
    c.SetPassword("pw");
    EXPECT_THROW(c.Connect(), FtpError);
    EXPECT_FALSE(c.IsOpen());
    c.SetPort(0);
    EXPECT_THROW(c.Connect(), FtpError);
    c.SetPort(70000);
    EXPECT_THROW(c.Connect(), FtpError);
}

TEST_F(FtpClientTest, DataConnectionFromAnotherAddressIsRefusedAndTheRealOneAccepted) {
    bool strangerClosed = false;
    StartServer([&strangerClosed](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("150 Opening");
        const int stranger = s.ConnectData("127.0.0.2");
        strangerClosed = stranger >= 0 && s.PeerClosesWithoutData(stranger, 5000);
        ScriptedFtpServer::Session::CloseFd(stranger);
        const int fd = s.ConnectData("127.0.0.1");
        const std::string bytes = s.ReadData(fd);
        ScriptedFtpServer::Session::CloseFd(fd);
        s.Reply(bytes == "1;1;1;real\r\n" ? "226 Done" : "451 Wrong data");
        return true;
    });
    WriteBytes(path("queue.txt"), "1;1;1;real\r\n");
    client->Connect();
    client->Put(path("queue.txt"), "a.txt");
    EXPECT_TRUE(strangerClosed);
}

TEST_F(FtpClientTest, MissingLocalFileFailsBeforeAnythingIsSent) {
    StartServer();
    client->Connect();
    EXPECT_FALSE(FailureOf([&] { client->Put(path("no-such-file.txt"), "a.txt"); }).empty());
    EXPECT_EQ(server->Count("PORT"), 0);
    EXPECT_EQ(server->Count("STOR"), 0);
    EXPECT_TRUE(client->IsOpen());
}

TEST_F(FtpClientTest, LineBreakInAnArgumentIsRefusedWithNothingSent) {
    StartServer();
    WriteBytes(path("queue.txt"), "x\r\n");
    client->Connect();
    EXPECT_FALSE(FailureOf([&] { client->ChangeDir("dxp\r\nDELE index.html"); }).empty());
    EXPECT_FALSE(FailureOf([&] { client->ChangeDir("dxp\ninput"); }).empty());
    EXPECT_FALSE(FailureOf([&] { client->Put(path("queue.txt"), "a.txt\rDELE b"); }).empty());
    client->Noop();  // the connection is still usable and in step
    EXPECT_EQ(server->Commands(), (Lines{"USER vakto", "PASS pw", "TYPE I", "SYST", "NOOP"}));

    // In the log-in: nothing at all reaches the server, not even a connection.
    auto other = std::make_unique<ScriptedFtpServer>();
    ASSERT_TRUE(other->Start());
    FtpClient c(Fast);
    c.SetHost("127.0.0.1");
    c.SetPort(other->Port());
    c.SetPassword("pw\r\nDELE x");
    EXPECT_THROW(c.Connect(), FtpError);
    c.SetPassword("pw");
    c.SetUser("vakto\nx");
    EXPECT_THROW(c.Connect(), FtpError);
    // A password the wire cannot carry would go out as "??????" and log in where that is the
    // password.
    c.SetUser("vakto");
    c.SetPassword(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"));
    EXPECT_THROW(c.Connect(), FtpError);
    other->Stop();
    EXPECT_EQ(other->Sessions(), 0);
}

TEST_F(FtpClientTest, PasswordNeverAppearsInFailureTexts) {
    const std::string secret = "Top$ecret-42";
    std::vector<std::string> texts;
    // The server echoes the password in every refusal it gives.
    StartServer([secret](auto& s, const std::string& verb, const std::string& arg) {
        if (verb == "PASS") {
            s.Reply("530 Wrong password " + arg);
            return true;
        }
        return false;
    });
    client->SetPassword(QString::fromStdString(secret));
    texts.push_back(FailureOf([&] { client->Connect(); }));
    for (const std::string& t : texts) {
        EXPECT_FALSE(t.empty());
        EXPECT_EQ(t.find(secret), std::string::npos) << t;
    }
}
