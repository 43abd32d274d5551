// The station's hints as the window shows them: how many records wait to go up and when the
// last upload was confirmed, the connection's state in words, the log-ins by itself that Send,
// Auto connect and the queue start and stop, and the password asked for after a refusal. The
// link's transport is a fake the test ends itself; the clock is the test's.
#include "FakeTransport.h"
#include "TempDir.h"
#include "TestClock.h"

#include "common/TextFile.h"
#include "station/Station.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

class StationHints : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The keep-alive is not what these tests are about: it stays off the moved clock.
        clock.Hold(QStringLiteral("KeepAliveTimer"));
        state.StationCall = QStringLiteral("XX1DX");
        state.ServerPassword = QStringLiteral("pw");
        state.Host = QStringLiteral("ftp.example.org");
        station = std::make_unique<Station>(
            state, path("vakto.ini"), journal, FtpTimeouts{},
            [this](const StationState&) {
                auto t = std::make_unique<FakeTransport>();
                transport = t.get();
                return t;
            },
            &clock);
        QObject::connect(station.get(), &Station::OutgoingHintChanged,
                         [this](const QString& hint) { outgoingHints << hint; });
        QObject::connect(station.get(), &Station::ConnectionHintChanged,
                         [this](const QString& hint) { connectionHints << hint; });
        station->StartUp();
    }
    void TearDown() override {
        station.reset();
        InTempDir::TearDown();
    }
    void Send(const QString& text) { ASSERT_EQ(station->Send(text, {}), Station::SendOutcome::Posted); }

    TestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 40, 10), Qt::UTC)};
    StationState state;
    std::unique_ptr<Station> station;
    FakeTransport* transport = nullptr;
    QStringList outgoingHints;
    QStringList connectionHints;
};

}  // namespace

TEST_F(StationHints, TheOutgoingHintCountsWhatWaitsAndTellsTheLastUpload) {
    EXPECT_EQ(outgoingHints, QStringList{"Nothing waits to go up\nNo upload confirmed in this run yet"});
    EXPECT_EQ(connectionHints, QStringList{"Not connected\nClick to log in"});

    Send("one");
    EXPECT_EQ(station->OutgoingHint(), "1 record waits to go up\nNo upload confirmed in this run yet");
    Send("two");
    Send("three");
    EXPECT_EQ(outgoingHints.last(), "3 records wait to go up\nNo upload confirmed in this run yet");

    // Logged in at 12:41: the three go up in one store, confirmed at 12:42.
    clock.Advance(50 * 1000);
    station->Connect();
    transport->Finish(Outcome::Done);
    EXPECT_EQ(connectionHints.last(), "Logged in since 12:41 UTC\nClick to disconnect");
    clock.Advance(60 * 1000);
    transport->Finish(Outcome::Done);
    EXPECT_EQ(outgoingHints.last(), "Nothing waits to go up\nLast upload confirmed at 12:42 UTC");

    // Disconnected, a record waits; deleted from the queue, it waits no more.
    station->Disconnect();
    Send("four");
    EXPECT_EQ(outgoingHints.last(), "1 record waits to go up\nLast upload confirmed at 12:42 UTC");
    station->DeleteOutgoing();
    EXPECT_EQ(outgoingHints.last(), "Nothing waits to go up\nLast upload confirmed at 12:42 UTC");
    // Each change is told once.
    for (qsizetype i = 1; i < outgoingHints.size(); ++i) EXPECT_NE(outgoingHints[i], outgoingHints[i - 1]);
}

TEST_F(StationHints, SendConnectsAtOnceAndAutoConnectStartsAndStopsTheLogInsByItself) {
    state.AutoConnect = AutoConnect::On;
    Send("one");  // auto-connect: a log-in at once
    ASSERT_EQ(transport->Count("open"), 1);
    LinkFailure noAnswer;
    noAnswer.reason = LinkFailure::Reason::NoAnswer;
    noAnswer.waitedMs = 8000;
    transport->Finish(Outcome::Failed, noAnswer);
    EXPECT_EQ(station->ConnectionHint(), "No answer from ftp.example.org within 8 s at 12:40 UTC\n"
                                         "Next attempt at 12:40:40 UTC\nClick to log in");

    // A Send while an attempt is planned logs in at once, not when the plan says.
    clock.Advance(5000);
    Send("two");
    EXPECT_EQ(transport->Count("open"), 2);
    transport->Finish(Outcome::Failed, noAnswer);

    // Auto connect turned off through the station: nothing by itself.
    state.AutoConnect = AutoConnect::Off;
    station->AutoConnectChanged();
    EXPECT_EQ(connectionHints.last(), "No answer from ftp.example.org within 8 s at 12:40 UTC\n"
                                      "With Setup, Auto connect on, Vakto would log in again by itself\nClick to log in");
    clock.Advance(3600 * 1000);
    EXPECT_EQ(transport->Count("open"), 2);
    state.AutoConnect = AutoConnect::On;
    station->AutoConnectChanged();
    ASSERT_TRUE(clock.AdvanceToNext());
    EXPECT_EQ(transport->Count("open"), 3);
    EXPECT_EQ(state.ServerPassword, "pw");
}

TEST_F(StationHints, ARefusedPasswordIsAskedForUntilANewOneIsGiven) {
    QSignalSpy refused(station.get(), &Station::LogInRefused);
    EXPECT_FALSE(station->AsksForPassword());
    station->Connect();
    transport->Finish(Outcome::LogInRefused);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(station->AsksForPassword());
    EXPECT_EQ(connectionHints.last(), "Log-in refused by the page server (reply 530) at 12:40 UTC: check the "
                                      "password\nClick to type the password again");

    // The new password logs in at once, with no further click.
    state.ServerPassword = QStringLiteral("new pw");
    station->PasswordChanged();
    EXPECT_FALSE(station->AsksForPassword());
    EXPECT_EQ(transport->operations.last(), "open new pw") << "the log-in takes the new one";
    EXPECT_EQ(connectionHints.last(), "Logging in to ftp.example.org\nClick to give the log-in up");
    station->Connect();
    EXPECT_EQ(transport->Count("open"), 2) << "a click meanwhile starts no second log-in";
    transport->Finish(Outcome::Done);
    EXPECT_EQ(connectionHints.last(), "Logged in since 12:40 UTC\nClick to disconnect");
}
