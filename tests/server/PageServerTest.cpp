// The local stand-in page server and its test fixture: it listens, takes the account, logs every
// command line with the password hidden, and keeps the upload directory.
#include "PyFtpServer.h"
#include "TempDir.h"

#include <QDir>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

QByteArray ReadReply(QTcpSocket& s) {
    while (!s.canReadLine())
        if (!s.waitForReadyRead(5000)) return {};
    return s.readLine();
}

}  // namespace

class PageServerTest : public InTempDir {};

TEST_F(PageServerTest, ListensLogsCommandsAndHidesThePassword) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("root"), "vakto", "s3cret pw")) << server.ErrorOutput().toStdString();
    ASSERT_GT(server.Port(), 0);
    EXPECT_TRUE(QDir(server.InputDir()).exists());

    QTcpSocket s;
    s.connectToHost("127.0.0.1", server.Port());
    ASSERT_TRUE(s.waitForConnected(5000));
    EXPECT_TRUE(ReadReply(s).startsWith("220"));
    s.write("USER vakto\r\n");
    EXPECT_TRUE(ReadReply(s).startsWith("331"));
    s.write("PASS s3cret pw\r\n");
    EXPECT_TRUE(ReadReply(s).startsWith("230"));
    s.write("CWD dxp/dovaze/input\r\n");
    EXPECT_TRUE(ReadReply(s).startsWith("250"));
    s.write("NOOP \xe9\x80\r\n");  // Windows-1252 bytes come back unchanged in the log
    EXPECT_FALSE(ReadReply(s).isEmpty());

    const QStringList expected{"USER vakto", "PASS ****", "CWD dxp/dovaze/input",
                               QString::fromUtf8("NOOP \u00e9\u20ac")};
    EXPECT_EQ(server.Commands(), expected);
    server.Stop();
    EXPECT_EQ(server.Port(), 0);
}

TEST_F(PageServerTest, RefusesAWrongPassword) {
    PyFtpServer server;
    ASSERT_TRUE(server.Start(path("root"), "vakto", "right"));
    QTcpSocket s;
    s.connectToHost("127.0.0.1", server.Port());
    ASSERT_TRUE(s.waitForConnected(5000));
    ReadReply(s);
    s.write("USER vakto\r\nPASS wrong\r\n");
    ReadReply(s);
    EXPECT_TRUE(ReadReply(s).startsWith("530"));
}
