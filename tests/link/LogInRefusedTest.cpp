// A password the server refuses (530 to PASS) is told apart from every other failure, so that
// the program can offer to forget a password kept in the keyring.
#include "Fakes.h"
#include "LocalLink.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"

#include "link/FtpClient.h"
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vakto;

namespace {

// The row without a reply has to run into one of these time-outs, so they are short.
constexpr FtpTimeouts Fast{1500, 500, 1000};

enum class Failure { None, Refused, Other };

// Sorts the outcome by exception type. The refusal is caught ahead of the general FtpError,
// because a handler for a base class placed first would also take the refusal and report Other.
Failure ConnectWith(int port, const std::string& password) {
    FtpClient client(Fast);
    client.SetHost("127.0.0.1");
    client.SetPort(port);
    client.SetUser("vakto");
    client.SetPassword(QString::fromStdString(password));
    try {
        client.Connect();
    } catch (const FtpLogInRefused&) {
        // By the time the refusal reaches the caller, the client must already have closed its
        // connection.
        EXPECT_FALSE(client.IsOpen());
        return Failure::Refused;
    } catch (const FtpError&) {
        return Failure::Other;
    }
    return Failure::None;
}

TEST(LogInRefused, OnlyA530ToThePasswordCountsAsRefused) {
    struct Case {
        std::string verb;
        std::string reply;  // empty: no reply at all (time-out)
        Failure expected;
    };
    // The code 530 alone is not enough: after USER or TYPE it counts as Other. The second row
    // spreads one reply over two lines, ended by "530 " with a space. In the last row the empty
    // verb matches no command, so the log-in runs unscripted and succeeds.
    const Case cases[] = {
        {"PASS", "530 Login incorrect.", Failure::Refused},
        {"PASS", "530-Login incorrect\r\n530 try again", Failure::Refused},
        {"PASS", "500 Syntax error", Failure::Other},
        {"PASS", "421 Service not available", Failure::Other},
        {"PASS", "", Failure::Other},
        {"USER", "530 Not allowed here", Failure::Other},
        {"TYPE", "530 Not logged in", Failure::Other},
        {"", "", Failure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb + " -> " + c.reply);
        ScriptedFtpServer server([c](auto& s, const std::string& verb, const std::string&) {
            if (verb != c.verb) return false;
            if (!c.reply.empty()) s.Reply(c.reply);
            return true;
        });
        ASSERT_TRUE(server.Start());
        EXPECT_EQ(ConnectWith(server.Port(), "pw"), c.expected);
    }
}


// The real page server refuses a wrong password; the link tells of it once per refusal and of
// nothing else.
class LogInRefusedLink : public InTempDir {};

TEST_F(LogInRefusedLink, TheLinkTellsOfARefusalAfterGoingDown) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("server"), "vakto", "right")) << server.ErrorOutput().toStdString();

    StationState state;
    state.UploadBase = "xx9abc";
    auto make = [&](int port) { return std::make_unique<FtpTransport>(LocalLinkSettings(port)); };
    auto transport = make(server.Port());
    auto link = std::make_unique<PageServerLink>(state, journal, *transport);
    int refusals = 0;
    // -1 means never told, 0 told while down, 1 told while still connected.
    int connectedWhenTold = -1;
    // The connection ends with its sender, so this has to run again for each new link.
    const auto watch = [&] {
        QObject::connect(link.get(), &PageServerLink::LogInRefused, [&] {
            ++refusals;
            connectedWhenTold = link->Connected();
        });
    };
    watch();
    const auto connect = [&] {
        link->Connect();
        // Waiting runs the event loop, and a failed ASSERT leaves only this lambda, not the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link->Busy(); }, 20000));
    };

    state.ServerPassword = "wrong";
    connect();
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(connectedWhenTold, 0);

    // Changed in the station state alone: the same link must pick it up at its next connect.
    state.ServerPassword = "right";
    connect();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(refusals, 1);
    link->Disconnect();

    // A server that cannot be reached is no refusal.
    link.reset();
    // The old link was built on the old transport, so it is released before this assignment
    // destroys that.
    transport = make(UnusedLocalPort());
    link = std::make_unique<PageServerLink>(state, journal, *transport);
    watch();
    connect();
    EXPECT_FALSE(link->Connected());
    // The count runs on from the first refusal, so 1 means nothing was added.
    EXPECT_EQ(refusals, 1);
}

}  // namespace
