// Benchmark: a burst of 1,000 contact datagrams (WSJT-X "QSO Logged" of schema 2 and 3, "Logged
// ADIF", N1MM <contactinfo>, a quarter each) sent over loopback UDP at once to a window that
// shows 100,000 records, while not connected. Checks that every contact is posted once (none
// lost, none doubled) and prints the time per contact against the time of one typed Send in the
// log-fields style on the same window (goal: at most 1.2). Both include the ADIF record (the log
// holds 500 records on average in both), the history line, the queue line and the repaint.
// Prints figures only; it is not a test.
#include "PostHistory.h"
#include "../tests/support/ContactSender.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "app/NetworkContacts.h"
#include "common/AnsiText.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "composer/AdifLog.h"
#include "journal/MessageRecord.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vakto::TForm_Main;
using namespace contactsender;

namespace {

QString CallOf(int i) { return QStringLiteral("B%1X").arg(i, 4, 10, QLatin1Char('0')); }

QByteArray Datagram(int i) {
    const QString call = CallOf(i);
    switch (i % 4) {
    case 0:
    case 1: {
        QsoLogged q;
        q.call = call;
        return QsoLoggedDatagram(q, i % 4 == 0 ? 2 : 3);
    }
    case 2: return LoggedAdifDatagram(WsjtxAdif(call));
    default: return ContactInfoDatagram(call);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int records = 100000;
    const int burst = 1000;
    QTemporaryDir dir;
    const vakto::Journal journal(dir.path());
    {
        QFile file(journal.HistoryFile());
        file.open(QIODevice::WriteOnly);
        file.write(MakeHistory(records));
    }
    const quint16 port = FreeUdpPort();
    {
        QFile ini(dir.filePath(QStringLiteral("vakto.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Vakto]\r\nLogStyle=1\r\nNetworkContacts=1\r\nContactsPort=" + QByteArray::number(port) + "\r\n");
    }
    // An ADIF log of 500 records: the typed Sends start from it, as the burst passes it halfway.
    QStringList halfLog = vakto::AdifHeaderLines();
    for (int i = 0; i < burst / 2; ++i)
        halfLog << vakto::AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), vakto::LogFields{}, {});

    vakto::StationState state;
    state.StationCall = QStringLiteral("QX7K");
    int exitCode = 0;
    {
        TForm_Main window(state, dir.filePath(QStringLiteral("vakto.ini")), journal);
        window.StartUp();
        window.show();
        QApplication::processEvents();
        window.repaint();
        // The window's controls by their object names.
        auto edit = [&window](const char* name) {
            return window.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        QLineEdit* input = edit("Edit_Input");
        QLineEdit* utcStart = edit("Edit_UTCStart");
        QLineEdit* utcStop = edit("Edit_UTCStop");
        QLineEdit* callsign = edit("Edit_Callsign");
        QLineEdit* sentReport = edit("Edit_SentReport");
        QLineEdit* receivedReport = edit("Edit_ReceivedReport");
        QLineEdit* locator = edit("Edit_Locator");
        auto* send = window.findChild<QPushButton*>(QStringLiteral("Button_Send"));
        auto* logColumn = window.findChild<vakto::JournalColumn*>(QStringLiteral("StringGrid_Log"));
        // The Setup item says when the contacts cannot be received, and its hint says why.
        const auto* contactsItem = window.findChild<QAction*>(QStringLiteral("Networkcontacts1"));
        if (contactsItem->text() != vakto::NetworkContactsCaption) {
            std::printf("not receiving: %s\n", qPrintable(contactsItem->toolTip()));
            return 1;
        }
        window.findChild<QRadioButton*>(QStringLiteral("RadioButton_Log"))->click();

        // Typed Sends in the log-fields style, in batches; the median batch counts.
        const int batches = 5;
        const int sendsPerBatch = 40;
        std::vector<double> batchMs;
        int typed = 0;
        for (int b = 0; b < batches + 1; ++b) {  // the first batch warms up
            vakto::WriteTextLines(journal.AdifLogFile(), halfLog);
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < sendsPerBatch; ++i) {
                input->setText(QStringLiteral("0115"));
                utcStart->setText(QStringLiteral("1234"));
                utcStop->setText(QStringLiteral("1240"));
                callsign->setText(QStringLiteral("T%1").arg(typed++));
                sentReport->setText(QStringLiteral("59"));
                receivedReport->setText(QStringLiteral("57"));
                locator->setText(QStringLiteral("JO01AB"));
                send->click();
                QApplication::processEvents();
                window.repaint();
            }
            if (b > 0) batchMs.push_back(timer.nsecsElapsed() / 1e6);
            QFile::remove(journal.OutgoingQueue());
        }
        std::sort(batchMs.begin(), batchMs.end());
        const double sendUs = batchMs[batchMs.size() / 2] * 1000.0 / sendsPerBatch;

        // The burst: every datagram is sent before the window handles the first one.
        QFile::remove(journal.AdifLogFile());
        const int rowsBefore = logColumn->RowCount();
        const int countBefore = state.MsgCount;
        Sender sender;
        QElapsedTimer timer;
        timer.start();
        int sent = 0;
        for (int i = 0; i < burst; ++i) sent += sender.SendTo(Datagram(i), port) ? 1 : 0;
        while (state.MsgCount - countBefore < burst && timer.elapsed() < 120000) {
            QApplication::processEvents();
            window.repaint();
        }
        const double burstMs = timer.nsecsElapsed() / 1e6;
        // A little longer, so that a doubled post would show.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QApplication::processEvents();

        // Every contact posted exactly once: in the history, the view and the ADIF log.
        QStringList history = vakto::ReadTextLines(journal.HistoryFile()).mid(records + typed);
        QSet<QString> posted;
        int doubled = 0;
        for (const QString& line : history) {
            const QString call = line.section(u' ', 2, 2);
            if (posted.contains(call)) ++doubled;
            posted.insert(call);
        }
        int lost = 0;
        for (int i = 0; i < burst; ++i) lost += posted.contains(CallOf(i)) ? 0 : 1;
        const auto adif = vakto::ReadAdifRecords(vakto::FromAnsi([&journal] {
            QFile f(journal.AdifLogFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()));
        const int rows = logColumn->RowCount() - rowsBefore;
        const double contactUs = burstMs * 1000.0 / burst;

        std::printf("Burst of %d contact datagrams (sent %d) with %d records shown, not connected:\n", burst, sent,
                    records);
        std::printf("  posted: %lld history lines, %d log rows, %lld ADIF records; lost %d, doubled %d\n",
                    static_cast<long long>(history.size()), rows, static_cast<long long>(adif.size()), lost, doubled);
        std::printf("  whole burst:        %9.1f ms\n", burstMs);
        std::printf("  per contact:        %9.1f us\n", contactUs);
        std::printf("  one typed Send:     %9.1f us (median of %d batches of %d)\n", sendUs, batches, sendsPerBatch);
        std::printf("  ratio: %.2f (goal at most 1.2)\n", contactUs / sendUs);
        if (lost != 0 || doubled != 0 || history.size() != burst || adif.size() != burst) exitCode = 1;
    }
    return exitCode;
}
