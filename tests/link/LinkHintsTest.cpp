// The connection button's hint says what the link does and, after a failure, the step, the reason
// and the UTC time, from what real servers did: scripted faults and the local page server. It
// never carries a reply's text or the password.
#include "LocalLink.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"
#include "TestClock.h"

#include "common/TextFile.h"
#include "link/FtpTransport.h"
#include "link/LinkHints.h"
#include "link/PageServerLink.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

using namespace vakto;

namespace {

// Scripted faults wait for time-outs: short ones keep the tests quick.
constexpr FtpTimeouts Fast{1500, 1000, 1000};

const QString Password = QStringLiteral("Sesame-42");
// With Auto connect off, a failure's hint says what it would do.
const QString WouldRetry = QStringLiteral("\nWith Setup, Auto connect on, Vakto would log in again by itself");
// Every scripted reply carries this, so that a hint quoting a reply shows it.
const std::string ReplyWord = "XYZZY";

class LinkHints : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The keep-alive is not what these tests are about: it stays off the moved clock.
        clock.Hold(QStringLiteral("KeepAliveTimer"));
        state.ServerPassword = Password;
        state.UploadBase = "xx9abc";
    }
    // One log-in with a record waiting, against the link settings given; returns the hint.
    QString HintAfterLogIn(const FtpLinkSettings& settings) {
        WriteTextLines(journal.OutgoingQueue(), {"1;1;1;Good conditions on 2 m"});
        link.reset();
        transport = std::make_unique<FtpTransport>(settings);
        link = std::make_unique<PageServerLink>(state, journal, *transport, clock);
        link->Connect();
        EXPECT_TRUE(Settled());
        return Hint();
    }
    QString Hint() const { return ConnectionHint(link->Status(), QStringLiteral("127.0.0.1")); }
    ::testing::AssertionResult Settled(int ms = 20000) {
        if (QTest::qWaitFor([this] { return !link->Busy(); }, ms)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the link is still busy";
    }
    void TearDown() override {
        link.reset();
        transport.reset();
        InTempDir::TearDown();
    }

    // 12:34:56 UTC: the hints give the minute.
    TestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 34, 56), Qt::UTC)};
    StationState state;
    std::unique_ptr<FtpTransport> transport;
    std::unique_ptr<PageServerLink> link;
};

TEST_F(LinkHints, EachFailureOfAScriptedServerInWords) {
    struct Case {
        const char* name;
        std::string verb;   // the command the server answers with reply
        std::string reply;  // empty: no reply at all; "close": the connection is closed
        bool tls;
        QString hint;
    };
    // Auto connect is off: the hint says it would log in again by itself.
    const QString click = QStringLiteral("\nWith Setup, Auto connect on, Vakto would log in again by itself\nClick to log in");
    const Case cases[] = {
        {"refused password", "PASS", "530 " + ReplyWord, false,
         "Log-in refused by the page server (reply 530) at 12:34 UTC: check the password\n"
         "Click to type the password again"},
        {"no answer", "USER", "", false, "No answer from 127.0.0.1 within 1 s at 12:34 UTC" + click},
        {"refused store", "STOR", "550 " + ReplyWord, false,
         "The page server did not take the upload (reply 550) at 12:34 UTC" + click},
        {"TLS refused", "AUTH", "534 " + ReplyWord, true,
         "The page server refused TLS (reply 534) at 12:34 UTC: it must offer explicit TLS (AUTH TLS)" + click},
        {"input folder refused", "CWD", "550 " + ReplyWord, false,
         "The page server refused the input folder (reply 550) at 12:34 UTC" + click},
        {"other log-in refusal", "TYPE", "421 " + ReplyWord, false,
         "The page server refused the log-in (reply 421) at 12:34 UTC" + click},
        {"connection closed", "USER", "close", false,
         "The connection to the page server broke during the log-in at 12:34 UTC" + click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server([c](ScriptedFtpServer::Session& s, const std::string& verb, const std::string&) {
            if (verb != c.verb) return false;
            if (c.reply == "close") s.CloseControl();
            else if (!c.reply.empty()) s.Reply(c.reply);
            return true;
        });
        server.password = Password.toStdString();
        ASSERT_TRUE(server.Start());
        FtpLinkSettings settings = LocalLinkSettings(server.Port(), Fast);
        settings.tls = c.tls;
        const QString hint = HintAfterLogIn(settings);
        EXPECT_EQ(hint, c.hint);
        EXPECT_FALSE(hint.contains(QString::fromStdString(ReplyWord))) << "never a reply's text";
        EXPECT_FALSE(hint.contains(Password)) << "never the password";
        EXPECT_FALSE(link->Connected());
    }
}

TEST_F(LinkHints, NothingListeningAndTlsThatFailsInWords) {
    EXPECT_EQ(HintAfterLogIn(LocalLinkSettings(UnusedLocalPort(), Fast)),
              "127.0.0.1 refused the connection at 12:34 UTC: no page server answers there" + WouldRetry + "\nClick to log in");

    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("server"), "vakto", Password, PyFtpServer::Options{.tls = true}))
        << server.ErrorOutput().toStdString();
    FtpLinkSettings settings = LocalLinkSettings(server.Port(), Fast);
    settings.tls = true;
    // A self-signed certificate that the system's store does not know.
    EXPECT_EQ(HintAfterLogIn(settings),
              "TLS with 127.0.0.1 failed at 12:34 UTC: the handshake broke off or the certificate was not "
              "accepted" + WouldRetry + "\nClick to log in");
    // A pinned certificate that is not the server's.
    QString wrong = server.Fingerprint();
    wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    settings.tlsFingerprint = wrong;
    EXPECT_EQ(HintAfterLogIn(settings),
              "The certificate of 127.0.0.1 does not have the set fingerprint at 12:34 UTC: check the fingerprint in "
              "Setup, Page server" + WouldRetry + "\nClick to log in");
    // The right one: logged in, and the record went up.
    settings.tlsFingerprint = server.Fingerprint();
    EXPECT_EQ(HintAfterLogIn(settings), "Logged in since 12:34 UTC\nClick to disconnect");
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
}

TEST_F(LinkHints, TheStatesAndTheOperatorsChoicesInWords) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("server"), "vakto", Password)) << server.ErrorOutput().toStdString();
    transport = std::make_unique<FtpTransport>(LocalLinkSettings(server.Port()));
    link = std::make_unique<PageServerLink>(state, journal, *transport, clock);
    EXPECT_EQ(Hint(), "Not connected\nClick to log in");

    clock.Set(QDateTime(QDate(2024, 1, 15), QTime(12, 31, 5), Qt::UTC));
    link->Connect();
    EXPECT_EQ(Hint(), "Logging in to 127.0.0.1\nClick to give the log-in up");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Hint(), "Logged in since 12:31 UTC\nClick to disconnect");

    // The keep-alive closes the quiet connection: the hint says when and why.
    clock.Advance(15 * 60 * 1000);  // 12:46:05
    link->Tick();
    ASSERT_TRUE(Settled());
    link->Tick();
    EXPECT_EQ(Hint(), "Closed at 12:46 UTC after 15 minutes without an upload\nClick to log in");

    link->Connect();
    ASSERT_TRUE(Settled());
    clock.Advance(60 * 1000);
    link->Disconnect();
    EXPECT_EQ(Hint(), "Disconnected at 12:47 UTC\nClick to log in");
}

TEST_F(LinkHints, ALogInGivenUpAndAKeepAliveRefusedInWords) {
    std::atomic<bool> answerUser{false};
    ScriptedFtpServer server([&answerUser](ScriptedFtpServer::Session& s, const std::string& verb, const std::string&) {
        if (verb == "USER" && !answerUser) return true;  // no answer: the log-in hangs
        if (verb != "NOOP") return false;
        s.Reply("500 " + ReplyWord);
        return true;
    });
    server.password = Password.toStdString();
    ASSERT_TRUE(server.Start());
    transport = std::make_unique<FtpTransport>(LocalLinkSettings(server.Port(), FtpTimeouts{8000, 10000, 10000}));
    link = std::make_unique<PageServerLink>(state, journal, *transport, clock);
    link->Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Count("USER") == 1; }, 10000));
    link->CancelLogIn();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Hint(), "Log-in given up at 12:34 UTC\nClick to log in");

    answerUser = true;
    link->Connect();
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(link->Connected());
    link->Tick();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Hint(), "The page server refused the keep-alive (reply 500) at 12:34 UTC" + WouldRetry + "\nClick to log in");
}

TEST(LinkHintWords, TimesWaitsAndCountsReadAsTheOperatorExpects) {
    const QDateTime at(QDate(2024, 1, 15), QTime(9, 5, 59), Qt::UTC);
    LinkFailure noAnswer;
    noAnswer.reason = LinkFailure::Reason::NoAnswer;
    noAnswer.waitedMs = 8000;
    EXPECT_EQ(FailureHint(noAnswer, "ftp.example.org", at), "No answer from ftp.example.org within 8 s at 09:05 UTC");
    noAnswer.waitedMs = 1500;
    noAnswer.step = LinkFailure::Step::Upload;
    EXPECT_EQ(FailureHint(noAnswer, "ftp.example.org", at),
              "No answer from ftp.example.org to the upload within 1.5 s at 09:05 UTC");
    // A time given in another zone is told in UTC.
    EXPECT_EQ(HintTime(at.toOffsetFromUtc(3600)), "09:05 UTC");

    LinkStatus status;
    status.down = LinkStatus::Down::Failed;
    status.failure.reason = LinkFailure::Reason::Refused;
    status.failure.step = LinkFailure::Step::Upload;
    status.failure.replyCode = 550;
    status.since = at;
    status.nextAttempt = at.addSecs(30);
    EXPECT_EQ(ConnectionHint(status, "ftp.example.org"),
              "The page server did not take the upload (reply 550) at 09:05 UTC\nNext attempt at 09:06:29 UTC\n"
              "Click to log in");

    const QDateTime upload(QDate(2024, 1, 15), QTime(12, 31), Qt::UTC);
    EXPECT_EQ(OutgoingHint(true, 3, upload), "3 records wait to go up\nLast upload confirmed at 12:31 UTC");
    EXPECT_EQ(OutgoingHint(true, 1, QDateTime()), "1 record waits to go up\nNo upload confirmed in this run yet");
    EXPECT_EQ(OutgoingHint(false, 0, upload), "Nothing waits to go up\nLast upload confirmed at 12:31 UTC");
    EXPECT_EQ(OutgoingHint(true, -1, QDateTime()), "Records wait to go up\nNo upload confirmed in this run yet");
}

}  // namespace
