// Benchmark: contacts announced by the station's logging programs, posted by a window that
// shows 100,000 records, while not connected. Three figures:
//  - a burst of 1,000 contacts (WSJT-X "QSO Logged" of schema 2 and 3 and "Logged ADIF" to
//    ContactsPort, N1MM <contactinfo> and DXLog.net's own <contactinfo> to LoggerPort, Win-Test
//    ADDQSO frames to WinTestPort, a sixth each; every DXLog.net contact sent twice and every
//    Win-Test one sent again as the reply to another station's NEEDQSO) sent over loopback UDP
//    at once: every contact posted once (none lost, none doubled), the time per contact against
//    the time of one typed Send in
//    the log-fields style on the same window (goal: at most 1.2). Both include the ADIF record,
//    the history line, the queue line and the repaint;
//  - the same burst with an ADIF log of 100,000 records (about 30 MB) against one without a log,
//    the two windows taking turns, burst by burst (goal: at most 1.2: a contact appends its
//    record, whatever the log holds);
//  - a sustained stream of 10,000 distinct contacts, sent as fast as the window takes them: the
//    contacts posted per second.
// Prints figures only; it is not a test.
#include "PostHistory.h"
#include "../tests/support/ContactSender.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "app/NetworkContacts.h"
#include "common/AnsiText.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"
#include "station/ContactEntry.h"
#include "records/RecordLine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

using vakto::MainWindow;
using namespace contactsender;

namespace {

QString CallOf(int i) { return QStringLiteral("B%1X").arg(i, 4, 10, QLatin1Char('0')); }

// The ports of a window: ContactsPort, LoggerPort, WinTestPort.
enum Port { Contacts, Logger, WinTest };

// The datagrams that announce contact i, and the port they go to: one contact each.
QList<QByteArray> Datagrams(int i, Port* port) {
    const QString call = CallOf(i);
    switch (i % 6) {
    case 0:
    case 1: {
        QsoLogged q;
        q.call = call;
        *port = Contacts;
        return {QsoLoggedDatagram(q, i % 6 == 0 ? 2 : 3)};
    }
    case 2: *port = Contacts; return {LoggedAdifDatagram(WsjtxAdif(call))};
    case 3: *port = Logger; return {ContactInfoDatagram(call)};
    case 4: {
        DXLogQso q;
        q.call = call;
        q.guid = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        *port = Logger;
        return {DXLogDatagram(q), DXLogDatagram(q)};
    }
    default: {
        WinTestQso q;
        q.call = call.toLatin1();
        q.uniqueId = i;
        *port = WinTest;
        return {WinTestAddQso(q), WinTestAddQso(q, "STN3")};
    }
    }
}

// A window of its own with 100,000 records shown and network contacts on, in the log-fields style.
class ContactWindow {
public:
    explicit ContactWindow(const QByteArray& adifLog = {}) : journal_(dir_.path()) {
        // Three ports of their own, never the programs' defaults.
        QUdpSocket holds[3];
        for (int p = 0; p < 3; ++p) {
            holds[p].bind(QHostAddress::LocalHost, 0);
            ports_[p] = holds[p].localPort();
        }
        for (QUdpSocket& hold : holds) hold.close();
        QFile history(journal_.HistoryFile());
        history.open(QIODevice::WriteOnly);
        history.write(MakeHistory(Records));
        history.close();
        if (!adifLog.isEmpty()) {
            QFile log(journal_.AdifLogFile());
            log.open(QIODevice::WriteOnly);
            log.write(adifLog);
        }
        QFile ini(dir_.filePath(QStringLiteral("vakto.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Vakto]\r\nLogStyle=1\r\nNetworkContacts=1\r\nContactsPort=" + QByteArray::number(ports_[Contacts]) +
                  "\r\nLoggerPort=" + QByteArray::number(ports_[Logger]) + "\r\nWinTestPort=" +
                  QByteArray::number(ports_[WinTest]) + "\r\n");
        ini.close();
        state_.StationCall = QStringLiteral("QX7K");
        window_ = std::make_unique<MainWindow>(state_, dir_.filePath(QStringLiteral("vakto.ini")), journal_);
        window_->StartUp();
        window_->show();
        QApplication::processEvents();
        window_->repaint();
        window_->findChild<QRadioButton*>(QStringLiteral("logRadio"))->click();
    }
    ~ContactWindow() {
        window_->close();
        window_->Shutdown();
    }
    bool Receiving() const {
        const auto* item = window_->findChild<QAction*>(QStringLiteral("networkContactsAction"));
        if (item->text() == vakto::NetworkContactsCaption && item->toolTip().count(QStringLiteral(": receiving")) == 3)
            return true;
        std::printf("not receiving: %s\n", qPrintable(item->toolTip()));
        return false;
    }
    MainWindow& window() { return *window_; }
    const vakto::Journal& journal() const { return journal_; }
    vakto::StationState& state() { return state_; }

    // Sends the datagrams of contacts from..from+count, chunk at a time (all at once when chunk is
    // count), and waits until all are posted; the milliseconds it took.
    double Burst(Sender& sender, int from, int count, int chunk) {
        const int countBefore = state_.MsgCount;
        QElapsedTimer timer;
        timer.start();
        for (int sent = 0; sent < count;) {
            const int upTo = std::min(count, sent + chunk);
            for (; sent < upTo; ++sent) {
                Port port = Contacts;
                for (const QByteArray& d : Datagrams(from + sent, &port)) sender.SendTo(d, ports_[port]);
            }
            // A stream: the next chunk follows once the window has posted most of this one.
            while (state_.MsgCount - countBefore < sent - chunk / 4 && timer.elapsed() < 300000) {
                QApplication::processEvents();
                window_->repaint();
            }
        }
        while (state_.MsgCount - countBefore < count && timer.elapsed() < 300000) {
            QApplication::processEvents();
            window_->repaint();
        }
        return timer.nsecsElapsed() / 1e6;
    }

    static constexpr int Records = 100000;

private:
    QTemporaryDir dir_;
    vakto::Journal journal_;
    quint16 ports_[3] = {};
    vakto::StationState state_;
    std::unique_ptr<MainWindow> window_;
};

// An ADIF log of n records, as a DX-pedition's fills up.
QByteArray AdifLogOf(int n) {
    QByteArray bytes = vakto::JoinLinesCrLf(vakto::AdifHeaderLines());
    vakto::StationState station;
    station.Locator = QStringLiteral("KP20LE");
    for (int i = 0; i < n; ++i) {
        vakto::LogFields f;
        f.utcStart = QStringLiteral("1234");
        f.utcStop = QStringLiteral("1240");
        f.callsign = QStringLiteral("L%1X").arg(i);
        f.sentReport = QStringLiteral("59");
        f.receivedReport = QStringLiteral("57");
        f.mode = QStringLiteral("SSB");
        f.bandIndex = 2;
        f.locator = QStringLiteral("JO01AB");
        f.qsoInfo = QStringLiteral("tropo");
        bytes += vakto::ToAnsi(vakto::AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), f, station)) + "\r\n";
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int records = ContactWindow::Records;
    const int burst = 1000;
    int exitCode = 0;
    Sender sender;
    {
        ContactWindow station;
        if (!station.Receiving()) return 1;
        MainWindow& window = station.window();
        const vakto::Journal& journal = station.journal();
        // An ADIF log of 500 records: the typed Sends start from it, as the burst passes it halfway.
        QStringList halfLog = vakto::AdifHeaderLines();
        for (int i = 0; i < burst / 2; ++i)
            halfLog << vakto::AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), vakto::LogFields{}, {});
        // The window's controls by their object names.
        auto edit = [&window](const char* name) {
            return window.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        QLineEdit* input = edit("inputEdit");
        QLineEdit* utcStart = edit("utcStartEdit");
        QLineEdit* utcStop = edit("utcStopEdit");
        QLineEdit* callsign = edit("callsignEdit");
        QLineEdit* sentReport = edit("sentReportEdit");
        QLineEdit* receivedReport = edit("receivedReportEdit");
        QLineEdit* locator = edit("locatorEdit");
        auto* send = window.findChild<QPushButton*>(QStringLiteral("sendButton"));
        auto* logColumn = window.findChild<vakto::JournalColumn*>(QStringLiteral("logColumn"));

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
        const double burstMs = station.Burst(sender, 0, burst, burst);
        // Every contact that was read has been taken: a doubled post would show by now.
        while (window.StationSession().ContactsWaiting() > 0) QApplication::processEvents();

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
        const auto adif = vakto::ReadAdifRecords(vakto::ReadFileBytes(journal.AdifLogFile()));
        const int rows = logColumn->RowCount() - rowsBefore;
        const double contactUs = burstMs * 1000.0 / burst;

        std::printf("Burst of %d contact datagrams with %d records shown, not connected:\n", burst, records);
        std::printf("  posted: %lld history lines, %d log rows, %lld ADIF records; lost %d, doubled %d\n",
                    static_cast<long long>(history.size()), rows, static_cast<long long>(adif.size()), lost, doubled);
        std::printf("  whole burst:        %9.1f ms\n", burstMs);
        std::printf("  per contact:        %9.1f us\n", contactUs);
        std::printf("  one typed Send:     %9.1f us (median of %d batches of %d)\n", sendUs, batches, sendsPerBatch);
        std::printf("  ratio: %.2f (goal at most 1.2)\n", contactUs / sendUs);
        if (lost != 0 || doubled != 0 || history.size() != burst || adif.size() != burst) exitCode = 1;
    }

    {
        // The same burst with a large ADIF log and with none, the windows taking turns.
        std::printf("Making an ADIF log of 100,000 records...\n");
        const QByteArray bigLog = AdifLogOf(100000);
        ContactWindow withLog(bigLog);
        ContactWindow withoutLog;
        if (!withLog.Receiving() || !withoutLog.Receiving()) return 1;
        const int bursts = 5;
        const int size = 200;
        std::vector<double> big, none;
        int from = 10000;
        for (int b = 0; b < bursts + 1; ++b) {  // the first pair warms up
            const double withMs = withLog.Burst(sender, from, size, size);
            from += size;
            const double withoutMs = withoutLog.Burst(sender, from, size, size);
            from += size;
            if (b > 0) {
                big.push_back(withMs * 1000.0 / size);
                none.push_back(withoutMs * 1000.0 / size);
            }
        }
        std::sort(big.begin(), big.end());
        std::sort(none.begin(), none.end());
        const double b = big[big.size() / 2], n = none[none.size() / 2];
        const qint64 logBytes = QFileInfo(withLog.journal().AdifLogFile()).size();
        std::printf("Bursts of %d contacts, ADIF log of 100,000 records (%.1f MB) against none (median of %d):\n",
                    size, logBytes / 1e6, bursts);
        std::printf("  100,000-record log: %9.1f us a contact\n", b);
        std::printf("  no log:             %9.1f us a contact\n", n);
        std::printf("  ratio: %.2f (goal at most 1.2)\n", b / n);
    }

    {
        // A sustained stream of distinct contacts.
        ContactWindow stream;
        if (!stream.Receiving()) return 1;
        const int contacts = 10000;
        const double ms = stream.Burst(sender, 100000, contacts, 250);
        const qsizetype posted = vakto::ReadTextLines(stream.journal().HistoryFile()).size() - records;
        std::printf("A stream of %d distinct contacts: %lld posted in %.1f s, %.0f contacts a second\n", contacts,
                    static_cast<long long>(posted), ms / 1000.0, posted * 1000.0 / ms);
        if (posted != contacts) exitCode = 1;
    }
    return exitCode;
}
