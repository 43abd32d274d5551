// Setup, "Page server…": the page server set in the program. Against real local page servers:
// the test log-in in the link's words, the TLS certificate fetched and pinned, and OK writing the
// keys at once, every other line of the settings file as it was, and the link using them.
#include "MainWindowFixture.h"
#include "ScriptedFtpServer.h"

#include "app/PageServerDialog.h"
#include "settings/ServerSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QTimer>

#include <functional>

using namespace vakto;

namespace {

// Runs the action on the page server dialog once it is the modal window; gives up after about
// ten seconds and closes whatever modal window is open.
void WhenDialogOpens(std::function<void(PageServerDialog&)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        if (auto* dialog = qobject_cast<PageServerDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        } else if (++*tries > 2000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            ADD_FAILURE() << "the page server dialog did not open";
        }
    });
    timer->start();
}

class PageServerDialogTest : public MainWindowTestBase {
protected:
    static QString Words(PageServerDialog& d, const char* label) { return Find<QLabel>(d, label)->text(); }
    static void Ok(PageServerDialog& d) {
        Find<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok)->click();
    }
};

}  // namespace

TEST_F(PageServerDialogTest, TheTestLogsInOnceAndOkWritesTheKeysAtOnceKeepingEveryOtherLine) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServer(server));
    // A hand-made file: a comment, a key of another program, a blocked TLS value, the counter.
    WriteBytes(SettingsPath(), "; my notes\r\n[Vakto]\r\nTLS=enabled\r\nMsgCount=5\r\nOther=kept\r\n[Else]\r\nX=1\r\n");
    Start();
    ShowActive();
    ASSERT_FALSE(window->StationSession().ConnectionBlockedText().isEmpty()) << "TLS=enabled blocks the link";

    QStringList said;
    bool stayedOpen = false;
    WhenDialogOpens([&](PageServerDialog& d) {
        Find<QLineEdit>(d, "hostEdit")->setText(QStringLiteral("127.0.0.1"));
        // A port that cannot be: OK says why and keeps the dialog open.
        Find<QLineEdit>(d, "portEdit")->setText(QStringLiteral("70000"));
        Ok(d);
        stayedOpen = d.isVisible();
        said << Words(d, "problemsLabel");
        // Nothing listens there: the test says so in the link's words.
        Find<QLineEdit>(d, "portEdit")->setText(QString::number(UnusedLocalPort()));
        Find<QPushButton>(d, "testButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Words(d, "testResultLabel").contains(QStringLiteral("refused")), 15000);
        said << Words(d, "testResultLabel");
        // The right port: logged in once, and out again.
        Find<QLineEdit>(d, "portEdit")->setText(QString::number(server.Port()));
        Find<QCheckBox>(d, "tlsCheck")->setChecked(false);
        QTRY_VERIFY(Find<QPushButton>(d, "testButton")->isEnabled());
        Find<QPushButton>(d, "testButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Words(d, "testResultLabel").startsWith(QStringLiteral("Logged in")), 15000);
        said << Words(d, "testResultLabel");
        Ok(d);
    });
    Item("pageServerAction")->trigger();
    ASSERT_EQ(said.size(), 3);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(said[0], "Port \"70000\" is not a port number from 1 to 65535");
    EXPECT_TRUE(said[1].startsWith("127.0.0.1 refused the connection at 12:34 UTC: no page server answers there"))
        << said[1].toStdString();
    EXPECT_EQ(said[2], "Logged in to 127.0.0.1 and reached the input folder at 12:34 UTC");
    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER")).size(), 1);
    EXPECT_TRUE(server.Commands().filter(QStringLiteral("STOR")).isEmpty()) << "a test uploads nothing";

    // Written at once, each key where it stood or at the end of the section; the rest as it was.
    EXPECT_EQ(ReadBytes(SettingsPath()),
              QByteArray("; my notes\r\n[Vakto]\r\nTLS=0\r\nMsgCount=5\r\nOther=kept\r\nHost=127.0.0.1\r\nPort=" +
                         QByteArray::number(server.Port()) + "\r\nPassive=0\r\nTLSData=1\r\nTLSFingerprint=\r\n[Else]\r\nX=1\r\n"));
    // The run uses them: no longer blocked, and a record goes up.
    EXPECT_TRUE(window->StationSession().ConnectionBlockedText().isEmpty());
    QTest::keyClicks(Edit("inputEdit"), QStringLiteral("QRV"));
    QTest::keyClick(Edit("inputEdit"), Qt::Key_Return);
    Button("connectionButton")->click();
    ASSERT_TRUE(LinkIdle());
    EXPECT_TRUE(window->StationSession().Connected());
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));

    // The save at exit writes none of these keys: they stay as the dialog wrote them.
    window->Shutdown();
    const QString saved = QString::fromLatin1(ReadBytes(SettingsPath()));
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\nHost=127.0.0.1\r\n")));
    EXPECT_EQ(saved.count(QStringLiteral("Host=")), 1);
    EXPECT_TRUE(saved.startsWith(QStringLiteral("; my notes\r\n[Vakto]\r\nTLS=0\r\n")));
    EXPECT_TRUE(saved.endsWith(QStringLiteral("[Else]\r\nX=1\r\n")));
}

TEST_F(PageServerDialogTest, TheServersCertificateIsFetchedShownAndPinned) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServer(server, QString(), PyFtpServerOptions{.tls = true}));
    WriteSettings("Host=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\nTLS=1\r\n");
    Start();
    ShowActive();
    QString fetched, tested;
    WhenDialogOpens([&](PageServerDialog& d) {
        EXPECT_TRUE(Find<QCheckBox>(d, "tlsCheck")->isChecked());
        // The self-signed certificate fails the system's store.
        Find<QPushButton>(d, "testButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Words(d, "testResultLabel").startsWith(QStringLiteral("TLS with")), 15000);
        Find<QPushButton>(d, "fetchButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(d, "pinButton")->isVisible(), 15000);
        fetched = Words(d, "fetchedLabel");
        Find<QPushButton>(d, "pinButton")->click();
        // Pinned, the test logs in.
        QTRY_VERIFY(Find<QPushButton>(d, "testButton")->isEnabled());
        Find<QPushButton>(d, "testButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Words(d, "testResultLabel").startsWith(QStringLiteral("Logged in")), 15000);
        tested = Words(d, "testResultLabel");
        Ok(d);
    });
    Item("pageServerAction")->trigger();
    EXPECT_TRUE(fetched.startsWith(QStringLiteral("The server's certificate has the SHA-256 fingerprint\n")))
        << fetched.toStdString();
    EXPECT_EQ(ParseSha256Fingerprint(fetched.section(u'\n', 1)), ParseSha256Fingerprint(server.Fingerprint()));
    EXPECT_EQ(tested, "Logged in to 127.0.0.1 and reached the input folder at 12:34 UTC");
    EXPECT_EQ(ParseSha256Fingerprint(state.TLSFingerprint), ParseSha256Fingerprint(server.Fingerprint()));
    const QByteArray file = ReadBytes(SettingsPath());
    EXPECT_TRUE(file.contains("\r\nTLS=1\r\n"));
    EXPECT_TRUE(file.contains("\r\nTLSFingerprint=" + state.TLSFingerprint.toLatin1() + "\r\n"));
    // The link logs in with the pinned certificate.
    Button("connectionButton")->click();
    ASSERT_TRUE(LinkIdle());
    EXPECT_TRUE(window->StationSession().Connected());
}
