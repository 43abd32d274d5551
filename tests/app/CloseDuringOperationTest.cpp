// A close of the program while a network operation runs in the background: a close signal
// (SIGTERM, SIGHUP, SIGINT) or a close of the window ends the program within one second; the
// operation is given up like a failed one (queue kept, its records marked delayed), and the
// settings are saved. The signal case runs the program's window in a child process (this test
// program, started again for one child-only test) and signals it.
#include "FindChild.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"

#include "app/MainWindow.h"
#include "platform/SignalCloser.h"
#include "common/TextFile.h"
#include "records/RecordLine.h"
#include "platform/Platform.h"

#include <QTest>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

using namespace vakto;

namespace {

const char* const ChildFolderVariable = "VAKTO_TEST_CLOSE_CHILD_FOLDER";

// A server that takes the connection and the user name, then never answers again.
std::unique_ptr<ScriptedFtpServer> SilentAfterUser() {
    auto server = std::make_unique<ScriptedFtpServer>(
        [](auto&, const std::string& verb, const std::string&) { return verb == "USER"; });
    if (!server->Start()) return nullptr;
    return server;
}

bool WaitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

class CloseDuringWaitTest : public InTempDir {
protected:
    void TearDown() override {
        platform::ClearStop();
        InTempDir::TearDown();
    }
    void WriteSettingsAndQueue(int port) {
        WriteBytes(path("vakto.ini"), QByteArray("[Vakto]\r\nHost=127.0.0.1\r\nPort=") +
                                          QByteArray::number(port) + "\r\nMsgCount=7\r\n");
        WriteTextLines(journal.HistoryFile(), {"1;1;1;Waiting line;1200"});
        WriteTextLines(journal.OutgoingQueue(), {"1;1;1;Waiting line"});
    }
    void ExpectQueueKeptAndMarked() {
        EXPECT_EQ(ReadTextLines(journal.OutgoingQueue()), QStringList{"1;1;0;Waiting line"});
        EXPECT_EQ(ReadTextLines(journal.HistoryFile()), QStringList{"1;1;0;Waiting line;1200"});
    }
};

}  // namespace

TEST_F(CloseDuringWaitTest, ClosingTheWindowDuringAnOperationEndsAtOnceKeepsTheQueueAndSavesSettings) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ScriptedFtpServer>()> server;
        const char* waitsAfter;  // the command after which the operation waits
        bool shown;
    } const cases[] = {
        // The log-in waits for the reply to USER that never comes; the window does not.
        {"during a log-in", SilentAfterUser, "USER", true},
        // The server takes the store's data and never confirms it.
        {"during a store",
         [] {
             auto server = std::make_unique<ScriptedFtpServer>([](auto& s, const std::string& verb, const std::string&) {
                 if (verb != "STOR") return false;
                 s.Reply("150 Opening");
                 return true;
             });
             if (!server->Start()) return std::unique_ptr<ScriptedFtpServer>();
             return server;
         },
         "STOR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ClearStop();
        auto server = c.server();
        ASSERT_TRUE(server);
        WriteSettingsAndQueue(server->Port());
        StationState state;
        state.StationCall = QStringLiteral("XX9ABC");
        state.ServerPassword = QStringLiteral("pw");
        // The program's own time-outs: only the close can end the operation early.
        auto window = std::make_unique<MainWindow>(state, path("vakto.ini"), journal);
        if (c.shown) window->show();
        window->StartUp();
        ASSERT_EQ(window->windowTitle(), QStringLiteral("Vakto by QX7K \u00B7 XX9ABC"));  // started up

        Find<QPushButton>(*window, "connectionButton")->click();
        ASSERT_TRUE(WaitFor([&] { return server->Count(c.waitsAfter) == 1; }, 10000));
        QElapsedTimer t;
        t.start();
        window->close();
        EXPECT_FALSE(window->isVisible());
        state.MsgCount = 9;
        window->Shutdown();
        window.reset();
        EXPECT_LT(t.elapsed(), 1000);
        ExpectQueueKeptAndMarked();
        EXPECT_EQ(server->Count("USER"), 1);  // no second log-in
        EXPECT_TRUE(ReadBytes(path("vakto.ini")).contains("MsgCount=9\r\n"));
    }
}

// The child: the program's window as main() runs it, with its signal closer; it connects to the
// server the settings name, and the parent signals it during the wait.
TEST(CloseDuringWaitChild, RunsTheWindowUntilItCloses) {
    const QString folder = qEnvironmentVariable(ChildFolderVariable);
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of SignalDuringAWait...";
    StationState state;
    state.StationCall = QStringLiteral("XX9ABC");
    state.ServerPassword = QStringLiteral("pw");
    int result = -1;
    {
        MainWindow window(state, QDir(folder).filePath("vakto.ini"), Journal(folder));
        SignalCloser closer([&window] { window.close(); });
        ASSERT_TRUE(closer.IsActive());
        window.show();
        window.StartUp();
        QPushButton* connectButton = Find<QPushButton>(window, "connectionButton");
        QTimer::singleShot(0, &window, [connectButton] { connectButton->click(); });
        result = QApplication::exec();
        window.Shutdown();
    }
    EXPECT_EQ(result, 0);
}

TEST_F(CloseDuringWaitTest, SignalDuringAWaitEndsTheProgramNormallyWithSettingsSaved) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        auto server = SilentAfterUser();
        ASSERT_TRUE(server);
        WriteSettingsAndQueue(server->Port());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildFolderVariable, dirPath());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=CloseDuringWaitChild.RunsTheWindowUntilItCloses"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // The child is logged in as far as USER and waits for the reply that never comes.
        ASSERT_TRUE(WaitFor([&] { return server->Count("USER") == 1; }, 20000))
            << child.readAll().toStdString();

        QElapsedTimer t;
        t.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), signal), 0);
        ASSERT_TRUE(child.waitForFinished(10000));
        const qint64 ms = t.elapsed();
        const QByteArray output = child.readAll();
        // The program ends within a second, its settings saved.
        EXPECT_LT(ms, 1000) << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

        ExpectQueueKeptAndMarked();
        const QByteArray settings = ReadBytes(path("vakto.ini"));
        EXPECT_TRUE(settings.contains("Host=127.0.0.1\r\n"));
        EXPECT_TRUE(settings.contains("MsgCount=7\r\n"));
        EXPECT_TRUE(settings.contains("FontSize=8\r\n")) << settings.toStdString();  // saved at exit
        EXPECT_EQ(server->Count("USER"), 1);
    }
}
