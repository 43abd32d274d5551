// Writes the seed corpora of the fuzz targets: valid datagrams of every kind the readers take,
// built as the logging programs build them. The first folder gets every datagram; the second,
// when given, Win-Test's frames in the form its target takes (a first byte that says how the
// checksum is added, then the frame without it).
#include "ContactSender.h"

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
        DXLogDatagram(DXLogQso{}), DXLogN1mmFormDatagram(QStringLiteral("OK1XY"), QStringLiteral("1,8"), QStringLiteral("183600")),
    };
    WinTestQso edited;
    edited.call = "DM2RM";
    edited.station = "St\xe5 \"1\"";
    const QByteArray frames[] = {
        WinTestAddQso(WinTestQso{}), WinTestAddQso(edited, "STN3", false), WinTestUpdQso(WinTestQso{}, edited),
        WinTestFrameOf("GAB: \"MULT\" \"\" \"\\345\\344\\366 \\\"test\\\"\""),
        WinTestFrameOf("IHAVE: \"STN2\" \"\" 44510 1 2 3"),
    };
    int i = 0;
    const auto write = [&i](const QString& folder, const QByteArray& seed) {
        QFile f(QStringLiteral("%1/seed%2").arg(folder).arg(i++));
        return f.open(QIODevice::WriteOnly) && f.write(seed) == seed.size();
    };
    for (const QByteArray& seed : seeds)
        if (!write(dir, seed)) return 1;
    for (const QByteArray& frame : frames)
        if (!write(dir, frame)) return 1;
    if (argc > 2) {
        const QString winTestDir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(winTestDir);
        for (const QByteArray& frame : frames) {
            // As the target adds them: the checksum alone (1) or with a NUL (2).
            const bool nul = frame.endsWith('\0');
            const QByteArray body = nul ? frame.chopped(2) : frame.chopped(1);
            if (!write(winTestDir, char(nul ? 2 : 1) + body)) return 1;
        }
    }
    return 0;
}
