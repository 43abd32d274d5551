// Uploads against the local page server (pyftpdlib) in every mode: active and passive, plain and
// over TLS (pyftpdlib's TLS handler with a throw-away self-signed certificate), byte for byte,
// with the exact wire of each; the certificate checks; the fall back from a refused PORT to
// passive mode within the same upload's one reconnect.
#include "PyFtpServer.h"
#include "LocalLink.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "records/RecordLine.h"
#include "link/FtpClient.h"
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vakto;

namespace {

// Shared by the server and its clients. The server's log shows it as "PASS ****", so the expected
// wires below hold the stars.
const char* const Password = "pw";

// Every byte value, line ends of both kinds and none at the end: type I keeps them all.
QByteArray AwkwardBytes() {
    QByteArray bytes;
    // 300 rounds of 256 values make 76,800 bytes. A TLS record carries at most 16,384, so over TLS
    // one store needs several records.
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "1;1;1;last line\r\nno line end";
    return bytes;
}

// The port differs from run to run, so only the form of the command and the loopback address can
// be checked.
bool IsPort(const QString& line) {
    return QRegularExpression(R"(^PORT 127,0,0,1,\d{1,3},\d{1,3}$)").match(line).hasMatch();
}

class TransferModesTest : public InTempDir {
protected:
    // Reports the server's own error output but does not end the test, so callers wrap it in
    // ASSERT_TRUE.
    bool Start(PyFtpServer::Options options = {}) {
        const bool ok = server.Start(path("server"), "vakto", Password, options);
        if (!ok) ADD_FAILURE() << server.ErrorOutput().toStdString();
        return ok;
    }
    // Needs a started server, since it asks for its port, and leaves Connect to the test. With TLS
    // and no fingerprint the certificate is checked against the system's store, which refuses a
    // self-signed one.
    std::unique_ptr<FtpClient> Client(bool passive, bool tls, const QString& fingerprint = {}) {
        auto ftp = std::make_unique<FtpClient>();
        ftp->SetHost(QStringLiteral("127.0.0.1"));
        ftp->SetPort(server.Port());
        ftp->SetUser(QStringLiteral("vakto"));
        ftp->SetPassword(QString::fromLatin1(Password));
        ftp->SetPassive(passive);
        ftp->SetTls(tls);
        ftp->SetTlsFingerprint(fingerprint);
        return ftp;
    }
    PyFtpServer server;
};

}  // namespace

TEST_F(TransferModesTest, EveryModeStoresByteForByteWithItsOwnWire) {
    struct Case {
        bool passive;
        bool tls;
    };
    const QByteArray bytes = AwkwardBytes();
    WriteBytes(path("queue.txt"), bytes);
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.passive ? "passive" : "active") + (c.tls ? " TLS" : " plain"));
        // A new server for each mode: the checks below compare its whole command log, which must
        // hold this pass alone.
        ASSERT_TRUE(Start({.tls = c.tls}));
        auto ftp = Client(c.passive, c.tls, c.tls ? server.Fingerprint() : QString());
        ftp->Connect();
        ftp->ChangeDir(QStringLiteral("dxp/dovaze/input"));
        ftp->Put(path("queue.txt"), QStringLiteral("xx9abc_001.txt"));
        // A second store on the same log-in (a data connection resumes the session again).
        ftp->Put(path("queue.txt"), QStringLiteral("xx9abc_002.txt"));
        // One more command after both stores shows that the control connection is still usable.
        ftp->Noop();
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_001.txt"), bytes);
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_002.txt"), bytes);

        QStringList expected;
        if (c.tls) expected << "AUTH TLS";
        expected << "USER vakto" << "PASS ****";
        if (c.tls) expected << "PBSZ 0" << "PROT P";
        expected << "TYPE I" << "SYST" << "CWD dxp/dovaze/input";
        const QStringList wire = server.Commands();
        // Two commands for each store and the NOOP make five: 10 lines in plain mode, 13 over TLS.
        // An ASSERT, because the indexes below rely on this size.
        ASSERT_EQ(wire.size(), expected.size() + 5) << wire.join(" | ").toStdString();
        EXPECT_EQ(wire.mid(0, expected.size()), expected);
        const QStringList store = wire.mid(expected.size());
        // Entries 0 and 2 set up the data connections; each store needs its own.
        for (int i : {0, 2}) {
            if (c.passive) EXPECT_EQ(store[i], "EPSV");
            else EXPECT_TRUE(IsPort(store[i])) << store[i].toStdString();
        }
        EXPECT_EQ(store[1], "STOR xx9abc_001.txt");
        EXPECT_EQ(store[3], "STOR xx9abc_002.txt");
        EXPECT_EQ(store[4], "NOOP");
        ftp.reset();
        server.Stop();
    }
}

TEST_F(TransferModesTest, FingerprintIsAcceptedInItsUsualSpellings) {
    ASSERT_TRUE(Start({.tls = true}));
    const QString colons = server.Fingerprint();
    // remove() edits in place, hence the copy of colons.
    for (const QString& spelling : {colons, colons.toLower(), QString(colons).remove(':')}) {
        auto ftp = Client(true, true, spelling);
        ftp->Connect();
        EXPECT_TRUE(ftp->IsOpen());
    }
}

TEST_F(TransferModesTest, CertificateThatFailsTheCheckFailsBeforeUser) {
    ASSERT_TRUE(Start({.tls = true}));
    QString wrong = server.Fingerprint();
    // Changes one digit to another valid one, so the fingerprint keeps its form but can't match: a
    // leading 0 becomes 1, anything else becomes 0.
    wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // A self-signed certificate no store vouches for; a fingerprint of another certificate; a
    // fingerprint setting that is no fingerprint at all.
    for (const QString& fingerprint : {QString(), wrong, QStringLiteral("not-a-fingerprint")}) {
        SCOPED_TRACE(fingerprint.toStdString());
        auto ftp = Client(false, true, fingerprint);
        EXPECT_THROW(ftp->Connect(), FtpError);
        EXPECT_FALSE(ftp->IsOpen());
    }
    // The three attempts share one log. Each stops after AUTH TLS, so neither user name nor
    // password was sent.
    EXPECT_EQ(server.Commands(), (QStringList{"AUTH TLS", "AUTH TLS", "AUTH TLS"}));
}

TEST_F(TransferModesTest, ServerWithoutTlsRefusesAuthAndGetsNoUser) {
    ASSERT_TRUE(Start());
    auto ftp = Client(false, true);
    EXPECT_THROW(ftp->Connect(), FtpError);
    EXPECT_FALSE(ftp->IsOpen());
    // The client must not go on in plain text when TLS is refused.
    EXPECT_EQ(server.Commands(), QStringList{"AUTH TLS"});
}

TEST_F(TransferModesTest, RefusedPortTurnsToPassiveWithinTheSameUploadsOneReconnect) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ASSERT_TRUE(Start({.tls = tls, .refusePort = true}));
        FtpLinkSettings settings = LocalLinkSettings(server.Port());
        settings.tls = tls;
        settings.tlsFingerprint = tls ? server.Fingerprint() : QString();
        // The link works on this transport by reference, so the transport is declared first and
        // outlives it.
        auto transport = std::make_unique<FtpTransport>(settings);
        StationState state;
        state.ServerPassword = QString::fromLatin1(Password);
        state.UploadBase = QStringLiteral("xx9abc");
        // The upload's name is made of the base and this count, padded to three digits:
        // xx9abc_003.txt.
        state.MsgCount = 3;
        PageServerLink link(state, journal, *transport);
        WriteTextLines(journal.HistoryFile(), {"1;1;1;First;1200"});
        // Queued before Connect, so connecting alone has to send it.
        WriteTextLines(journal.OutgoingQueue(), {"1;1;1;First"});

        link.Connect();
        // Connect returns before the work is done; qWaitFor keeps the event loop running until the
        // link is idle, for at most 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link.Busy(); }, 30000));
        EXPECT_TRUE(link.Connected());
        EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
        // The upload is not a plain copy of the queue: the third field goes out as 0 and the line
        // ends in CR LF.
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_003.txt"), QByteArray("1;1;0;First\r\n"));

        QStringList login;
        if (tls) login << "AUTH TLS";
        login << "USER vakto" << "PASS ****";
        if (tls) login << "PBSZ 0" << "PROT P";
        login << "TYPE I" << "SYST" << "CWD dxp/dovaze/input";
        const QStringList wire = server.Commands();
        // Two full log-ins plus PORT, EPSV and STOR: 13 lines in plain mode, 19 over TLS. No STOR
        // follows the refused PORT.
        ASSERT_EQ(wire.size(), 2 * login.size() + 3) << wire.join(" | ").toStdString();
        EXPECT_EQ(wire.mid(0, login.size()), login);
        EXPECT_TRUE(IsPort(wire[login.size()]));
        EXPECT_EQ(wire.mid(login.size() + 1, login.size()), login);
        EXPECT_EQ(wire.mid(2 * login.size() + 1), (QStringList{"EPSV", "STOR xx9abc_003.txt"}));

        // Later uploads of the run go passive at once.
        WriteTextLines(journal.OutgoingQueue(), {"1;1;1;Second"});
        // The link sees this change to the state, and the next file is named _004.
        state.MsgCount = 4;
        link.RecordPosted(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link.Busy(); }, 30000));
        EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
        // Only the commands added since the first upload: no new log-in and no second try with
        // PORT.
        EXPECT_EQ(server.Commands().mid(wire.size()), (QStringList{"EPSV", "STOR xx9abc_004.txt"}));
        link.Disconnect();
        server.Stop();
    }
}
