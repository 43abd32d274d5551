// The page-server settings as the operator meets them: a TLS switch spelled in words, a value
// that cannot be used, a settings file that cannot be read. What goes on the wire is checked at
// a real server: the password never goes out in clear when TLS was asked for in any spelling.
#include "MainWindowFixture.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace vakto;

namespace {

class ServerSettingsWindow : public MainWindowTestBase {
protected:
    // Starts a window on the settings lines (a key in them comes before the server's own Host
    // and Port lines, so it is the one read), clicks the connection button and returns what the
    // server received meanwhile.
    QStringList Connect(PyFtpServer& server, const QByteArray& lines) {
        window.reset();
        prompts.shown.clear();
        WriteSettings(lines + PageServerSettings(server));
        const qsizetype before = server.Commands().size();
        Start();
        Button("connectionButton")->click();
        EXPECT_TRUE(LinkIdle());
        return server.Commands().mid(before);
    }
};

TEST_F(ServerSettingsWindow, TlsInAnySpellingIsTlsAndAnythingElseConnectsToNothing) {
    PyFtpServer tlsServer, plainServer;
    PyFtpServerOptions tls;
    tls.tls = true;
    ASSERT_TRUE(StartPageServer(tlsServer, QString(), tls));
    ASSERT_TRUE(StartPageServer(plainServer));
    const QByteArray pin = "TLSFingerprint=" + tlsServer.Fingerprint().toLatin1() + "\r\n";

    for (const char* on : {"1", "yes", "true", "on", "TRUE", "Yes", " on "}) {
        SCOPED_TRACE(on);
        const QStringList wire = Connect(tlsServer, QByteArray("TLS=") + on + "\r\n" + pin);
        EXPECT_EQ(window->StationSession().Connected(), 1) << wire.join(" | ").toStdString();
        ASSERT_FALSE(wire.isEmpty());
        EXPECT_EQ(wire.first(), "AUTH TLS");
        EXPECT_TRUE(prompts.shown.empty());
    }
    for (const char* off : {"0", "no", "false", "OFF"}) {
        SCOPED_TRACE(off);
        const QStringList wire = Connect(plainServer, QByteArray("TLS=") + off + "\r\n");
        EXPECT_TRUE(window->StationSession().Connected());
        EXPECT_FALSE(wire.contains("AUTH TLS"));
    }
    // Not understood: nothing at all reaches either server, no USER and no PASS, and the box
    // names the key and the value, at start and when the operator asks to connect.
    for (const char* unknown : {"Y", "1 ; comment", "1 # TLS on", "enabled", "2"}) {
        SCOPED_TRACE(unknown);
        for (PyFtpServer* server : {&tlsServer, &plainServer}) {
            const QStringList wire = Connect(*server, QByteArray("TLS=") + unknown + "\r\n" + pin);
            EXPECT_EQ(wire, QStringList());
            EXPECT_FALSE(window->StationSession().Connected());
            EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("Disc&on"));
            EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));
            ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 2);
            EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("TLS=\"%1\"").arg(unknown)))
                << prompts.shown[0].text.toStdString();
        }
    }
}

TEST_F(ServerSettingsWindow, BadPortOrHostValuesAreReportedAndNeverUsed) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServer(server));
    struct Case {
        QByteArray line;
        QString shown;
    } cases[] = {
        {"Port=abc", "Port=\"abc\""},
        {"Port=2121x", "Port=\"2121x\""},
        {"Port=99999999999", "Port=\"99999999999\""},
        {QByteArray("Host=127.0.0.1\0evil", 19), "Host=\"127.0.0.1\\x00evil\""},
        {"Host=127.0.0.1 x", "Host=\"127.0.0.1 x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList wire = Connect(server, c.line + "\r\n");
        EXPECT_EQ(wire, QStringList());
        EXPECT_FALSE(window->StationSession().Connected());
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_TRUE(prompts.shown[0].text.contains(c.shown)) << prompts.shown[0].text.toStdString();
    }
}

TEST_F(ServerSettingsWindow, AnUnreadableSettingsFileIsReportedAtStartAndNotWrittenAtExit) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    PyFtpServer server;
    ASSERT_TRUE(StartPageServer(server));
    // A FIFO in the file's place: unreadable even for the super-user, and it would hold the
    // program forever if it were opened like a file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(SettingsPath()).constData(), 0600), 0);
    Start();
    ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(SettingsPath())) << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[0].text.contains("Is a named pipe (FIFO)")) << prompts.shown[0].text.toStdString();

    // Offline work goes on: the line is kept and waits.
    Edit("inputEdit")->setText("still here");
    Button("sendButton")->click();
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList{"1;1;0;still here"});
    Button("connectionButton")->click();
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_TRUE(server.Commands().isEmpty());

    window->Shutdown();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 2) << "one more box, from the button; none at exit";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SettingsPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the file in place is not written over";
#endif
}

}  // namespace
