// A password the server refuses (530 to PASS) is told apart from every other failure, so that
// the program can offer to forget a password kept in the keyring.
#include "Fakes.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"

#include "server/FtpClient.h"
#include "server/ServerConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vakto;

namespace {

constexpr FtpTimeouts Fast{1500, 500, 1000};

enum class Failure { None, Refused, Other };

Failure ConnectWith(int port, const std::string& password) {
    FtpClient client(Fast);
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.setUser("vakto");
    client.setPassword(QString::fromStdString(password));
    try {
        client.Connect();
    } catch (const FtpLogInRefused&) {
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


// The real page server refuses a wrong password; the handler hears of it once per refusal and
// of nothing else.
class LogInRefusedConnection : public InTempDir {};

TEST_F(LogInRefusedConnection, TheConnectionTellsItsHandlerAfterGoingDown) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("server"), "vakto", "right"))
        << server.ErrorOutput().toStdString();

    StationState state;
    state.UploadBase = "xx9abc";
    FakeIndicator indicator;
    FakeStatus status;
    FtpClient ftp(FtpTimeouts{});
    ftp.setHost("127.0.0.1");
    ftp.setPort(server.Port());
    ftp.setUser("vakto");
    ServerConnection connection(state, journal, ftp, indicator, status);
    int refusals = 0;
    int connectedWhenTold = -1;
    connection.SetLogInRefusedHandler([&] {
        ++refusals;
        connectedWhenTold = state.Connected;
    });

    state.ServerPassword = "wrong";
    connection.ConnectServer();
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(connectedWhenTold, 0);
    EXPECT_FALSE(ftp.IsOpen());

    state.ServerPassword = "right";
    connection.ConnectServer();
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(refusals, 1);
    connection.DisconnectByOperator();

    // A server that cannot be reached is no refusal.
    ftp.setPort(UnusedLocalPort());
    connection.ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(refusals, 1);
}

}  // namespace
