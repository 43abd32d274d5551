// The certificate a page server shows after AUTH TLS, fetched for the operator to pin: its
// SHA-256 fingerprint, or in words why there is none, within a bounded wait and without blocking.
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"

#include "link/CertificateProbe.h"
#include "settings/ServerSettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace vakto;

namespace {

class CertificateProbeTest : public InTempDir {
protected:
    // Fetches and waits for the outcome: the fingerprint and the words.
    std::pair<QString, QString> Fetch(int port, int timeoutMs = 10000) {
        CertificateProbe probe;
        QSignalSpy fetched(&probe, &CertificateProbe::Fetched);
        QElapsedTimer call;
        call.start();
        probe.Fetch(QStringLiteral("127.0.0.1"), port, timeoutMs);
        EXPECT_LT(call.elapsed(), 1000) << "the fetch runs in the background";
        // A refused connection may be known at once.
        EXPECT_TRUE(!fetched.isEmpty() || fetched.wait(timeoutMs + 5000));
        EXPECT_EQ(fetched.count(), 1) << "one outcome";
        EXPECT_FALSE(probe.Running());
        if (fetched.isEmpty()) return {};
        return {fetched[0][0].toString(), fetched[0][1].toString()};
    }
};

}  // namespace

TEST_F(CertificateProbeTest, TheServersCertificateGivesItsFingerprint) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("server"), "vakto", "pw", PyFtpServer::Options{.tls = true}))
        << server.ErrorOutput().toStdString();
    const auto [fingerprint, why] = Fetch(server.Port());
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_EQ(fingerprint.size(), 32 * 3 - 1) << "hex bytes joined by colons";
    EXPECT_EQ(ParseSha256Fingerprint(fingerprint), ParseSha256Fingerprint(server.Fingerprint()));
    EXPECT_TRUE(server.Commands().filter(QStringLiteral("USER")).isEmpty()) << "nothing is logged in";
}

TEST_F(CertificateProbeTest, WithoutACertificateTheWordsSayWhy) {
    // Nothing listens.
    auto [none, refused] = Fetch(UnusedLocalPort());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(refused, "127.0.0.1 refused the connection: no page server answers there");

    // A server without TLS refuses AUTH TLS.
    PyFtpServer plain;
    ASSERT_TRUE(plain.Start(path("plain"), "vakto", "pw")) << plain.ErrorOutput().toStdString();
    auto [noTls, words] = Fetch(plain.Port());
    EXPECT_TRUE(noTls.isEmpty());
    EXPECT_TRUE(words.startsWith("The page server refused TLS (reply 5")) << words.toStdString();

    // A server that never greets: the wait ends when it is due.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto [nothing, late] = Fetch(silent.serverPort(), 1000);
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_EQ(late, "No certificate from 127.0.0.1 within 1 s");
}
