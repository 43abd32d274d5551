// Contacts announced by the station's logging programs, end to end: real datagrams over loopback
// UDP to the started window, through the journal, the ADIF log and the page server.
#include "ContactSender.h"
#include "FirstStartSettings.h"
#include "MainWindowFixture.h"
#include "app/NetworkContacts.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"
#include "settings/ProfileFile.h"

#include <QDir>
#include <QMenu>
#include <QElapsedTimer>
#include <QUdpSocket>

using namespace vakto;
using namespace contactsender;

namespace {

class NetworkContacts : public MainWindowTestBase {
protected:
    void SetUp() override {
        MainWindowTestBase::SetUp();
        port = FreeUdpPort();
        loggerPort = FreeUdpPort();
        winTestPort = FreeUdpPort();
        ASSERT_NE(port, 0);
        ASSERT_NE(loggerPort, 0);
        ASSERT_NE(winTestPort, 0);
        ASSERT_TRUE(port != loggerPort && port != winTestPort && loggerPort != winTestPort);
    }

    // The three ports on ports of the test's own, never the programs' defaults.
    QByteArray PortSettings() const {
        return "ContactsPort=" + QByteArray::number(port) + "\r\nLoggerPort=" + QByteArray::number(loggerPort) +
               "\r\nWinTestPort=" + QByteArray::number(winTestPort) + "\r\n";
    }
    QByteArray ContactSettings(bool on) const {
        return "NetworkContacts=" + QByteArray(on ? "1" : "0") + "\r\n" + PortSettings();
    }
    // The item's hint as the lines it shows.
    QStringList HintLines() const { return Item("networkContactsAction")->toolTip().split(u'\n'); }
    // The hint as readable text, to compare with the lines it should have.
    std::string Hint() const { return Item("networkContactsAction")->toolTip().toStdString(); }
    static std::string Lines(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
    QString PortLine(quint16 p, const char* where, const char* programs, const QString& how) const {
        return QStringLiteral("UDP port %1 %2 (%3): ").arg(p).arg(QLatin1String(where), QLatin1String(programs)) + how;
    }
    QStringList ReceivingHint(const QString& taken = QStringLiteral("0, 0, 0, 0")) const {
        const QStringList counts = taken.split(QStringLiteral(", "));
        return {NetworkContactsHint,
                PortLine(port, "on 127.0.0.1", "WSJT-X, JTDX, MSHV", QStringLiteral("receiving")),
                PortLine(loggerPort, "on 127.0.0.1", "N1MM Logger+, DXLog.net", QStringLiteral("receiving")),
                PortLine(winTestPort, "on every IPv4 address", "Win-Test", QStringLiteral("receiving")),
                QStringLiteral("Contacts posted since the start: %1 from WSJT-X, JTDX or MSHV, %2 from N1MM Logger+, "
                               "%3 from DXLog.net, %4 from Win-Test")
                    .arg(counts[0], counts[1], counts[2], counts[3])};
    }
    // Sends and waits, at most two seconds, until the log column has rows rows or a new box
    // came, and the station has taken every contact that was read and its upload ended.
    void SendAndWait(const QByteArray& datagram, int rows, quint16 to = 0) {
        const size_t boxes = prompts.shown.size();
        ASSERT_TRUE(sender.SendTo(datagram, to != 0 ? to : port));
        (void)QTest::qWaitFor(
            [&] { return (LogRows() >= rows || prompts.shown.size() > boxes) && Settled(); }, 2000);
    }
    // The station takes contacts one at a time in the order they came. Sends a contact of its
    // own (MarkerCall) after what was sent before and waits until it is the log column's top row
    // of rows rows: every datagram sent before it has been handled by then, so a post that one of
    // them should not have made shows.
    // Datagrams sent to one port are read in their order; to another port they may come first:
    // the marker goes where the datagrams before it went (a Win-Test frame to Win-Test's port).
    void SendMarkerAndWait(int rows, quint16 to = 0) {
        // A marker of its own each time: the same one again would be the same contact.
        static int markers = 0;
        ++markers;
        QByteArray marker;
        if (to != 0 && to == winTestPort) {
            WinTestQso q;
            q.call = MarkerCall.toLatin1();
            q.uniqueId = 900 + markers;
            q.time += 60 * markers;
            marker = WinTestAddQso(q);
        } else {
            marker = ContactInfoDatagram(MarkerCall, QStringLiteral("2024-01-15 13:%1:00").arg(markers % 60, 2, 10, QLatin1Char('0')));
        }
        SendAndWait(marker, rows, to);
        ASSERT_EQ(LogRows(), rows);
        EXPECT_TRUE(Log().Cell(0, 2).contains(MarkerCall)) << Log().Cell(0, 2).toStdString();
    }
    static inline const QString MarkerCall = QStringLiteral("MK1MK");
    // Nothing read waits to be posted, and nothing runs on the link.
    bool Settled() const {
        return window->StationSession().ContactsWaiting() == 0 && !window->StationSession().LinkBusy();
    }
    QList<QHash<QString, QString>> AdifRecords() const {
        return ReadAdifRecords(ReadBytes(journal.AdifLogFile()));
    }
    // Rows of the log column that show a record (an empty column has one empty row).
    int LogRows() {
        int rows = 0;
        for (const QString& text : Texts(Log())) rows += text.isEmpty() ? 0 : 1;
        return rows;
    }

    // True while the loopback port is held: the window's listener binds it exclusively.
    bool PortHeld() const {
        QUdpSocket probe;
        return !probe.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress);
    }

    quint16 port = 0;
    quint16 loggerPort = 0;
    quint16 winTestPort = 0;
    Sender sender;
};

}  // namespace

TEST_F(NetworkContacts, MenuItemAtTheEndOfSetupSavedAfterTheFifteenKeys) {
    WriteSettings(PortSettings() + "ContactsGroup=\r\n");
    MainWindow& w = Start();
    EXPECT_EQ(Menu("setupMenu")->actions().constLast(), Item("networkContactsAction"));
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    // Off, nothing listens and the hint says what the item does.
    EXPECT_EQ(Item("networkContactsAction")->toolTip(),
              QStringLiteral("Post contacts logged by WSJT-X, JTDX, MSHV, N1MM Logger+, DXLog.net or Win-Test"));
    EXPECT_TRUE(Item("networkContactsAction")->isCheckable());
    EXPECT_FALSE(Item("networkContactsAction")->isChecked());
    EXPECT_FALSE(state.NetworkContacts);
    EXPECT_FALSE(PortHeld());

    Item("networkContactsAction")->trigger();
    EXPECT_TRUE(Item("networkContactsAction")->isChecked());
    EXPECT_TRUE(state.NetworkContacts);
    EXPECT_TRUE(PortHeld());
    EXPECT_EQ(Hint(), Lines(ReceivingHint()));

    // Clicked again: off, and nothing is heard any more; on once more, what was sent while it
    // was off does not come in late.
    Item("networkContactsAction")->trigger();
    EXPECT_FALSE(state.NetworkContacts);
    EXPECT_FALSE(PortHeld());
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}), port));
    Item("networkContactsAction")->trigger();
    EXPECT_TRUE(state.NetworkContacts);
    EXPECT_TRUE(PortHeld());
    SendMarkerAndWait(1);
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 1);

    w.Shutdown();
    const QStringList lines = FileLines(SettingsPath());
    const QStringList keys = [&] {
        QStringList k;
        for (const QString& line : lines) k << line.section(u'=', 0, 0);
        return k;
    }();
    // The read-only keys stay as written by hand; the fifteen keys keep their order and the new
    // key comes after them.
    EXPECT_EQ(keys, QStringList({"[Vakto]", "ContactsPort", "LoggerPort", "WinTestPort", "ContactsGroup"}) +
                        SavedSettingsKeys());
    EXPECT_TRUE(lines.contains(QStringLiteral("NetworkContacts=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ContactsPort=") + QString::number(port)));
}

TEST_F(NetworkContacts, EveryKindOfAnnouncementPostsOnceAndIsUploaded) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(
        server, "Locator=KP20LE\r\nLogStyle=1\r\nCNCCheck=1\r\nBand=4\r\n" + ContactSettings(true)));
    Start();
    ShowActive();
    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    ASSERT_TRUE(LinkIdle());
    ASSERT_EQ(window->StationSession().Connected(), 1) << server.ErrorOutput().toStdString();

    // The operator is half-way through a contact in the log fields.
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    QTest::keyClicks(Edit("inputEdit"), QStringLiteral("01"));
    Edit("callsignEdit")->setText(QStringLiteral("ZZ9ZZ"));
    Edit("callsignEdit")->setFocus();

    QsoLogged schema3;
    schema3.call = QStringLiteral("XX3AAA");
    schema3.frequencyHz = 50313000;
    schema3.mode = QStringLiteral("FT8");
    schema3.propagationMode = true;
    const QByteArray datagrams[] = {
        QsoLoggedDatagram(QsoLogged{}, 2),
        QsoLoggedDatagram(schema3, 3),
        LoggedAdifDatagram(WsjtxAdif(QStringLiteral("XX4BBB")), 2),
        LoggedAdifDatagram(WsjtxAdif(QStringLiteral("XX5CCC")), 3),
        ContactInfoDatagram(),
    };
    int rows = 0;
    for (const QByteArray& d : datagrams) SendAndWait(d, ++rows);

    const QStringList expectedLines = {
        "0115 1234-1240 XX9ABC +05 -03 MSK144 144 MHz JO01AB C",
        "0115 1234-1240 XX3AAA +05 -03 FT8 50 MHz JO01AB C",
        "0115 1234-1240 XX4BBB -15 -12 Q65 144 MHz JO01 tnx C",
        "0115 1234-1240 XX5CCC -15 -12 Q65 144 MHz JO01 tnx C",
        "0115 1236 YY2ZZ 599 579 CW 432 MHz KO02 EME C",
    };
    ASSERT_EQ(LogRows(), 5);
    QStringList history;
    for (const QString& line : expectedLines) history << QStringLiteral("1;2;1;") + line + QStringLiteral(";1234");
    EXPECT_EQ(FileLines(journal.HistoryFile()), history);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Log().Cell(i, 2), expectedLines[4 - i]);  // newest on top

    // One upload a contact, each a store of its own.
    for (int i = 0; i < 5; ++i) {
        const QString file = server.InputDir() + QStringLiteral("/ab1cd_%1.txt").arg(i + 1, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(FromAnsi(ReadBytes(file)), QStringLiteral("1;2;1;") + expectedLines[i] + QStringLiteral("\r\n"))
            << file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));

    // One ADIF record each, with the contact's own values, read back from the file.
    const auto records = AdifRecords();
    ASSERT_EQ(records.size(), 5);
    const QStringList calls = {"XX9ABC", "XX3AAA", "XX4BBB", "XX5CCC", "YY2ZZ"};
    const QStringList bands = {"2M", "6M", "2M", "2M", "70CM"};
    const QStringList freqs = {"144.174", "50.313", "144.17", "144.17", "432.174"};
    const QStringList submodes = {"", "", "Q65", "Q65", ""};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].value("CALL"), calls[i]);
        EXPECT_EQ(records[i].value("BAND"), bands[i]);
        EXPECT_EQ(records[i].value("QSO_DATE"), QStringLiteral("20240115"));
        EXPECT_EQ(records[i].value("FREQ"), freqs[i]);
        EXPECT_EQ(records[i].value("SUBMODE"), submodes[i]);
        EXPECT_EQ(records[i].contains("SUBMODE"), !submodes[i].isEmpty());
        EXPECT_EQ(records[i].value("MY_GRIDSQUARE"), QStringLiteral("KP20LE"));
    }

    // The half-typed contact is as it was, and no question was asked.
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("01"));
    EXPECT_EQ(Edit("callsignEdit")->text(), QStringLiteral("ZZ9ZZ"));
    EXPECT_EQ(List("bandList")->currentText(), QStringLiteral("432 MHz"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("callsignEdit"));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(NetworkContacts, TheSameContactFromTwoMessagesOrTwoProgramsPostsOnce) {
    WriteSettings(ContactSettings(true));
    Start();
    SendAndWait(QsoLoggedDatagram(QsoLogged{}, 2), 1);
    ASSERT_TRUE(sender.SendTo(LoggedAdifDatagram(WsjtxAdif(), 2), port));  // the same contact's ADIF message
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}, 3), port));  // repeated by a second program
    SendMarkerAndWait(2);  // another contact, the only one posted after the first
    EXPECT_TRUE(Log().Cell(1, 2).contains(QStringLiteral("XX9ABC"))) << Log().Cell(1, 2).toStdString();
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 2);
    EXPECT_EQ(AdifRecords().size(), 2);
    EXPECT_EQ(FileLines(journal.OutgoingQueue()).size(), 2);
    EXPECT_EQ(state.MsgCount, 2);
}

TEST_F(NetworkContacts, ItemOffPostsNothing) {
    WriteSettings(ContactSettings(false));
    Start();
    EXPECT_FALSE(PortHeld());
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}), port));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    // Turned on, it takes the contacts that come from then on, none from before.
    Item("networkContactsAction")->trigger();
    SendMarkerAndWait(1);
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 1);
    EXPECT_EQ(AdifRecords().size(), 1);
    EXPECT_EQ(state.MsgCount, 1);
}

TEST_F(NetworkContacts, APortHeldByAnotherProgramIsShownOnTheItemAndInTheCaption) {
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    WriteSettings(ContactSettings(true));
    MainWindow& w = Start();
    const QString title = QStringLiteral("Vakto by QX7K \u00B7 AB1CD");
    EXPECT_TRUE(Item("networkContactsAction")->isChecked());
    EXPECT_EQ(Item("networkContactsAction")->text(),
              QStringLiteral("&Network contacts (not receiving)"));
    const QString held = QStringLiteral("UDP port %1 on 127.0.0.1 is held by another program").arg(port);
    QStringList hint = ReceivingHint();
    hint[0] = QStringLiteral("Not receiving: ") + held;
    hint[1] = PortLine(port, "on 127.0.0.1", "WSJT-X, JTDX, MSHV", QStringLiteral("not receiving, ") + held);
    EXPECT_EQ(Hint(), Lines(hint));
    EXPECT_EQ(w.windowTitle(), title + QStringLiteral(" \u00B7 not receiving network contacts"));

    // Turned off, the warning goes; turned on after the other program let go, it receives.
    Item("networkContactsAction")->trigger();
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    EXPECT_EQ(w.windowTitle(), title);
    other.close();
    Item("networkContactsAction")->trigger();
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    EXPECT_EQ(w.windowTitle(), title);
    SendAndWait(ContactInfoDatagram(), 1);
    EXPECT_EQ(LogRows(), 1);
}

TEST_F(NetworkContacts, AnUnusableListenAddressFallsBackAndSaysSoWithoutNotReceiving) {
    WriteSettings(ContactSettings(true) + "ContactsListen=not-an-address\r\n");
    MainWindow& w = Start();
    // It receives on 127.0.0.1: the caption and the item do not say "not receiving".
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vakto by QX7K \u00B7 AB1CD"));
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    QStringList hint = ReceivingHint();
    hint[0] += QStringLiteral(" (ContactsListen \"not-an-address\" is not an address of this computer to listen on: "
                              "listening on 127.0.0.1 instead)");
    EXPECT_EQ(Hint(), Lines(hint));
    SendAndWait(ContactInfoDatagram(), 1);
    EXPECT_EQ(LogRows(), 1);

    // Both at once: the port is held, so it does not receive, and the item names both.
    Item("networkContactsAction")->trigger();
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    Item("networkContactsAction")->trigger();
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" \u00B7 not receiving network contacts")));
    EXPECT_TRUE(Item("networkContactsAction")->toolTip().startsWith(QStringLiteral("Not receiving: UDP port")));
    EXPECT_TRUE(Item("networkContactsAction")->toolTip().contains(QStringLiteral("listening on 127.0.0.1 instead")));
}

TEST_F(NetworkContacts, AContactThatCannotBePostedIsShownKeptAndPostedLater) {
    WriteSettings(ContactSettings(true));
    Start();
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));
    SendAndWait(QsoLoggedDatagram(QsoLogged{}), 1);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, RecordingPrompts::Kind::Error);
    EXPECT_TRUE(prompts.shown[0].text.contains("XX9ABC")) << prompts.shown[0].text.toStdString();
    ASSERT_TRUE(QDir().rmdir(journal.HistoryFile()));
    // Kept, not dropped: it goes in at its next try; the same contact's ADIF message adds nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogRows() == 1; }, 15000));
    ASSERT_TRUE(sender.SendTo(LoggedAdifDatagram(WsjtxAdif()), port));
    SendMarkerAndWait(2);
    EXPECT_TRUE(Log().Cell(1, 2).contains(QStringLiteral("XX9ABC"))) << Log().Cell(1, 2).toStdString();
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(NetworkContacts, ABurstWhileConnectedReachesTheServerWhole) {
    // Contacts are posted as they arrive, also while an upload runs in the background: the
    // confirmed store removes from the queue only the records it carried.
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, ContactSettings(true)));
    MainWindow& w = Start();
    ShowActive();
    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    ASSERT_TRUE(LinkIdle());
    ASSERT_EQ(window->StationSession().Connected(), 1) << server.ErrorOutput().toStdString();

    const int n = 8;
    QStringList calls;
    for (int i = 0; i < n; ++i) {
        calls << QStringLiteral("B%1BB").arg(i);
        ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(calls.last()), port));
    }
    // The burst has been read, and is being posted while uploads run in the background.
    Station& station = w.StationSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.ContactsWaiting() >= 1 || LogRows() >= 1; }, 2000));
    QTest::keyClicks(Edit("inputEdit"), QStringLiteral("BLOG LINE"));
    QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
    calls << QStringLiteral("BLOG");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (LogRows() == n && !QFile::exists(journal.OutgoingQueue()) && !station.LinkBusy()) ||
               !prompts.shown.empty();
    }, 10000));
    ASSERT_EQ(LogRows(), n);
    EXPECT_TRUE(window->StationSession().Connected());

    // Every posted record is on the server, or still waits in the queue.
    QString reached = QFile::exists(journal.OutgoingQueue()) ? FromAnsi(ReadBytes(journal.OutgoingQueue())) : QString();
    for (const QString& file : QDir(server.InputDir()).entryList(QDir::Files))
        reached += FromAnsi(ReadBytes(server.InputDir() + u'/' + file));
    for (const QString& call : calls) EXPECT_TRUE(reached.contains(call + u' ')) << call.toStdString();
}

TEST_F(NetworkContacts, EachProgramOnItsPortIsCountedAndADroppedDatagramIsToo) {
    WriteSettings(ContactSettings(true));
    Start();
    ASSERT_EQ(Hint(), Lines(ReceivingHint()));
    SendAndWait(QsoLoggedDatagram(QsoLogged{}), 1);
    SendAndWait(ContactInfoDatagram(), 2, loggerPort);
    SendAndWait(DXLogDatagram(DXLogQso{}), 3, loggerPort);
    SendAndWait(DXLogN1mmFormDatagram(QStringLiteral("OK1XY"), QStringLiteral("1296,2"), QStringLiteral("0")), 4,
                loggerPort);
    SendAndWait(WinTestAddQso(WinTestQso{}), 5, winTestPort);
    EXPECT_EQ(Log().Cell(0, 2), QStringLiteral("1103 2038 DM2RN 599 599001 CW 144 MHz JO51UM "));
    EXPECT_EQ(Log().Cell(1, 2), QStringLiteral("1205 1425 OK1XY 599 599 CW 1,3 GHz "));
    EXPECT_EQ(Log().Cell(2, 2), QStringLiteral("1205 1422 DL1ABC 59 59 SSB 144 MHz JO62QM "));

    // A frame with a wrong checksum, and a datagram of no program: dropped, and counted.
    QByteArray wrong = WinTestAddQso(WinTestQso{});
    wrong[wrong.size() - 2] = char(wrong[wrong.size() - 2] ^ 0x10);
    ASSERT_TRUE(sender.SendTo(wrong, winTestPort));
    ASSERT_TRUE(sender.SendTo("hello", port));
    SendMarkerAndWait(6, winTestPort);
    SendMarkerAndWait(7, port);
    QStringList hint = ReceivingHint(QStringLiteral("1, 3, 1, 2"));
    hint[1] += QStringLiteral("; dropped 1 not readable");
    hint[3] += QStringLiteral("; dropped 1 not readable");
    EXPECT_EQ(Hint(), Lines(hint));
}

TEST_F(NetworkContacts, ALoggerPortHeldByAnotherProgramSaysSoWhileTheOthersReceive) {
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, loggerPort, QUdpSocket::DontShareAddress));
    // Win-Test on this computer holds its port shared: Vakto shares it too.
    QUdpSocket winTest;
    ASSERT_TRUE(winTest.bind(QHostAddress::AnyIPv4, winTestPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    WriteSettings(ContactSettings(true));
    MainWindow& w = Start();
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts (not receiving)"));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" \u00B7 not receiving network contacts")));
    const QString held = QStringLiteral("UDP port %1 on 127.0.0.1 is held by another program").arg(loggerPort);
    QStringList hint = ReceivingHint();
    hint[0] = QStringLiteral("Not receiving: ") + held;
    hint[2] = PortLine(loggerPort, "on 127.0.0.1", "N1MM Logger+, DXLog.net", QStringLiteral("not receiving, ") + held);
    EXPECT_EQ(Hint(), Lines(hint));
    SendAndWait(QsoLoggedDatagram(QsoLogged{}), 1);
    EXPECT_EQ(LogRows(), 1);
}

TEST_F(NetworkContacts, PortsOffOrTheSameAsContactsPortAreNotListenedOnTwice) {
    // LoggerPort as the ContactsPort that operators typed to hear N1MM Logger+: one port for all.
    WriteSettings("NetworkContacts=1\r\nContactsPort=" + QByteArray::number(port) + "\r\nLoggerPort=" +
                  QByteArray::number(port) + "\r\nWinTestPort=0\r\n");
    Start();
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    EXPECT_EQ(Hint(),
              Lines({NetworkContactsHint,
                           PortLine(port, "on 127.0.0.1", "WSJT-X, JTDX, MSHV, N1MM Logger+, DXLog.net",
                                    QStringLiteral("receiving")),
                           ReceivingHint().last()}));
    SendAndWait(DXLogDatagram(DXLogQso{}), 1);
}

TEST_F(NetworkContacts, DXLogEditsReplaceTheRecordAndPostOnlyWhatTheLineShowsChanged) {
    WriteSettings(ContactSettings(true));
    Start();
    SendAndWait(DXLogDatagram(DXLogQso{}), 1, loggerPort);
    ASSERT_EQ(AdifRecords().size(), 1);
    EXPECT_EQ(AdifRecords()[0].value("GRIDSQUARE"), QStringLiteral("JO62QM"));
    EXPECT_EQ(AdifRecords()[0].value(LoggerIdField), DXLogQso{}.guid);

    // The operator corrects the call: the record is replaced and the page gets the new line.
    DXLogQso edit;
    edit.call = QStringLiteral("DL1ABD");
    edit.newQso = false;
    SendAndWait(DXLogDatagram(edit), 2, loggerPort);
    EXPECT_EQ(Log().Cell(0, 2), QStringLiteral("1205 1422 DL1ABD 59 59 SSB 144 MHz JO62QM "));
    ASSERT_EQ(AdifRecords().size(), 1);
    EXPECT_EQ(AdifRecords()[0].value("CALL"), QStringLiteral("DL1ABD"));

    // Marked X-QSO, sent again as it was, and announced again as new: nothing shown changed.
    DXLogQso xqso = edit;
    xqso.xqso = true;
    DXLogQso again = edit;
    again.newQso = true;
    for (const DXLogQso& q : {xqso, edit, again}) ASSERT_TRUE(sender.SendTo(DXLogDatagram(q), loggerPort));
    SendMarkerAndWait(3, loggerPort);
    const auto records = AdifRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value("CALL"), QStringLiteral("DL1ABD"));
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 3);
    // An edit of a contact the log does not hold (logged while Vakto did not run) is a contact.
    DXLogQso unknown = edit;
    unknown.guid = QStringLiteral("00000000000000000000000000000001");
    unknown.call = QStringLiteral("OE3XYZ");
    SendAndWait(DXLogDatagram(unknown), 4, loggerPort);
    EXPECT_EQ(AdifRecords().size(), 3);
}

TEST_F(NetworkContacts, WinTestContactsPostOnceAndEditsFindTheirContact) {
    WriteSettings(ContactSettings(true) + "CNCCheck=1\r\n");
    Start();
    SendAndWait(WinTestAddQso(WinTestQso{}), 1, winTestPort);
    EXPECT_EQ(Log().Cell(0, 2), QStringLiteral("1103 2038 DM2RN 599 599001 CW 144 MHz JO51UM C"));
    ASSERT_EQ(AdifRecords().size(), 1);
    EXPECT_EQ(AdifRecords()[0].value(LoggerIdField), QStringLiteral("STN1@44510#2"));
    EXPECT_EQ(AdifRecords()[0].value("QSO_DATE"), QStringLiteral("20251103"));
    EXPECT_EQ(AdifRecords()[0].value("TIME_ON"), QStringLiteral("2038"));
    EXPECT_EQ(AdifRecords()[0].value("FREQ"), QStringLiteral("144"));

    // The same contact again: without the NUL, and as the reply to another station's NEEDQSO.
    ASSERT_TRUE(sender.SendTo(WinTestAddQso(WinTestQso{}, "", false), winTestPort));
    ASSERT_TRUE(sender.SendTo(WinTestAddQso(WinTestQso{}, "STN3"), winTestPort));
    SendMarkerAndWait(2, winTestPort);

    // Edited in Win-Test: the record is replaced and the new call posted.
    WinTestQso edited;
    edited.call = "DM2RM";
    SendAndWait(WinTestUpdQso(WinTestQso{}, edited), 3, winTestPort);
    EXPECT_EQ(Log().Cell(0, 2), QStringLiteral("1103 2038 DM2RM 599 599001 CW 144 MHz JO51UM C"));
    auto records = AdifRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value("CALL"), QStringLiteral("DM2RM"));

    // A report changed: the record follows, the line shows nothing new to post. An edit of a
    // contact that is not in the log is dropped and counted, never posted as a contact.
    WinTestQso report = edited;
    report.sent = "579";
    WinTestQso stranger;
    stranger.uniqueId = 77;
    stranger.call = "SP1ZZ";
    ASSERT_TRUE(sender.SendTo(WinTestUpdQso(edited, report), winTestPort));
    ASSERT_TRUE(sender.SendTo(WinTestUpdQso(stranger, stranger), winTestPort));
    SendMarkerAndWait(4, winTestPort);
    records = AdifRecords();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].value("RST_SENT"), QStringLiteral("579"));
    EXPECT_EQ(window->StationSession().UnknownEditsDropped(), 1);
    EXPECT_EQ(HintLines().last(), QStringLiteral("Dropped 1 Win-Test edit(s) of contacts not in the ADIF log"));
    EXPECT_FALSE(QFile(journal.HistoryFile()).readAll().contains("SP1ZZ"));
}

TEST_F(NetworkContacts, WinTestResendingOldContactsAfterARestartPostsNothingNew) {
    // A contact of five days before (older than the day the log's end tells at start).
    WinTestQso old;
    old.time = QDateTime(QDate(2024, 1, 10), QTime(18, 5), Qt::UTC).toSecsSinceEpoch();
    WriteSettings(ContactSettings(true));
    Start();
    SendAndWait(WinTestAddQso(old), 1, winTestPort);
    window->Shutdown();
    window.reset();

    Start();
    // The log synchronisation sends it again to a station that asked; edited meanwhile, it is
    // an edit.
    WinTestQso edited = old;
    edited.call = "DM2RM";
    ASSERT_TRUE(sender.SendTo(WinTestAddQso(old, "STN3"), winTestPort));
    SendAndWait(WinTestAddQso(edited, "STN3"), 2, winTestPort);
    SendMarkerAndWait(3, winTestPort);
    EXPECT_TRUE(Log().Cell(1, 2).contains(QStringLiteral("DM2RM"))) << Log().Cell(1, 2).toStdString();
    const auto records = AdifRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value("CALL"), QStringLiteral("DM2RM"));
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 3);  // the first, the edit's line, the marker
}

TEST_F(NetworkContacts, TheDefaultPortsOfN1mmDXLogAndWinTest) {
    // The programs' own ports: only when nothing else holds them here.
    {
        QUdpSocket probeLogger, probeWinTest;
        if (!probeLogger.bind(QHostAddress::LocalHost, 12060, QUdpSocket::DontShareAddress) ||
            !probeWinTest.bind(QHostAddress::AnyIPv4, 9871, QUdpSocket::DontShareAddress))
            GTEST_SKIP() << "port 12060 or 9871 is held by another program on this computer";
    }
    WriteSettings("NetworkContacts=1\r\nContactsPort=" + QByteArray::number(port) + "\r\n");
    Start();
    EXPECT_EQ(state.LoggerPort, 12060);
    EXPECT_EQ(state.WinTestPort, 9871);
    const QStringList hint = HintLines();
    ASSERT_EQ(hint.size(), 5) << hint.join(u'\n').toStdString();
    EXPECT_EQ(hint[2], QStringLiteral("UDP port 12060 on 127.0.0.1 (N1MM Logger+, DXLog.net): receiving"));
    EXPECT_EQ(hint[3], QStringLiteral("UDP port 9871 on every IPv4 address (Win-Test): receiving"));
    SendAndWait(ContactInfoDatagram(), 1, 12060);
    SendAndWait(WinTestAddQso(WinTestQso{}), 2, 9871);
}
