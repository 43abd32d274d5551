// The menu commands, driven through their menu items; modal dialogs are answered by timers.
#include "app/AboutDialog.h"
#include "MainWindowFixture.h"
#include "SystemErrors.h"

#include "app/InfoDialog.h"
#include "app/SpecialMessageDialog.h"
#include "adif/AdifLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <functional>

using namespace vakto;

namespace {

// Receives the addresses the program asks the desktop to open, in place of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its method name, so "Open" must stay a slot taking a QUrl in a class
    // with Q_OBJECT; renaming it would break the tests at run time, not at compile time.
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
    }
    // Handlers are registered for the whole application, not for one test, so each scheme taken in
    // the constructor is given back here. A scheme added there needs its line here too.
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    QStringList urls;
public slots:
    // Keeps the addresses in the order of opening and with their fragments, which the link test
    // compares exactly.
    void Open(const QUrl& url) { urls << url.toString(); }
};

// Runs the action once the modal window that opened is the one wanted (it is then running its
// own event loop); gives up after about five seconds and closes whatever modal window is open.
void WhenModalIs(std::function<bool(QWidget*)> wanted, std::function<void()> action) {
    // The timer has no parent and outlives this call, which returns before the first tick. Both
    // ways out of the handler must therefore stop and delete it.
    auto* timer = new QTimer;
    // The handler's own captures are const, so the count lives behind a shared pointer where each
    // tick can raise it.
    auto tries = std::make_shared<int>(0);
    // 1000 tries at 5 ms make the five seconds; the tick after the 1000th try gives up.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, action, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal window of the wrong kind counts as a failed try, just as having none does, so a
        // wanted one that opens later is still caught.
        if (modal != nullptr && wanted(modal)) {
            // Stopped before the action runs: the action may enter an event loop of its own, and a
            // further tick there would run it a second time.
            timer->stop();
            timer->deleteLater();
            action();
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            // Without this the modal window's event loop would go on and the trigger() that opened
            // it would not return, so the test would hang instead of failing.
            if (modal != nullptr) modal->close();
            ADD_FAILURE() << "the dialog did not open";
        }
    });
    // Callers must arm this before they trigger the menu item, because trigger() comes back only
    // after the modal window has closed.
    timer->start();
}

// The dialog given.
void WhenModal(QWidget* dialog, std::function<void()> action) {
    // Matches by identity, for dialogs that can be found before they open; the pointer is held
    // until the timer ends.
    WhenModalIs([dialog](QWidget* modal) { return modal == dialog; }, std::move(action));
}

// A message box.
void WhenModalBox(std::function<void()> action) {
    // Takes whichever message box is active and does not look at its text, so the caller must know
    // which one its command raises.
    WhenModalIs([](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; }, std::move(action));
}

class MainWindowMenu : public MainWindowTestBase {
protected:
    // Reads the history file anew on each call, so it shows the latest post. An empty file gives
    // an empty string, since last() must not be called on an empty list.
    QString LastHistoryLine() {
        const QStringList lines = FileLines(journal.HistoryFile());
        return lines.isEmpty() ? QString() : lines.last();
    }
};

}  // namespace

// The second field picks the column: b1 and b2 go to the Blog, l1 to the Log. Deleting must leave
// b2 and l1 on screen although their records are gone from disk.
TEST_F(MainWindowMenu, DeleteHistoryKeepsTheNewestRowOfEachColumnAndResetsTheCounter) {
    WriteHistory("1;1;1;b1;1000\r\n1;2;1;l1;1001\r\n1;1;1;b2;1002\r\n");
    // Set above the three records in the history, so the 7 expected below shows that the start did
    // not lower the counter.
    WriteSettings("MsgCount=7\r\n");
    Start();

    // Cancel and No leave everything as it was.
    prompts.QueueAnswer(Answer::Cancel);
    // Answers are used up in the order queued, one for each question, so the first trigger gets
    // Cancel and the second No.
    prompts.QueueAnswer(Answer::No);
    Item("deleteHistoryAction")->trigger();
    Item("deleteHistoryAction")->trigger();
    EXPECT_TRUE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(state.MsgCount, 7);
    EXPECT_EQ(Blog().RowCount(), 2);

    prompts.QueueAnswer(Answer::Yes);
    Item("deleteHistoryAction")->trigger();
    // One question for each trigger: Cancel, No and Yes. A refused deletion has already asked.
    ASSERT_EQ(prompts.shown.size(), 3u);
    for (const auto& shown : prompts.shown) {
        EXPECT_EQ(shown.kind, RecordingPrompts::Kind::YesNoCancel);
        EXPECT_TRUE(shown.warning);
        EXPECT_EQ(shown.text, QStringLiteral("Are you sure you want to delete the history?"));
    }
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(state.MsgCount, 0);
    EXPECT_EQ(Texts(Blog()), QStringList({"b2"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l1"}));

    Edit("inputEdit")->setText(QStringLiteral("b3"));
    Button("sendButton")->click();
    EXPECT_EQ(Texts(Blog()), QStringList({"b3", "b2"}));
    EXPECT_EQ(state.MsgCount, 1);
    // The file starts afresh with the new record alone; the kept rows b2 and l1 are not written
    // back, and the counter goes from 0 to 1.
    EXPECT_EQ(FileLines(journal.HistoryFile()), QStringList({"1;1;0;b3;1234"}));
}

// A sent message lands in both the outgoing queue and the history. Deleting the queue must reset
// the status label and leave the history file in place.
TEST_F(MainWindowMenu, DeleteOutgoingWhilePendingTurnsTheStatusBackToOk) {
    Start();
    Edit("inputEdit")->setText(QStringLiteral("waiting"));
    Button("sendButton")->click();
    ASSERT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));

    Item("deleteOutgoingAction")->trigger();  // answered Cancel
    EXPECT_TRUE(QFile::exists(journal.OutgoingQueue()));
    prompts.QueueAnswer(Answer::Yes);
    Item("deleteOutgoingAction")->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you sure you want to delete all outgoing messages?"));
    EXPECT_TRUE(prompts.shown.back().warning);
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_TRUE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Background(Label("outgoingStatus")), QColor(0, 128, 0));
}

TEST_F(MainWindowMenu, DeleteAdifLogRemovesOnlyTheLog) {
    Start();
    WriteBytes(journal.AdifLogFile(), "header <EOH>\r\n");
    WriteBytes(journal.OutgoingQueue(), "1;1;0;x\r\n");
    prompts.QueueAnswer(Answer::Yes);
    Item("deleteAdifLogAction")->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you sure you want to delete the ADIF Log file?"));
    EXPECT_FALSE(QFile::exists(journal.AdifLogFile()));
    EXPECT_TRUE(QFile::exists(journal.OutgoingQueue()));
    // The queue file still exists, so the status expected is pending, not the OK that follows when
    // the queue itself is deleted.
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));

    // No log: nothing happens and nothing is shown besides the question.
    prompts.QueueAnswer(Answer::Yes);
    Item("deleteAdifLogAction")->trigger();
    // The question is asked even without a log file, but failing to find the file must not be
    // reported as an error.
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 0);
}

TEST_F(MainWindowMenu, DeleteAllPostsTheCommandAndCutsTheColumnsBack) {
    WriteHistory("1;1;1;b1;1000\r\n1;2;1;l1;1001\r\n1;1;1;b2;1002\r\n");
    Start();
    Item("deleteAllAction")->trigger();  // Cancel
    EXPECT_EQ(Blog().RowCount(), 2);
    prompts.QueueAnswer(Answer::Yes);
    Item("deleteAllAction")->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you absolutely sure you want to delete all messages on the server?"));
    EXPECT_TRUE(prompts.shown.back().warning);
    // The history line is the queue record with the time added as its last field: "1;0;4;DelServ"
    // becomes "1;0;4;DelServ;1234".
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;4;DelServ;1234"));
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;0;4;DelServ"}));
    // The columns are cut back before the command's row goes on top. The other way round, the
    // command would be the newest Blog row and b2 would be lost.
    EXPECT_EQ(Texts(Blog()), QStringList({"Delete all on server", "b2"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l1"}));
    // The start raised the counter to the three history records; the command counts one more.
    EXPECT_EQ(state.MsgCount, 4);
}

// The refresh interval is posted in seconds: nothing for no refresh, 15 for 15 s, and 3 × 60 = 180
// for three minutes.
TEST_F(MainWindowMenu, RefreshCommandsPostAndOnlyTheShownRecordSetsTheMarks) {
    Start();
    Item("noRefreshAction")->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"noRefreshAction"}));
    Item("refresh15sAction")->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;15;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh15sAction"}));
    Item("refresh3minAction")->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;180;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh3minAction"}));
    Item("refresh3minAction")->trigger();  // the checked item again: it stays checked
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh3minAction"}));
    // Four posts from three different items: choosing the checked item again leaves the mark alone
    // but still posts its command.
    EXPECT_EQ(FileLines(journal.OutgoingQueue()).size(), 4);
    EXPECT_TRUE(Blog().IsEmpty());

    // A post that fails sets no mark: the click alone changes nothing.
    QFile::remove(journal.HistoryFile());
    // A directory standing where the history file belongs makes the next write fail, which a
    // merely missing file would not do.
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));
    Item("noRefreshAction")->trigger();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    // Clicking a checkable item changes its mark by itself, so this expects the mark to be back on
    // the last interval that was really posted.
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh3minAction"}));
}

// The setting has three values and the menu item two looks: 2 shows unchecked, like Off. The first
// click therefore goes from 2 to Off and the item stays unchecked, where a plain toggle would have
// checked it.
TEST_F(MainWindowMenu, AutoConnectFromTwoGoesToZeroThenOne) {
    WriteSettings("AutoConnect=2\r\n");
    Start();
    EXPECT_FALSE(Item("autoConnectAction")->isChecked());
    Item("autoConnectAction")->trigger();
    EXPECT_EQ(state.AutoConnect, AutoConnect::Off);
    EXPECT_FALSE(Item("autoConnectAction")->isChecked());
    Item("autoConnectAction")->trigger();
    EXPECT_EQ(state.AutoConnect, AutoConnect::On);
    EXPECT_TRUE(Item("autoConnectAction")->isChecked());
    Item("autoConnectAction")->trigger();
    EXPECT_EQ(state.AutoConnect, AutoConnect::Off);
    EXPECT_FALSE(Item("autoConnectAction")->isChecked());
    // Changing the setting, even to On, must not open a connection by itself.
    EXPECT_FALSE(window->StationSession().Connected());
}

TEST_F(MainWindowMenu, LogStyleChangesTheInputLineOnlyWhileTheLogIsTheTarget) {
    Start();
    Item("logFieldsAction")->trigger();
    EXPECT_EQ(state.LogStyle, LogStyle::Fields);
    EXPECT_TRUE(Item("logFieldsAction")->isChecked());
    EXPECT_FALSE(Item("freeInputAction")->isChecked());
    // Fields is now the chosen style, but the Log is not yet the target, so the callsign field
    // stays hidden and the input line stays wide.
    EXPECT_TRUE(Edit("callsignEdit")->isHidden());
    EXPECT_EQ(Edit("inputEdit")->width(), 495);
    EXPECT_EQ(Edit("inputEdit")->maxLength(), 255);

    Radio("logRadio")->click();
    EXPECT_FALSE(Edit("callsignEdit")->isHidden());
    // With the Log as target the separate fields appear, and the input line shrinks from 495 to 45
    // to make room for them.
    EXPECT_EQ(Edit("inputEdit")->width(), 45);

    // While the Log is the target a change of style takes effect at once, without choosing the
    // target again.
    Item("freeInputAction")->trigger();
    EXPECT_EQ(state.LogStyle, LogStyle::FreeInput);
    EXPECT_TRUE(Item("freeInputAction")->isChecked());
    EXPECT_FALSE(Item("logFieldsAction")->isChecked());
    EXPECT_TRUE(Edit("callsignEdit")->isHidden());
    EXPECT_EQ(Edit("inputEdit")->width(), 497);

    Item("logFieldsAction")->trigger();
    EXPECT_FALSE(Edit("callsignEdit")->isHidden());
    Item("logFieldsAction")->trigger();  // the checked item again: stays checked
    EXPECT_TRUE(Item("logFieldsAction")->isChecked());
    EXPECT_FALSE(Item("freeInputAction")->isChecked());
}

TEST_F(MainWindowMenu, CncCheckFlipsAndTheStateFollows) {
    Start();
    Item("cncCheckAction")->trigger();
    EXPECT_TRUE(Item("cncCheckAction")->isChecked());
    EXPECT_TRUE(state.CNCCheck);
    Item("cncCheckAction")->trigger();
    EXPECT_FALSE(Item("cncCheckAction")->isChecked());
    EXPECT_FALSE(state.CNCCheck);
}

TEST_F(MainWindowMenu, FontSizeItemsCheckOnlyTheirOwnSize) {
    Start();
    Item("fontSize10Action")->trigger();
    EXPECT_TRUE(Item("fontSize10Action")->isChecked());
    EXPECT_FALSE(Item("fontSize8Action")->isChecked());
    EXPECT_EQ(state.FontSize, 10);
    // A second click on the checked size must not uncheck it, or no size would be marked.
    Item("fontSize10Action")->trigger();
    EXPECT_TRUE(Item("fontSize10Action")->isChecked());
    Item("fontSize8Action")->trigger();
    EXPECT_TRUE(Item("fontSize8Action")->isChecked());
    EXPECT_FALSE(Item("fontSize10Action")->isChecked());
    EXPECT_EQ(Blog().ColumnWidth(2), 217);
}

TEST_F(MainWindowMenu, SpecialMessageKeepsItsTextBetweenOpenings) {
    MainWindow& w = Start();
    ShowActive();
    // The dialog exists before its first opening and the same object is used for all three, which
    // is how its text can carry over.
    auto& dialog = *Find<SpecialMessageDialog>(w, "specialMessageDialog");

    WhenModal(&dialog, [&dialog] {
        Find<QLineEdit>(dialog, "messageEdit")->setText(QStringLiteral("QRV on 6 m"));
        Find<QPushButton>(dialog, "okButton")->click();
    });
    Item("specialMessageAction")->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;3;0;QRV on 6 m;1234"));
    // The row shows the text with " ->Dovaze" added, while the history record holds the bare text.
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", " ", "QRV on 6 m ->Dovaze"}));
    EXPECT_EQ(Find<QLineEdit>(dialog, "messageEdit")->palette().color(QPalette::Base),
              QColor(175, 187, 233));
    EXPECT_EQ(w.focusWidget(), Edit("inputEdit"));

    // The second opening shows the text it held; Cancel posts nothing.
    QString shownOnOpening;
    // Capturing the local by reference works because the action runs inside trigger(), while this
    // function is still waiting.
    WhenModal(&dialog, [&dialog, &shownOnOpening] {
        shownOnOpening = Find<QLineEdit>(dialog, "messageEdit")->text();
        Find<QLineEdit>(dialog, "messageEdit")->setText(QStringLiteral("changed"));
        Find<QPushButton>(dialog, "cancelButton")->click();
    });
    Item("specialMessageAction")->trigger();
    EXPECT_EQ(shownOnOpening, QStringLiteral("QRV on 6 m"));
    // Still 1 from the first opening: the cancelled one posted nothing and did not count.
    EXPECT_EQ(state.MsgCount, 1);

    // It also keeps a cancelled text; an empty text is posted too.
    WhenModal(&dialog, [&dialog, &shownOnOpening] {
        shownOnOpening = Find<QLineEdit>(dialog, "messageEdit")->text();
        Find<QLineEdit>(dialog, "messageEdit")->clear();
        Find<QPushButton>(dialog, "okButton")->click();
    });
    Item("specialMessageAction")->trigger();
    EXPECT_EQ(shownOnOpening, QStringLiteral("changed"));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;3;0;;1234"));
    // With an empty text the row consists of the suffix alone, its leading space included.
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", " ", " ->Dovaze"}));
}

TEST_F(MainWindowMenu, SetInformationPostsTheInformationLine) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    WriteSettings("LeftExt=QX\r\nLocator=JO01AB\r\nStartDate=2024-01-10\r\nEndDate=2024-01-20\r\n");
    MainWindow& w = Start();
    ShowActive();
    auto& dialog = *Find<InfoDialog>(w, "infoDialog");

    // Cancel comes first, while there is no history file, so the file's absence afterwards proves
    // that nothing was posted.
    WhenModal(&dialog, [&dialog] { Find<QPushButton>(dialog, "cancelButton")->click(); });
    Item("setInformationAction")->trigger();
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(state.DecoratedCall, QString());

    WhenModal(&dialog, [&dialog] {
        // Only the locator and the right extension are typed in; QX and both dates come from the
        // settings. QX, AB1CD and P join to QX/AB1CD/P, and KP20 replaces JO01AB.
        Find<QLineEdit>(dialog, "locatorEdit")->setText(QStringLiteral("KP20"));
        Find<QLineEdit>(dialog, "rightExtensionEdit")->setText(QStringLiteral("P"));
        Find<QPushButton>(dialog, "okButton")->click();
    });
    Item("setInformationAction")->trigger();
    EXPECT_EQ(state.DecoratedCall, QStringLiteral("QX/AB1CD/P"));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;2;QX/AB1CD/P, KP20, 2024-01-10 to 2024-01-20;1234"));
    EXPECT_EQ(Label("infoLineLabel")->text(),
              QStringLiteral("QX/AB1CD/P, KP20, 2024-01-10 to 2024-01-20"));
    // QRect::right() is left + width - 1, so one is added to get the outer edge.
    EXPECT_EQ(Label("infoLineLabel")->geometry().right() + 1, 586);
    EXPECT_TRUE(Blog().IsEmpty());
}

TEST_F(MainWindowMenu, LinksOpenTheirPagesUnderTheWebSite) {
    Start();
    UrlCatcher catcher;
    for (QAction* link :
         {Item("viewPageAction"), Item("helpPageAction"), Item("firewallHelpAction"), Item("dnsHelpAction"),
          Item("gprsHelpAction"), Item("dxpeditionsAction"), Item("homePageAction")})
        link->trigger();
    const QString base = WebSiteBase();
    // The order follows the triggers above. Three of the help addresses differ only in the part
    // after #.
    EXPECT_EQ(catcher.urls, QStringList({base + "/dxp/dovaze/index.php",
                                         base + "/qx7k/software/vakto/index.htm",
                                         base + "/qx7k/software/vakto/index.htm#firewall",
                                         base + "/qx7k/software/vakto/index.htm#dns",
                                         base + "/qx7k/software/vakto/index.htm#gprs",
                                         base + "/dxp", base + "/qx7k"}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowMenu, AboutVaktoShowsTheVersionQtTheHomePageAndTheFilesAndOpensTheFolder) {
    Start();
    UrlCatcher catcher;
    QStringList shown;
    // Matched by type, since the test holds no pointer to this dialog. The labels are read while
    // it is open, and reject() at the end lets trigger() return.
    WhenModalIs([](QWidget* w) { return qobject_cast<AboutDialog*>(w) != nullptr; }, [&] {
        auto& about = *qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        for (const char* name : {"versionLabel", "qtLabel", "homePageLabel", "journalFolderLabel", "settingsFileLabel"})
            shown << Find<QLabel>(about, name)->text();
        shown << about.windowTitle();
        Find<QPushButton>(about, "openFolderButton")->click();
        about.reject();
    });
    Item("aboutAction")->trigger();
    // Five labels and the window title. If the dialog never opened the list is empty, and stopping
    // here avoids indexing past its end.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0], QStringLiteral("Vakto ") + VersionText());
    EXPECT_EQ(shown[1], QStringLiteral("Runs on Qt ") + QString::fromLatin1(qVersion()));
    EXPECT_TRUE(shown[2].contains(WebSiteBase() + QStringLiteral("/qx7k/software/vakto/index.htm"))) << shown[2].toStdString();
    const QString folder = QDir::toNativeSeparators(QFileInfo(journal.Folder()).absoluteFilePath());
    EXPECT_EQ(shown[3], folder);
    EXPECT_EQ(shown[4], QDir::toNativeSeparators(QFileInfo(SettingsPath()).absoluteFilePath()));
    EXPECT_EQ(shown[5], QStringLiteral("About Vakto"));
    // The button opened the folder of the journal files.
    ASSERT_EQ(catcher.urls.size(), 1);
    // toLocalFile() gives forward slashes on every platform, so this compares with the plain path
    // and not with the native form in folder.
    EXPECT_EQ(QUrl(catcher.urls[0]).toLocalFile(), QFileInfo(journal.Folder()).absoluteFilePath());
    EXPECT_EQ(Item("aboutAction")->text(), QStringLiteral("&About Vakto"));
}

#include "MainWindowMenuTest.moc"

TEST_F(MainWindowMenu, EnterInADeletionsBoxAnswersNo) {
    // The program's own message boxes, not the recorded ones.
    SetPrompts(nullptr);
    // Pairs a menu item with a check, run after the answer, that tells whether its deletion took
    // place.
    struct Case {
        const char* item;
        std::function<bool()> deleted;
    };
    // Fields 1 to 3, counted from zero, leave out the first field and the time:
    // "1;0;4;DelServ;1234" gives "0;4;DelServ", while the "kept" record gives "1;0;kept". Delete
    // all is recognised by its posted command, not by a vanished file.
    const auto lastHistoryIsDeleteAll = [this] { return LastHistoryLine().section(u';', 1, 3) == QStringLiteral("0;4;DelServ"); };
    const Case cases[] = {
        {"deleteOutgoingAction", [this] { return !QFile::exists(journal.OutgoingQueue()); }},
        {"deleteHistoryAction", [this] { return !QFile::exists(journal.HistoryFile()); }},
        {"deleteAdifLogAction", [this] { return !QFile::exists(journal.AdifLogFile()); }},
        {"deleteAllAction", lastHistoryIsDeleteAll},
    };
    Start();
    ShowActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // All three files are written again for each case, because the case before ended with a
        // real deletion or a posted command.
        WriteHistory("1;1;0;kept;1000\r\n");
        WriteBytes(journal.OutgoingQueue(), "1;1;0;kept\r\n");
        WriteBytes(journal.AdifLogFile(), "<EOH>\r\n");
        // Starts as false so that a box that never appeared fails the check below.
        bool defaultIsNo = false;
        // Enter: the default button, No.
        auto enter = [&defaultIsNo] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, not the test, so the recorded prompts are
            // still put back at the end.
            ASSERT_NE(box, nullptr);
            // Read before the key press, which closes the box.
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        };
        WhenModalBox(enter);
        Item(c.item)->trigger();
        EXPECT_TRUE(defaultIsNo);
        EXPECT_FALSE(c.deleted());
        // Alt+Y still deletes.
        WhenModalBox([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Y, Qt::AltModifier); });
        Item(c.item)->trigger();
        EXPECT_TRUE(c.deleted());
    }
    SetPrompts(&prompts);
}
