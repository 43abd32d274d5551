// What the client's TLS puts on the wire, against the local page server's TLS variant
// (pyftpdlib): clear data connections only when TLSData asks for them and the server takes
// them, never weaker than asked; a log-in resumes only a session that its own trust setting
// accepted; the first key share is one the server takes (no HelloRetryRequest on a data
// connection, nor on a log-in to a server whose choice is known).
#include "PyFtpServer.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "link/FtpClient.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vakto;

namespace {

const char* const Password = "pw";
const QString Input = QStringLiteral("dxp/dovaze/input");

class FtpTlsWireTest : public InTempDir {
protected:
    bool Start(PyFtpServer::Options options) {
        options.tls = true;
        const bool ok = server.Start(path("server"), "vakto", Password, options);
        if (!ok) ADD_FAILURE() << server.ErrorOutput().toStdString();
        return ok;
    }
    std::unique_ptr<FtpClient> Client(bool passive = true) {
        auto ftp = std::make_unique<FtpClient>();
        ftp->SetHost(QStringLiteral("127.0.0.1"));
        ftp->SetPort(server.Port());
        ftp->SetUser(QStringLiteral("vakto"));
        ftp->SetPassword(QString::fromLatin1(Password));
        ftp->SetPassive(passive);
        ftp->SetTls(true);
        ftp->SetTlsFingerprint(server.Fingerprint());
        return ftp;
    }
    // The PROT commands of the log, in order.
    QStringList Prot() const {
        QStringList prot;
        for (const QString& line : server.Commands())
            if (line.startsWith(QLatin1String("PROT"))) prot << line;
        return prot;
    }
    PyFtpServer server;
};

// How many ClientHellos the server read for each handshake: the log-in's (after AUTH TLS) and
// each data connection's (after STOR), in order. Two for one handshake mean a HelloRetryRequest.
std::vector<int> HellosPerHandshake(const QStringList& log) {
    std::vector<int> counts;
    for (const QString& line : log) {
        if (line == QLatin1String("TLS ClientHello")) {
            if (!counts.empty()) ++counts.back();
        } else if (line == QLatin1String("AUTH TLS") || line.startsWith(QLatin1String("STOR "))) {
            counts.push_back(0);
        }
    }
    return counts;
}

}  // namespace

TEST_F(FtpTlsWireTest, TlsDataOffGoesClearOnlyWhereTheServerTakesItAndNeverWeakerThanAsked) {
    struct Case {
        const char* name;
        bool dataOptional;  // the server takes clear data connections after PROT C
        bool refuseProtC;   // the server answers PROT C with 521
        bool tlsData;       // the client's TLSData
        bool passive;
        QStringList prot;   // the PROT commands of the log-in and the two stores
        bool dataTls;       // the data connections went protected
    } cases[] = {
        {"clear data taken, passive", true, false, false, true, {"PROT C"}, false},
        {"clear data taken, active", true, false, false, false, {"PROT C"}, false},
        {"TLSData on", true, false, true, true, {"PROT P"}, true},
        {"PROT C refused", false, true, false, true, {"PROT C", "PROT P"}, true},
        // pyftpdlib takes PROT C but refuses the clear data connection (550 to EPSV).
        {"clear data connection refused", false, false, false, true, {"PROT C", "PROT P"}, true},
    };
    const QByteArray bytes = "1;1;0;Good conditions on 2 m \xe9\r\n1;1;0;QRV 144.300\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpServer::Options options;
        options.tlsDataOptional = c.dataOptional;
        options.refuseProtC = c.refuseProtC;
        ASSERT_TRUE(Start(options));
        auto ftp = Client(c.passive);
        ftp->SetTlsData(c.tlsData);
        ftp->Connect();
        ftp->ChangeDir(Input);
        ftp->Put(bytes, QStringLiteral("xx9abc_001.txt"));
        ftp->Put(bytes, QStringLiteral("xx9abc_002.txt"));
        EXPECT_EQ(ftp->DataTlsInUse(), c.dataTls);
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_001.txt"), bytes);
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_002.txt"), bytes);
        EXPECT_EQ(Prot(), c.prot) << server.Commands().join(" | ").toStdString();
        // The next log-in (resumed): a server that refused clear data is asked for protected
        // data at once; one that took it is asked for clear data again.
        ftp->Disconnect();
        ftp->Connect();
        EXPECT_TRUE(ftp->TlsResumed());
        ftp->ChangeDir(Input);
        ftp->Put(bytes, QStringLiteral("xx9abc_003.txt"));
        EXPECT_EQ(ftp->DataTlsInUse(), c.dataTls);
        EXPECT_EQ(Prot().mid(c.prot.size()), QStringList{c.dataTls ? "PROT P" : "PROT C"});
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_003.txt"), bytes);
        ftp.reset();
        server.Stop();
    }
}

TEST_F(FtpTlsWireTest, TlsDataOffChangesNothingWithoutTls) {
    PyFtpServer::Options options;  // plain FTP
    ASSERT_TRUE(server.Start(path("server"), "vakto", Password, options));
    auto ftp = Client();
    ftp->SetTls(false);
    ftp->SetTlsFingerprint({});
    ftp->SetTlsData(false);
    ftp->Connect();
    ftp->Put(QByteArray("x\r\n"), QStringLiteral("xx9abc_001.txt"));
    EXPECT_FALSE(ftp->DataTlsInUse());
    for (const QString& line : server.Commands()) {
        EXPECT_FALSE(line.startsWith(QLatin1String("PROT"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QLatin1String("PBSZ"))) << line.toStdString();
    }
}

TEST_F(FtpTlsWireTest, ALogInResumesOnlyASessionItsOwnTrustSettingAccepted) {
    ASSERT_TRUE(Start({}));
    auto ftp = Client();
    ftp->Connect();
    EXPECT_FALSE(ftp->TlsResumed()) << "the first log-in has no session to resume";
    ftp->ChangeDir(Input);
    ftp->Put(QByteArray("a\r\n"), QStringLiteral("xx9abc_001.txt"));
    // The keep-alive's close, then the next log-in: resumed, and its stores still work.
    ftp->Disconnect();
    ftp->Connect();
    EXPECT_TRUE(ftp->TlsResumed());
    ftp->ChangeDir(Input);
    ftp->Put(QByteArray("b\r\n"), QStringLiteral("xx9abc_002.txt"));
    EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_002.txt"), "b\r\n");
    ftp->Disconnect();

    // The session was accepted by the pinned certificate. Under the system's store the
    // self-signed certificate is refused, and a resumed session would have skipped that check.
    ftp->SetTlsFingerprint({});
    try {
        ftp->Connect();
        ADD_FAILURE() << "a pinned session was resumed under another trust setting";
    } catch (const FtpError& error) {
        EXPECT_EQ(error.Kind(), FtpFailureKind::TlsFailed);
    }
    EXPECT_FALSE(ftp->IsOpen());

    // A log-in whose certificate failed the pin leaves no session behind for the right pin.
    QString wrong = server.Fingerprint();
    wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    auto other = Client();
    other->SetTlsFingerprint(wrong);
    EXPECT_THROW(other->Connect(), FtpError);
    other->SetTlsFingerprint(server.Fingerprint());
    other->Connect();
    EXPECT_FALSE(other->TlsResumed());
}

TEST_F(FtpTlsWireTest, TheFirstKeyShareIsOneTheServerTakes) {
    struct Case {
        const char* group;         // the one group the server takes
        std::vector<int> hellos;   // ClientHellos for each handshake
    } cases[] = {
        // The default first group: no retry anywhere.
        {"prime256v1", {1, 1, 1, 1, 1}},
        // Unknown at the first log-in (one retry); the data connections then put the agreed
        // group first, and so does the next log-in to the same server.
        {"secp384r1", {2, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        PyFtpServer::Options options;
        options.tlsGroup = QString::fromLatin1(c.group);
        ASSERT_TRUE(Start(options));
        auto ftp = Client();
        ftp->Connect();
        ftp->ChangeDir(Input);
        ftp->Put(QByteArray("a\r\n"), QStringLiteral("xx9abc_001.txt"));
        ftp->Put(QByteArray("b\r\n"), QStringLiteral("xx9abc_002.txt"));
        ftp->Disconnect();
        ftp->Connect();
        ftp->ChangeDir(Input);
        ftp->Put(QByteArray("c\r\n"), QStringLiteral("xx9abc_003.txt"));
        EXPECT_EQ(HellosPerHandshake(server.Commands()), c.hellos) << server.Commands().join(" | ").toStdString();
        EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_003.txt"), "c\r\n");
        ftp.reset();
        server.Stop();
    }
}

// The smaller ClientHello weakens nothing: TLS 1.2 with an AEAD suite still works, resumed log-in
// and data connections included; a server that offers only CBC suites fails the handshake
// before USER.
TEST_F(FtpTlsWireTest, TlsTwelveWorksWithAeadSuitesAndNothingWeakerIsTaken) {
    struct Case {
        const char* ciphers;
        bool works;
    } cases[] = {
        // The test server's certificate has an ECDSA key.
        {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"ECDHE-ECDSA-AES128-SHA", false},  // CBC
        {"ECDHE-ECDSA-AES256-SHA384", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ciphers);
        PyFtpServer::Options options;
        options.tls12Ciphers = QString::fromLatin1(c.ciphers);
        ASSERT_TRUE(Start(options));
        auto ftp = Client();
        if (!c.works) {
            try {
                ftp->Connect();
                ADD_FAILURE() << "the handshake was taken";
            } catch (const FtpError& error) {
                EXPECT_EQ(error.Kind(), FtpFailureKind::TlsFailed);
            }
            EXPECT_FALSE(server.Commands().contains(QStringLiteral("USER vakto")));
        } else {
            ftp->Connect();
            ftp->ChangeDir(Input);
            ftp->Put(QByteArray("a\r\n"), QStringLiteral("xx9abc_001.txt"));
            ftp->Disconnect();
            ftp->Connect();
            EXPECT_TRUE(ftp->TlsResumed());
            ftp->ChangeDir(Input);
            ftp->Put(QByteArray("b\r\n"), QStringLiteral("xx9abc_002.txt"));
            EXPECT_EQ(ReadBytes(server.InputDir() + "/xx9abc_002.txt"), "b\r\n");
        }
        ftp.reset();
        server.Stop();
    }
}
