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
        ASSERT_NE(port, 0);
    }

    QByteArray ContactSettings(bool on) const {
        return "NetworkContacts=" + QByteArray(on ? "1" : "0") + "\r\nContactsPort=" + QByteArray::number(port) +
               "\r\n";
    }
    // Sends and waits, at most two seconds, until the log column has rows rows or a new box
    // came, and the station has taken every contact that was read and its upload ended.
    void SendAndWait(const QByteArray& datagram, int rows) {
        const size_t boxes = prompts.shown.size();
        ASSERT_TRUE(sender.SendTo(datagram, port));
        (void)QTest::qWaitFor(
            [&] { return (LogRows() >= rows || prompts.shown.size() > boxes) && Settled(); }, 2000);
    }
    // The station takes contacts one at a time in the order they came. Sends a contact of its
    // own (MarkerCall) after what was sent before and waits until it is the log column's top row
    // of rows rows: every datagram sent before it has been handled by then, so a post that one of
    // them should not have made shows.
    void SendMarkerAndWait(int rows) {
        SendAndWait(ContactInfoDatagram(MarkerCall), rows);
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
    Sender sender;
};

}  // namespace

TEST_F(NetworkContacts, MenuItemAtTheEndOfSetupSavedAfterTheFifteenKeys) {
    WriteSettings("ContactsPort=" + QByteArray::number(port) + "\r\nContactsGroup=\r\n");
    MainWindow& w = Start();
    EXPECT_EQ(Menu("setupMenu")->actions().constLast(), Item("networkContactsAction"));
    EXPECT_EQ(Item("networkContactsAction")->text(), QStringLiteral("&Network contacts"));
    EXPECT_EQ(Item("networkContactsAction")->toolTip(),
              QStringLiteral("Post contacts logged by WSJT-X, JTDX, MSHV or N1MM Logger+"));
    EXPECT_TRUE(Item("networkContactsAction")->isCheckable());
    EXPECT_FALSE(Item("networkContactsAction")->isChecked());
    EXPECT_FALSE(state.NetworkContacts);
    EXPECT_FALSE(PortHeld());

    Item("networkContactsAction")->trigger();
    EXPECT_TRUE(Item("networkContactsAction")->isChecked());
    EXPECT_TRUE(state.NetworkContacts);
    EXPECT_TRUE(PortHeld());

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

    w.shutDown();
    const QStringList lines = FileLines(SettingsPath());
    const QStringList keys = [&] {
        QStringList k;
        for (const QString& line : lines) k << line.section(u'=', 0, 0);
        return k;
    }();
    // The read-only keys stay as written by hand; the fifteen keys keep their order and the new
    // key comes after them.
    EXPECT_EQ(keys, QStringList({"[Vakto]", "ContactsPort", "ContactsGroup"}) + SavedSettingsKeys());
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
    ASSERT_EQ(state.Connected, 1) << server.ErrorOutput().toStdString();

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
    EXPECT_EQ(Item("networkContactsAction")->toolTip(),
              QStringLiteral("Not receiving: UDP port %1 on 127.0.0.1 is held by another program")
                  .arg(port));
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
    EXPECT_EQ(Item("networkContactsAction")->toolTip(),
              QStringLiteral("Post contacts logged by WSJT-X, JTDX, MSHV or N1MM Logger+ (ContactsListen \"not-an-address\" "
                             "is not an address of this computer to listen on: listening on 127.0.0.1 instead)"));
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
    ASSERT_EQ(state.Connected, 1) << server.ErrorOutput().toStdString();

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
    EXPECT_TRUE(state.Connected);

    // Every posted record is on the server, or still waits in the queue.
    QString reached = QFile::exists(journal.OutgoingQueue()) ? FromAnsi(ReadBytes(journal.OutgoingQueue())) : QString();
    for (const QString& file : QDir(server.InputDir()).entryList(QDir::Files))
        reached += FromAnsi(ReadBytes(server.InputDir() + u'/' + file));
    for (const QString& call : calls) EXPECT_TRUE(reached.contains(call + u' ')) << call.toStdString();
}
