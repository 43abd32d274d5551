// The server connection over the real FTP client: log-in, upload of the queue, keep-alive and
// every failure path, against the local page server (pyftpdlib) and against scripted servers.
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "Fakes.h"
#include "TempDir.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "journal/MessageRecord.h"
#include "server/ServerConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace vakto;

namespace {

// Scripted faults wait for time-outs: short ones keep the tests quick.
constexpr FtpTimeouts Fast{1500, 500, 1000};

using Shown = std::vector<bool>;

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

class ConnectionTest : public InTempDir {
protected:
    ConnectionTest() {
        status.onUpdate = [this] { queueExisted.push_back(FileExists(journal.OutgoingQueue())); };
    }
    void Make(int port, FtpTimeouts timeouts = Fast) {
        ftp = std::make_unique<FtpClient>(timeouts);
        ftp->setHost("127.0.0.1");
        ftp->setPort(port);
        ftp->setUser("vakto");
        ftp->setPassword("stale value, replaced before every connect");
        state.ServerPassword = "pw";
        state.UploadBase = "xx9abc";
        connection = std::make_unique<ServerConnection>(state, journal, *ftp, indicator, status);
    }
    QTimer& timer() { return connection->Timer_KeepAlive(); }
    void ExpectTimer(bool active, int interval, int stage) {
        EXPECT_EQ(timer().isActive(), active);
        EXPECT_EQ(timer().interval(), interval);
        EXPECT_EQ(state.KeepAliveStage, stage);
    }
    void TearDown() override {
        EXPECT_EQ(indicator.depth, 0);
        EXPECT_FALSE(indicator.unbalanced);
        connection.reset();
        ftp.reset();
        InTempDir::TearDown();
    }

    StationState state;
    FakeIndicator indicator;
    FakeStatus status;
    // One entry per status update: whether the queue file existed at that moment.
    std::vector<bool> queueExisted;
    std::unique_ptr<FtpClient> ftp;
    std::unique_ptr<ServerConnection> connection;
};

// Against the local page server.
class PageServerConnectionTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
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

TEST_F(PageServerConnectionTest, ConnectWithoutQueueLogsInChangesDirectoryAndStoresNothing) {
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(indicator.shown, Shown{true});
    ExpectTimer(true, FirstKeepAliveMs, 1);
    EXPECT_EQ(server.Commands(), LogIn);
    EXPECT_TRUE(queueExisted.empty());
    EXPECT_TRUE(QDir(server.InputDir()).isEmpty());
    EXPECT_GE(indicator.busyCalls, 2);
    EXPECT_TRUE(ftp->IsOpen());
}

TEST_F(PageServerConnectionTest, ConnectWithThreeQueuedRecordsMarksThemThenUploadsOneFile) {
    WriteQueueAndHistory(journal);
    state.MsgCount = 7;
    connection->ConnectServer();

    EXPECT_EQ(state.Connected, 1);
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
    ExpectTimer(true, FirstKeepAliveMs, 1);
}

TEST_F(PageServerConnectionTest, UploadsAreNamedAfterTheCountAndReplaceAFileOfTheSameName) {
    connection->ConnectServer();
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
        connection->UploadQueue();
        EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
        EXPECT_EQ(ReadBytes(Uploaded(c.name)), QByteArray(c.record) + "\r\n");
    }
    EXPECT_EQ(QDir(server.InputDir()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(state.Connected, 1);
}

TEST_F(PageServerConnectionTest, StoredBytesEqualTheQueueFileByteForByte) {
    connection->ConnectServer();
    // Every byte from 0x20 to 0xFF (Windows-1252 text, including the bytes it leaves
    // undefined), over several 4096-byte blocks, with a final line that is not a full block.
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
    connection->UploadQueue();
    EXPECT_EQ(ReadBytes(Uploaded("xx9abc_012.txt")), queue);
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
}

TEST_F(PageServerConnectionTest, WireCarriesLogInStoreAndNoOpButNeverQuit) {
    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;first"});
    state.MsgCount = 1;
    connection->ConnectServer();
    connection->Timer_KeepAliveTimer();  // 580 s: the no-op
    connection->Timer_KeepAliveTimer();  // 900.1 s: closed without a command
    EXPECT_EQ(state.Connected, 0);
    connection->ConnectServer();  // a later log-in shows what reached the server in between

    const QStringList cmds = server.Commands();
    ASSERT_EQ(cmds.size(), 13) << cmds.join(" | ").toStdString();
    EXPECT_EQ(cmds.mid(0, 5), LogIn);
    EXPECT_TRUE(IsPortCommand(cmds[5]));
    EXPECT_EQ(cmds[6], "STOR xx9abc_001.txt");
    EXPECT_EQ(cmds[7], "NOOP");
    EXPECT_EQ(cmds.mid(8), LogIn);
    for (const QString& c : cmds) EXPECT_FALSE(c.startsWith("QUIT")) << c.toStdString();
}

TEST_F(PageServerConnectionTest, KeepAliveSendsOneNoOpThenDropsTheConnection) {
    connection->ConnectServer();
    ExpectTimer(true, FirstKeepAliveMs, 1);

    connection->Timer_KeepAliveTimer();
    ExpectTimer(true, SecondKeepAliveMs, 2);
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(indicator.shown, Shown{true});
    EXPECT_EQ(server.Commands().last(), "NOOP");

    connection->Timer_KeepAliveTimer();
    ExpectTimer(false, SecondKeepAliveMs, 2);  // Idle, stage 2
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false}));
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_EQ(server.Commands().size(), LogIn.size() + 1);
}

TEST_F(PageServerConnectionTest, UploadStartsTheFirstPeriodAgain) {
    connection->ConnectServer();
    connection->Timer_KeepAliveTimer();
    ExpectTimer(true, SecondKeepAliveMs, 2);

    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;posted later"});
    state.MsgCount = 1;
    connection->UploadQueue();
    ExpectTimer(true, FirstKeepAliveMs, 1);
    EXPECT_EQ(state.Connected, 1);
    EXPECT_TRUE(QFile::exists(Uploaded("xx9abc_001.txt")));
}

TEST_F(PageServerConnectionTest, TicksAfterTheOperatorDisconnectedChangeNothingThatShows) {
    connection->ConnectServer();
    connection->DisconnectByOperator();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false}));
    EXPECT_FALSE(ftp->IsOpen());
    ExpectTimer(true, FirstKeepAliveMs, 1);  // the timer runs on

    connection->Timer_KeepAliveTimer();  // the no-op fails on the closed client
    ExpectTimer(true, SecondKeepAliveMs, 2);
    EXPECT_EQ(state.Connected, 0);
    connection->Timer_KeepAliveTimer();
    ExpectTimer(false, SecondKeepAliveMs, 2);
    EXPECT_EQ(state.Connected, 0);
    for (size_t i = 1; i < indicator.shown.size(); ++i) EXPECT_FALSE(indicator.shown[i]);
    EXPECT_EQ(server.Commands(), LogIn);  // no NOOP, no QUIT

    connection->DisconnectByOperator();  // a repeated disconnect does no harm
    EXPECT_EQ(state.Connected, 0);
}

TEST_F(PageServerConnectionTest, TheTimersTimeoutRunsTheTick) {
    connection->ConnectServer();
    timer().start(1);
    QDeadlineTimer deadline(5000);
    while (state.KeepAliveStage != 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ExpectTimer(true, SecondKeepAliveMs, 2);
    EXPECT_EQ(server.Commands().last(), "NOOP");
}

// No server at all: before the first log-in nothing may reach for the network. A connect
// attempt would show up as a red indicator, since nothing listens on the port.
class OfflineConnectionTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        Make(1);
    }
};

TEST_F(OfflineConnectionTest, NothingHappensBeforeTheFirstLogIn) {
    connection->Timer_KeepAliveTimer();
    ExpectTimer(false, FirstKeepAliveMs, 0);
    EXPECT_TRUE(indicator.shown.empty());
    WriteTextLines(journal.OutgoingQueue(), {"1;1;0;offline"});
    connection->UploadQueue();  // not connected: nothing
    EXPECT_TRUE(FileExists(journal.OutgoingQueue()));
    EXPECT_TRUE(indicator.shown.empty());
    EXPECT_EQ(indicator.busyCalls, 0);
    EXPECT_FALSE(ftp->IsOpen());
}

// Against scripted servers.
class FaultConnectionTest : public ConnectionTest {
protected:
    void Start(ScriptedFtpServer::Handler handler = {}) {
        server = std::make_unique<ScriptedFtpServer>(std::move(handler));
        ASSERT_TRUE(server->Start());
        Make(server->Port());
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ScriptedFtpServer> server;
};

TEST_F(FaultConnectionTest, RefusedPasswordGoesRedMarksTheQueueAndLeavesTheTimer) {
    Start();
    WriteQueueAndHistory(journal);
    state.ServerPassword = "wrong";
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, Shown{false});
    ExpectQueueKeptAndMarked(journal);
    ExpectTimer(false, FirstKeepAliveMs, 0);  // off on the first attempt of the run
    EXPECT_EQ(server->Count("CWD"), 0);
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_TRUE(queueExisted.empty());

    // The password is taken from the station state before every connect.
    state.ServerPassword = "pw";
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(server->Count("PASS wrong"), 1);
    EXPECT_EQ(server->Count("PASS pw"), 1);

    // Down with the timer running: a refused log-in keeps it running as it was.
    connection->Timer_KeepAliveTimer();
    connection->DisconnectByOperator();
    state.ServerPassword = "wrong again";
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    ExpectTimer(true, SecondKeepAliveMs, 2);
}

TEST_F(FaultConnectionTest, ServerRefusingEveryStoreCostsOneReconnectThenStaysDown) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("553 Could not create file");
        return true;
    });
    WriteQueueAndHistory(journal);
    state.MsgCount = 3;
    connection->ConnectServer();

    EXPECT_EQ(server->Count("USER"), 2);
    EXPECT_EQ(server->Count("STOR xx9abc_003.txt"), 2);
    EXPECT_EQ(server->Sessions(), 2);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false, true, false}));
    EXPECT_FALSE(ftp->IsOpen());
    ExpectQueueKeptAndMarked(journal);
    EXPECT_TRUE(queueExisted.empty());
    ExpectTimer(true, FirstKeepAliveMs, 1);  // restarted by the second log-in

    // A record posted later does nothing while down.
    connection->UploadQueue();
    EXPECT_EQ(server->Count("USER"), 2);
}

TEST_F(FaultConnectionTest, ConnectionDroppedDuringTheStoreIsRecoveredByOneReconnect) {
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
    connection->ConnectServer();

    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(indicator.shown, (Shown{true, false, true}));
    ASSERT_EQ(server->Stored().size(), 1u);
    EXPECT_EQ(server->Stored()[0].first, "xx9abc_003.txt");
    EXPECT_EQ(QByteArray::fromStdString(server->Stored()[0].second), JoinLinesCrLf(MarkedRecords));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(queueExisted, std::vector<bool>{false});
    ExpectTimer(true, FirstKeepAliveMs, 1);
}

TEST_F(FaultConnectionTest, StoreFailureWithoutReconnectLeavesItDown) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        s.Reply("451 Local error");
        return true;
    });
    connection->ConnectServer();
    WriteQueueAndHistory(journal);
    connection->UploadQueue(false);
    EXPECT_EQ(server->Count("USER"), 1);
    EXPECT_EQ(state.Connected, 0);
    ExpectQueueKeptAndMarked(journal);
}

TEST_F(FaultConnectionTest, RefusedTcpConnectionGoesRedSilently) {
    Make(UnusedLocalPort());
    WriteQueueAndHistory(journal);
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, Shown{false});
    ExpectQueueKeptAndMarked(journal);
    ExpectTimer(false, FirstKeepAliveMs, 0);
}

TEST_F(FaultConnectionTest, NoReplyDuringTheLogInGoesRed) {
    Start([](auto&, const std::string& verb, const std::string&) { return verb == "TYPE"; });
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, Shown{false});
    EXPECT_FALSE(ftp->IsOpen());
}

TEST_F(FaultConnectionTest, RefusedChangeOfDirectoryGoesDownWithTheTimerRestarted) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "CWD") return false;
        s.Reply("550 No such directory");
        return true;
    });
    WriteQueueAndHistory(journal);
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false}));
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_EQ(server->Count("STOR"), 0);
    ExpectQueueKeptAndMarked(journal);
    ExpectTimer(true, FirstKeepAliveMs, 1);  // Down, stage 1
}

TEST_F(FaultConnectionTest, FailedNoOpKeepsTheConnectionUntilTheNextConnectClosesIt) {
    // The no-op gets no reply within the read time-out.
    Start([](auto&, const std::string& verb, const std::string&) { return verb == "NOOP"; });
    connection->ConnectServer();
    connection->Timer_KeepAliveTimer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false}));
    ExpectTimer(true, SecondKeepAliveMs, 2);
    EXPECT_TRUE(ftp->IsOpen());  // not closed until the stage-2 tick

    // The first connect fails at once on the open connection, and its failure path closes it.
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(server->Sessions(), 1);
    EXPECT_EQ(server->Count("USER"), 1);
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_EQ(indicator.shown, (Shown{true, false, false}));

    // The next one connects.
    connection->ConnectServer();
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(server->Sessions(), 2);
    ExpectTimer(true, FirstKeepAliveMs, 1);
}

TEST_F(FaultConnectionTest, StageTwoTickClosesAConnectionLeftOpenByAFailedNoOp) {
    Start([](auto& s, const std::string& verb, const std::string&) {
        if (verb != "NOOP") return false;
        s.Reply("421 Service not available");  // refused, but the connection stays
        return true;
    });
    connection->ConnectServer();
    connection->Timer_KeepAliveTimer();
    EXPECT_EQ(state.Connected, 0);
    EXPECT_TRUE(ftp->IsOpen());
    connection->Timer_KeepAliveTimer();
    EXPECT_FALSE(ftp->IsOpen());
    ExpectTimer(false, SecondKeepAliveMs, 2);
    EXPECT_EQ(indicator.shown, (Shown{true, false, false}));
}

// When the journal files cannot be written, the file error must reach the window's error box;
// no network failure hides it and nothing is uploaded past it.
class JournalFailureTest : public FaultConnectionTest {
protected:
    // The history becomes a link to a file that can be read but never written, not even by
    // root (a read-only kernel attribute): the marking changes the history's flags in place.
    void MakeHistoryUnwritable() {
        QFile::remove(journal.HistoryFile());
        ASSERT_EQ(::symlink("/sys/devices/system/cpu/online", QFile::encodeName(journal.HistoryFile()).constData()), 0);
    }
};

TEST_F(JournalFailureTest, AfterASuccessfulLogInTheConnectionGoesDownAndTheErrorIsRaised) {
    Start();
    WriteQueueAndHistory(journal);
    MakeHistoryUnwritable();
    EXPECT_THROW(connection->ConnectServer(), VaktoError);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, (Shown{true, false}));
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_EQ(server->Count("CWD"), 0);
    EXPECT_EQ(server->Count("STOR"), 0);
    EXPECT_TRUE(FileExists(journal.OutgoingQueue()));
}

TEST_F(JournalFailureTest, AfterARefusedLogInTheErrorIsRaised) {
    Start();
    WriteQueueAndHistory(journal);
    MakeHistoryUnwritable();
    state.ServerPassword = "wrong";
    EXPECT_THROW(connection->ConnectServer(), VaktoError);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown, Shown{false});
}

TEST_F(JournalFailureTest, AfterAFailedStoreTheErrorIsRaisedAndNoReconnectFollows) {
    Start([this](auto& s, const std::string& verb, const std::string&) {
        if (verb != "STOR") return false;
        MakeHistoryUnwritable();
        s.Reply("553 Could not create file");
        return true;
    });
    WriteQueueAndHistory(journal);
    EXPECT_THROW(connection->ConnectServer(), VaktoError);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(server->Count("USER"), 1);
    EXPECT_FALSE(ftp->IsOpen());
    EXPECT_TRUE(FileExists(journal.OutgoingQueue()));
}

namespace {

// The lines of the vakto.server trace while a test collects them.
QStringList traceLines;
void CollectTrace(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (context.category != nullptr && QByteArray(context.category) == "vakto.server") traceLines << text;
}

// A queue file that cannot be removed after the store, as on a disk gone read-only.
class UndeletableQueueConnection : public ServerConnection {
public:
    using ServerConnection::ServerConnection;
    int removals = 0;

protected:
    void RemoveQueueFile() override {
        ++removals;
        throw VaktoError("Cannot delete file \"VaktoOutgoing.txt\". Read-only file system");
    }
};

}  // namespace

TEST_F(FaultConnectionTest, QueueThatCannotBeRemovedFailsTheUploadAndKeepsTheRecords) {
    Start();
    Make(server->Port());
    auto undeletable = std::make_unique<UndeletableQueueConnection>(state, journal, *ftp, indicator, status);
    WriteQueueAndHistory(journal);
    traceLines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("vakto.server.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(CollectTrace);
    undeletable->ConnectServer();  // no error escapes: the post that started it completes
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(traceLines.size(), 2u);  // each failed upload leaves its trace
    EXPECT_TRUE(traceLines[0].contains("upload failed") && traceLines[0].contains("Read-only file system"))
        << traceLines[0].toStdString();
    EXPECT_EQ(undeletable->removals, 2);  // the store, one reconnect, the store again
    EXPECT_EQ(server->Count("USER"), 2);
    EXPECT_EQ(server->Count("STOR"), 2);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(indicator.shown.back(), false);
    ExpectQueueKeptAndMarked(journal);
    EXPECT_TRUE(queueExisted.empty());  // the panel still says pending
}
