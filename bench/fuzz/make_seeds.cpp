// Writes the seed corpus of the fuzz target: valid datagrams of every kind the reader takes,
// built as the logging programs build them.
#include "../../tests/support/ContactSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace contactsender;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("corpus");
    QDir().mkpath(dir);
    QsoLogged appended;
    appended.propagationMode = true;
    appended.timeOn = QDateTime(QDate(2024, 1, 16), QTime(1, 4), Qt::OffsetFromUTC, 3600);
    const QByteArray seeds[] = {
        QsoLoggedDatagram(QsoLogged{}, 2), QsoLoggedDatagram(appended, 3),
        LoggedAdifDatagram(WsjtxAdif(), 2), LoggedAdifDatagram(WsjtxAdif(QStringLiteral("A1A"), QStringLiteral("0001")), 3),
        HeartbeatDatagram(3), ContactInfoDatagram(),
        "<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp><band>1296</band></contactinfo>",
    };
    int i = 0;
    for (const QByteArray& seed : seeds) {
        QFile f(QStringLiteral("%1/seed%2").arg(dir).arg(i++));
        if (!f.open(QIODevice::WriteOnly) || f.write(seed) != seed.size()) return 1;
    }
    return 0;
}
