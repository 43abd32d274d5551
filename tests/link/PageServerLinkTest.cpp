// The page-server link over the FTP transport, whose client runs on a thread of its own: log-in,
// upload of the queue, keep-alive and every failure path, against the local page server
// (pyftpdlib) and against scripted servers. The test's thread is the station's: it never waits
// for the network, it waits for the link's outcome.
#include "Fakes.h"
#include "LocalLink.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TestClock.h"
#include "TempDir.h"
#include "TraceLines.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace vakto;

namespace {

// Scripted faults wait for time-outs: short ones keep the tests quick.
constexpr FtpTimeouts Fast{1500, 500, 1000};

using States = std::vector<LinkState>;
constexpr LinkState In = LinkState::LoggingIn;
constexpr LinkState Up = LinkState::Connected;
constexpr LinkState Down = LinkState::Disconnected;

// Three records posted while logged in, with their history copies after an older line.
const QStringList QueuedRecords{"1;1;1;Good conditions on 2 m", "1;2;1;OK1ABC 59 59 JN79",
                                "1;3;1;Special for all"};
const QStringList MarkedRecords{"1;1;0;Good conditions on 2 m", "1;2;0;OK1ABC 59 59 JN79",
                                "1;3;1;Special for all"};

void WriteQueueAndHistory(const Journal& journal) {
    WriteTextLines(journal.HistoryFile(), {"1;1;1;Earlier line;1100", QueuedRecords[0] + ";1200",
                                           QueuedRecords[1] + ";1201", QueuedRecords[2] + ";1202"});
    WriteTextLines(journal.OutgoingQueue(), QueuedRecords);
}

void ExpectQueueKeptAndMarked(const Journal& journal) {
    ASSERT_TRUE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(ReadTextLines(journal.OutgoingQueue()), MarkedRecords);
    EXPECT_EQ(ReadTextLines(journal.HistoryFile()),
              (QStringList{"1;1;1;Earlier line;1100", MarkedRecords[0] + ";1200",
                           MarkedRecords[1] + ";1201", MarkedRecords[2] + ";1202"}));
}

class LinkTest : public InTempDir {
protected:
    void Make(int port, FtpTimeouts timeouts = Fast) {
        link.reset();
        transport.reset();
        transport = std::make_unique<FtpTransport>(LocalLinkSettings(port, timeouts));
        state.ServerPassword = "pw";
        state.UploadBase = "xx9abc";
        link = std::make_unique<PageServerLink>(state, journal, *transport, clock);
        Watch(*link);
    }
    void Watch(PageServerLink& l) {
        QObject::connect(&l, &PageServerLink::StateChanged, [this](LinkState s) { shown.push_back(s); });
        QObject::connect(&l, &PageServerLink::OutgoingChanged,
                         [this] { queueExisted.push_back(FileExists(journal.OutgoingQueue())); });
        QObject::connect(&l, &PageServerLink::JournalFailure, [this](const QString& m) { failures << m; });
    }
    // Waits until the running sequence has ended.
    ::testing::AssertionResult Settled(int ms = 20000) {
        if (QTest::qWaitFor([this] { return !link->Busy(); }, ms)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the link is still busy";
    }
    void Connect() {
        link->Connect();
        EXPECT_TRUE(Settled());
    }
    void Tick() {
        link->Tick();
        EXPECT_TRUE(Settled());
    }
    // The link's keep-alive timer on the test's clock.
    const ClockTimer& timer() const { return *clock.Find(QStringLiteral("KeepAliveTimer")); }
    // The periods as the operator's page gives them: the no-op 580 s after the last log-in or
    // upload, the close 900.1 s after it (the second period is the rest). A timer never started
    // has no interval (0).
    void ExpectTimer(bool active, int interval, int stage) {
        EXPECT_EQ(timer().Active(), active);
        EXPECT_EQ(timer().Interval(), interval);
        EXPECT_EQ(static_cast<int>(link->CurrentKeepAliveStage()), stage);  // 1: first stage, 2: second
    }
    void TearDown() override {
        link.reset();
        transport.reset();
        InTempDir::TearDown();
    }

    // The link's timers run on it; its time stands still unless a test moves it.
    TestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC)};
    StationState state;
    States shown;
    // One entry per change of the queue file after a store: whether it existed then.
    std::vector<bool> queueExisted;
    QStringList failures;
    std::unique_ptr<FtpTransport> transport;
    std::unique_ptr<PageServerLink> link;
};

// Against the local page server.
class PageServerLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(server.Start(path("server"), "vakto", "pw")) << server.ErrorOutput().toStdString();
        // No time-out has to run out here: the program's own values.
        Make(server.Port(), FtpTimeouts{});
    }
    QString Uploaded(const QString& name) { return server.InputDir() + "/" + name; }
    PyFtpServer server;
};

const QStringList LogIn{"USER vakto", "PASS ****", "TYPE I", "SYST", "CWD dxp/dovaze/input"};

bool IsPortCommand(const QString& line) {
    return QRegularExpression(R"(^PORT 127,0,0,1,\d{1,3},\d{1,3}$)").match(line).hasMatch();
}

}  // namespace

TEST(RemoteFileNameTest, CountHasAtLeastThreeDigits) {
    EXPECT_EQ(RemoteFileName("xx9abc", 7), "xx9abc_007.txt");
    EXPECT_EQ(RemoteFileName("xx9abc", 0), "xx9abc_000.txt");
    EXPECT_EQ(RemoteFileName("xx9abc", 42), "xx9abc_042.txt");
    EXPECT_EQ(RemoteFileName("xx9abc", 999), "xx9abc_999.txt");
    EXPECT_EQ(RemoteFileName("xx9abc", 1000), "xx9abc_1000.txt");
    EXPECT_EQ(RemoteFileName("hb0_xx9abc_p", 12345), "hb0_xx9abc_p_12345.txt");
}

TEST_F(PageServerLinkTest, ConnectWithoutQueueLogsInChangesDirectoryAndStoresNothing) {
    link->Connect();
    EXPECT_EQ(link->State(), In) << "the log-in runs in the background";
    EXPECT_TRUE(link->Busy());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up}));
    ExpectTimer(true, 580'000, 1);
    EXPECT_EQ(server.Commands(), LogIn);
    EXPECT_TRUE(queueExisted.empty());
    EXPECT_TRUE(QDir(server.InputDir()).isEmpty());
}

TEST_F(PageServerLinkTest, ConnectWithThreeQueuedRecordsMarksThemThenUploadsOneFile) {
    WriteQueueAndHistory(journal);
    state.MsgCount = 7;
    Connect();

    EXPECT_TRUE(link->Connected());
    const QStringList cmds = server.Commands();
    ASSERT_EQ(cmds.size(), 7);
    EXPECT_EQ(cmds.mid(0, 5), LogIn);
    EXPECT_TRUE(IsPortCommand(cmds[5])) << cmds[5].toStdString();
    EXPECT_EQ(cmds[6], "STOR xx9abc_007.txt");

    // The file on the server holds the records already marked delayed.
    EXPECT_EQ(QDir(server.InputDir()).entryList(QDir::Files), QStringList{"xx9abc_007.txt"});
    EXPECT_EQ(ReadBytes(Uploaded("xx9abc_007.txt")), JoinLinesCrLf(MarkedRecords));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(queueExisted, std::vector<bool>{false});  // "Outgoing OK"
    EXPECT_EQ(ReadTextLines(journal.HistoryFile()),
              (QStringList{"1;1;1;Earlier line;1100", MarkedRecords[0] + ";1200",
                           MarkedRecords[1] + ";1201", MarkedRecords[2] + ";1202"}));
    ExpectTimer(true, 580'000, 1);
}

TEST_F(PageServerLinkTest, UploadsAreNamedAfterTheCountAndReplaceAFileOfTheSameName) {
    Connect();
    const struct {
        int count;
        const char* name;
        const char* record;
    } cases[] = {{7, "xx9abc_007.txt", "1;1;1;seven"},
                 {0, "xx9abc_000.txt", "1;1;1;zero"},
                 {1000, "xx9abc_1000.txt", "1;1;1;thousand"},
                 {7, "xx9abc_007.txt", "1;2;1;seven again"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTextLines(journal.OutgoingQueue(), {c.record});
        state.MsgCount = c.count;
        link->RecordPosted(false);
        ASSERT_TRUE(Settled());
        EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
        EXPECT_EQ(ReadBytes(Uploaded(c.name)), QByteArray(c.record) + "\r\n");
    }
    EXPECT_EQ(QDir(server.InputDir()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(link->Connected());
}

TEST_F(PageServerLinkTest, StoredBytesEqualTheQueueFileByteForByte) {
    Connect();
    // Every byte from 0x20 to 0xFF (Windows-1252 text, including the bytes it leaves
    // undefined), over several blocks, with a final line that is not a full block.
    QByteArray queue;
    for (int line = 0; line < 60; ++line) {
        queue += "1;2;1;";
        for (int b = 0x20; b <= 0xFF; ++b) queue += static_cast<char>(b);
        queue += "\r\n";
    }
    queue += "1;1;1;\x80\x81\x8d\x8f\x90\x9d\xe9\xff end\r\n";
    ASSERT_GT(queue.size(), 3 * 4096);
    WriteBytes(journal.OutgoingQueue(), queue);
    state.MsgCount = 12;
    link->RecordPosted(false);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ReadBytes(Uploaded("xx9abc_012.txt")), queue);
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
}

TEST_F(PageServerLinkTest, WireCarriesLogInStoreAndNoOpButNeverQuit) {
    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;first"});
    state.MsgCount = 1;
    Connect();
    Tick();  // 580 s: the no-op
    Tick();  // 900.1 s: closed without a command
    EXPECT_FALSE(link->Connected());
    Connect();  // a later log-in shows what reached the server in between

    const QStringList cmds = server.Commands();
    ASSERT_EQ(cmds.size(), 13) << cmds.join(" | ").toStdString();
    EXPECT_EQ(cmds.mid(0, 5), LogIn);
    EXPECT_TRUE(IsPortCommand(cmds[5]));
    EXPECT_EQ(cmds[6], "STOR xx9abc_001.txt");
    EXPECT_EQ(cmds[7], "NOOP");
    EXPECT_EQ(cmds.mid(8), LogIn);
    for (const QString& c : cmds) EXPECT_FALSE(c.startsWith("QUIT")) << c.toStdString();
}

TEST_F(PageServerLinkTest, KeepAliveSendsOneNoOpThenDropsTheConnection) {
    Connect();
    ExpectTimer(true, 580'000, 1);

    Tick();
    ExpectTimer(true, 900'100 - 580'000, 2);
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up}));
    EXPECT_EQ(server.Commands().last(), "NOOP");

    Tick();
    ExpectTimer(false, 900'100 - 580'000, 2);  // Idle, stage 2
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down}));
    EXPECT_EQ(server.Commands().size(), LogIn.size() + 1);
}

TEST_F(PageServerLinkTest, UploadStartsTheFirstPeriodAgain) {
    Connect();
    Tick();
    ExpectTimer(true, 900'100 - 580'000, 2);

    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;posted later"});
    state.MsgCount = 1;
    link->RecordPosted(false);
    ASSERT_TRUE(Settled());
    ExpectTimer(true, 580'000, 1);
    EXPECT_TRUE(link->Connected());
    EXPECT_TRUE(QFile::exists(Uploaded("xx9abc_001.txt")));
}

TEST_F(PageServerLinkTest, TicksAfterTheOperatorDisconnectedChangeNothingThatShows) {
    Connect();
    link->Disconnect();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down}));
    ExpectTimer(true, 580'000, 1);  // the timer runs on

    Tick();  // the no-op fails on the closed client
    ExpectTimer(true, 900'100 - 580'000, 2);
    EXPECT_FALSE(link->Connected());
    Tick();
    ExpectTimer(false, 900'100 - 580'000, 2);
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down}));
    EXPECT_EQ(server.Commands(), LogIn);  // no NOOP, no QUIT

    link->Disconnect();  // a repeated disconnect does no harm
    EXPECT_FALSE(link->Connected());
}

TEST_F(PageServerLinkTest, TheTimersTimeoutRunsTheTick) {
    Connect();
    clock.Advance(FirstKeepAliveMs);
    ASSERT_TRUE(QTest::qWaitFor([this] { return link->CurrentKeepAliveStage() == KeepAliveStage::Second && !link->Busy(); }, 5000));
    ExpectTimer(true, 900'100 - 580'000, 2);
    EXPECT_EQ(server.Commands().last(), "NOOP");
}

TEST_F(PageServerLinkTest, ARecordPostedDuringAStoreGoesWithTheNextStoreAndIsNotRemovedByTheFirst) {
    Connect();
    WriteTextLines(journal.HistoryFile(), {"1;1;1;first;1200"});
    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;first"});
    state.MsgCount = 1;
    link->RecordPosted(false);
    ASSERT_TRUE(link->Busy());
    // Posted while the store runs: with the flag 0 for now, as the window wrote it.
    EXPECT_FALSE(link->PostsLive());
    AppendTextLine(journal.HistoryFile(), "1;2;0;second;1201", true);
    AppendTextLine(journal.OutgoingQueue(), "1;2;0;second", true);
    state.MsgCount = 2;
    link->RecordPosted(true);
    ASSERT_TRUE(Settled());

    // The first store carried the first record alone and removed only it; the second, named
    // after its own count, carried the second, which counts as posted live once the first store
    // left the link logged in.
    EXPECT_EQ(ReadBytes(Uploaded("xx9abc_001.txt")), QByteArray("1;1;1;first\r\n"));
    EXPECT_EQ(ReadBytes(Uploaded("xx9abc_002.txt")), QByteArray("1;2;1;second\r\n"));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(ReadTextLines(journal.HistoryFile()), (QStringList{"1;1;1;first;1200", "1;2;1;second;1201"}));
    EXPECT_EQ(server.Commands().filter("STOR").size(), 2);
}

// No server at all: before the first log-in nothing may reach for the network. A connect
// attempt would show up in the states, since nothing listens on the port.
class OfflineLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Make(1);
    }
};

TEST_F(OfflineLinkTest, NothingHappensBeforeTheFirstLogIn) {
    link->Tick();
    EXPECT_FALSE(link->Busy());
    ExpectTimer(false, 0, 0);
    EXPECT_TRUE(shown.empty());
    WriteTextLines(journal.OutgoingQueue(), {"1;1;0;offline"});
    link->RecordPosted(false);  // not connected: nothing
    EXPECT_FALSE(link->Busy());
    EXPECT_TRUE(FileExists(journal.OutgoingQueue()));
    EXPECT_TRUE(shown.empty());
}

// Against scripted servers.
class FaultLinkTest : public LinkTest {
protected:
    void Start(ScriptedFtpServer::Handler handler = {}) {
        server = std::make_unique<ScriptedFtpServer>(std::move(handler));
        ASSERT_TRUE(server->Start());
        Make(server->Port());
    }
    void TearDown() override {
        LinkTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ScriptedFtpServer> server;
};

TEST_F(FaultLinkTest, AFailedLogInGoesRedSilentlyMarksTheQueueAndLeavesTheTimerOff) {
    struct Case {
        const char* name;
        std::function<void()> server;  // starts the server (or none) and makes the link
        QString password;
        bool refused;                  // the server refused the password
    } const cases[] = {
        {"a refused password", [this] { Start(); }, "wrong", true},
        {"a refused TCP connection", [this] { Make(UnusedLocalPort()); }, "pw", false},
        {"no reply during the log-in",
         [this] { Start([](auto&, const std::string& verb, const std::string&) { return verb == "TYPE"; }); }, "pw",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.server();
        shown.clear();
        failures.clear();
        queueExisted.clear();
        WriteQueueAndHistory(journal);
        QSignalSpy refused(link.get(), &PageServerLink::LogInRefused);
        state.ServerPassword = c.password;
        Connect();
        EXPECT_FALSE(link->Connected());
        EXPECT_EQ(shown, (States{In, Down}));
        ExpectQueueKeptAndMarked(journal);
        ExpectTimer(false, 0, 0);  // off on the first attempt of the run
        if (server) {
            EXPECT_EQ(server->Count("CWD"), 0);
        }
        EXPECT_TRUE(queueExisted.empty());
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(refused.count(), c.refused ? 1 : 0);
        server.reset();
    }
}

TEST_F(FaultLinkTest, ThePasswordIsTakenBeforeEveryConnectAndARefusalKeepsARunningTimer) {
    Start();
    WriteQueueAndHistory(journal);
    QSignalSpy refused(link.get(), &PageServerLink::LogInRefused);
    state.ServerPassword = "wrong";
    Connect();
    EXPECT_EQ(refused.count(), 1);

    // The password is taken from the station state before every connect.
    state.ServerPassword = "pw";
    Connect();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(server->Count("PASS wrong"), 1);
    EXPECT_EQ(server->Count("PASS pw"), 1);
    EXPECT_EQ(refused.count(), 1);

    // Down with the timer running: a refused log-in keeps it running as it was.
    Tick();
    link->Disconnect();
    state.ServerPassword = "wrong again";
    Connect();
    EXPECT_FALSE(link->Connected());
    ExpectTimer(true, 900'100 - 580'000, 2);
}

TEST_F(FaultLinkTest, ServerRefusingEveryStoreCostsOneReconnectThenStaysDown) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("553 Could not create file");
        return true;
    });
    WriteQueueAndHistory(journal);
    state.MsgCount = 3;
    Connect();

    EXPECT_EQ(server->Count("USER"), 2);
    EXPECT_EQ(server->Count("STOR xx9abc_003.txt"), 2);
    EXPECT_EQ(server->Sessions(), 2);
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down, In, Up, Down}));
    ExpectQueueKeptAndMarked(journal);
    EXPECT_TRUE(queueExisted.empty());
    ExpectTimer(true, 580'000, 1);  // restarted by the second log-in

    // A record posted later does nothing while down.
    link->RecordPosted(false);
    EXPECT_FALSE(link->Busy());
    EXPECT_EQ(server->Count("USER"), 2);
}

TEST_F(FaultLinkTest, ConnectionDroppedDuringTheStoreIsRecoveredByOneReconnect) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR" || s.Number() != 1) return false;
        s.Reply("150 Opening");
        const int fd = s.ConnectData();
        s.ReadData(fd, 10);
        ScriptedFtpServer::Session::CloseFd(fd);
        s.CloseControl();
        return true;
    });
    WriteQueueAndHistory(journal);
    state.MsgCount = 3;
    Connect();

    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down, In, Up}));
    ASSERT_EQ(server->Stored().size(), 1u);
    EXPECT_EQ(server->Stored()[0].first, "xx9abc_003.txt");
    EXPECT_EQ(QByteArray::fromStdString(server->Stored()[0].second), JoinLinesCrLf(MarkedRecords));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(queueExisted, std::vector<bool>{false});
    ExpectTimer(true, 580'000, 1);
}

TEST_F(FaultLinkTest, RefusedChangeOfDirectoryGoesDownWithTheTimerRestarted) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "CWD") return false;
        s.Reply("550 No such directory");
        return true;
    });
    WriteQueueAndHistory(journal);
    Connect();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down}));
    EXPECT_EQ(server->Count("STOR"), 0);
    ExpectQueueKeptAndMarked(journal);
    ExpectTimer(true, 580'000, 1);  // Down, stage 1
}

TEST_F(FaultLinkTest, FailedNoOpKeepsTheConnectionUntilTheNextConnectClosesIt) {
    // The no-op gets no reply within the read time-out.
    Start([](auto&, const std::string& verb, const std::string&) { return verb == "NOOP"; });
    Connect();
    Tick();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Up, Down}));
    ExpectTimer(true, 900'100 - 580'000, 2);

    // The first connect fails at once on the open connection, and its failure path closes it.
    Connect();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(server->Sessions(), 1);
    EXPECT_EQ(server->Count("USER"), 1);

    // The next one connects.
    Connect();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(server->Sessions(), 2);
    ExpectTimer(true, 580'000, 1);
}

TEST_F(FaultLinkTest, StageTwoTickClosesAConnectionLeftOpenByAFailedNoOp) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "NOOP") return false;
        s.Reply("421 Service not available");  // refused, but the connection stays
        return true;
    });
    Connect();
    Tick();
    EXPECT_FALSE(link->Connected());
    Tick();
    ExpectTimer(false, 900'100 - 580'000, 2);
    EXPECT_EQ(shown, (States{In, Up, Down}));
    // Closed by the stage-two tick: the next log-in is a new session at once.
    Connect();
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(server->Sessions(), 2);
}

TEST_F(FaultLinkTest, CancelledLogInCountsAsAFailedOneAtOnce) {
    // A server that takes the connection and the user name, then never answers again: the
    // operator clicks the amber button.
    Start([](auto&, const std::string& verb, const std::string&) { return verb == "USER"; });
    Make(server->Port(), FtpTimeouts{8000, 10000, 10000});
    WriteQueueAndHistory(journal);
    link->Connect();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->Count("USER") == 1; }, 5000));
    QElapsedTimer clock;
    clock.start();
    link->CancelLogIn();
    ASSERT_TRUE(Settled(5000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(shown, (States{In, Down}));
    ExpectQueueKeptAndMarked(journal);
}

TEST_F(FaultLinkTest, OperatorDisconnectDuringAStoreEndsItWithoutAReconnect) {
    // The data connection is opened and then nothing more comes: the store hangs.
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("150 Opening");
        return true;
    });
    Make(server->Port(), FtpTimeouts{8000, 10000, 10000});
    Connect();
    WriteQueueAndHistory(journal);
    link->RecordPosted(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->Count("STOR") == 1; }, 5000));
    link->Disconnect();
    ASSERT_TRUE(Settled(5000));
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(server->Count("USER"), 1) << "no reconnect after the operator's disconnect";
    ExpectQueueKeptAndMarked(journal);
}

// When the journal files cannot be written, the file error must reach the window's error box;
// no network failure hides it and nothing is uploaded past it.
class JournalFailureTest : public FaultLinkTest {
protected:
    // The history becomes a link to a file that can be read but never written, not even by
    // root (a read-only kernel attribute): the marking changes the history's flags in place.
    void MakeHistoryUnwritable() {
        QFile::remove(journal.HistoryFile());
#ifdef Q_OS_WIN
        FAIL() << "no read-only kernel file to link to on Windows";
#else
        ASSERT_EQ(::symlink("/sys/devices/system/cpu/online", QFile::encodeName(journal.HistoryFile()).constData()), 0);
#endif
    }
};

TEST_F(JournalFailureTest, TheErrorIsRaisedTheConnectionStaysDownAndNothingGoesUpPastIt) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink) to a read-only kernel file, which Windows does not have";
#else
    struct Case {
        const char* name;
        bool storeFails;  // the history can be written until the store fails, which the server refuses
        QString password;
        States shown;
        int stores;
    } const cases[] = {
        // After a successful log-in the connection goes down again.
        {"the marking after a successful log-in", false, "pw", States{In, Up, Down}, 0},
        {"the marking after a refused log-in", false, "wrong", States{In, Down}, 0},
        // No reconnect follows.
        {"the marking after a failed store", true, "pw", States{In, Up, Down}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeFails) {
            Start([this](auto& s, const std::string& verb, const std::string&) {
                if (verb != "STOR") return false;
                MakeHistoryUnwritable();
                s.Reply("553 Could not create file");
                return true;
            });
        } else {
            Start();
        }
        shown.clear();
        failures.clear();
        QFile::remove(journal.HistoryFile());
        WriteQueueAndHistory(journal);
        if (!c.storeFails) MakeHistoryUnwritable();
        state.ServerPassword = c.password;
        Connect();
        EXPECT_EQ(failures.size(), 1);
        EXPECT_FALSE(link->Connected());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(server->Count("USER"), 1);
        EXPECT_EQ(server->Count("STOR"), c.stores);
        EXPECT_TRUE(FileExists(journal.OutgoingQueue()));
        link.reset();
        server.reset();
    }
    QFile::remove(journal.HistoryFile());
#endif
}

namespace {

// A queue file that cannot be removed after the store, as on a disk gone read-only.
class UndeletableQueueLink : public PageServerLink {
public:
    using PageServerLink::PageServerLink;
    int removals = 0;

protected:
    void RemoveUploaded(const QByteArray&) override {
        ++removals;
        throw VaktoError("Cannot delete file \"VaktoOutgoing.txt\". Read-only file system");
    }
};

}  // namespace

TEST_F(FaultLinkTest, QueueThatCannotBeRemovedFailsTheUploadAndKeepsTheRecords) {
    Start();
    link.reset();
    auto undeletable = std::make_unique<UndeletableQueueLink>(state, journal, *transport);
    Watch(*undeletable);
    WriteQueueAndHistory(journal);
    QStringList uploads;
    {
        TraceLines trace("vakto.link");
        undeletable->Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !undeletable->Busy(); }, 20000));
        uploads = trace.Containing("upload failed");
    }
    ASSERT_EQ(uploads.size(), 2);  // each failed upload leaves its trace
    EXPECT_TRUE(uploads[0].contains("Read-only file system")) << uploads[0].toStdString();
    EXPECT_EQ(undeletable->removals, 2);  // the store, one reconnect, the store again
    EXPECT_EQ(server->Count("USER"), 2);
    EXPECT_EQ(server->Count("STOR"), 2);
    EXPECT_FALSE(undeletable->Connected());
    EXPECT_EQ(shown.back(), Down);
    ExpectQueueKeptAndMarked(journal);
    EXPECT_TRUE(queueExisted.empty());  // the panel still says pending
    EXPECT_TRUE(failures.isEmpty()) << "no error box: the post that started it completed";
}
