// The menu commands, driven through their menu items; modal dialogs are answered by timers.
#include "MainWindowFixture.h"

#include "app/InfoDialog.h"
#include "app/SpecialMessageDialog.h"
#include "composer/AdifLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace vakto;

namespace {

// Receives the addresses the program asks the desktop to open, in place of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QStringList urls;
public slots:
    void Open(const QUrl& url) { urls << url.toString(); }
};

// Runs the action once the dialog is the application's modal window (it is then running its
// own event loop); gives up after about five seconds and closes whatever modal window is open.
void WhenModal(QWidget* dialog, std::function<void()> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, action, tries] {
        if (QApplication::activeModalWidget() == dialog) {
            timer->stop();
            timer->deleteLater();
            action();
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            ADD_FAILURE() << "the dialog did not open";
        }
    });
    timer->start();
}

class MainWindowMenu : public MainWindowTestBase {
protected:
    QString LastHistoryLine() {
        const QStringList lines = FileLines(HistoryFile);
        return lines.isEmpty() ? QString() : lines.last();
    }
};

}  // namespace

TEST_F(MainWindowMenu, DeleteHistoryKeepsTheNewestRowOfEachColumnAndResetsTheCounter) {
    WriteHistory("1;1;1;b1;1000\r\n1;2;1;l1;1001\r\n1;1;1;b2;1002\r\n");
    WriteSettings("MsgCount=7\r\n");
    TForm_Main& w = Start();

    // Cancel and No leave everything as it was.
    prompts.QueueAnswer(Answer::Cancel);
    prompts.QueueAnswer(Answer::No);
    w.Deletesent1->trigger();
    w.Deletesent1->trigger();
    EXPECT_TRUE(QFile::exists(HistoryFile));
    EXPECT_EQ(state.MsgCount, 7);
    EXPECT_EQ(Blog().RowCount(), 2);

    prompts.QueueAnswer(Answer::Yes);
    w.Deletesent1->trigger();
    ASSERT_EQ(prompts.shown.size(), 3u);
    for (const auto& shown : prompts.shown) {
        EXPECT_EQ(shown.kind, RecordingPrompts::Kind::YesNoCancel);
        EXPECT_TRUE(shown.warning);
        EXPECT_EQ(shown.text, QStringLiteral("Are you sure you want to delete the history?"));
    }
    EXPECT_FALSE(QFile::exists(HistoryFile));
    EXPECT_EQ(state.MsgCount, 0);
    EXPECT_EQ(Texts(Blog()), QStringList({"b2"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l1"}));

    w.Edit_Input->setText(QStringLiteral("b3"));
    w.Button_Send->click();
    EXPECT_EQ(Texts(Blog()), QStringList({"b3", "b2"}));
    EXPECT_EQ(state.MsgCount, 1);
    EXPECT_EQ(FileLines(HistoryFile), QStringList({"1;1;0;b3;1234"}));
}

TEST_F(MainWindowMenu, DeleteOutgoingWhilePendingTurnsTheStatusBackToOk) {
    TForm_Main& w = Start();
    w.Edit_Input->setText(QStringLiteral("waiting"));
    w.Button_Send->click();
    ASSERT_EQ(w.Panel_OutgoingStatus->text(), QStringLiteral("Outgoing pending"));

    w.Deletebuffer1->trigger();  // answered Cancel
    EXPECT_TRUE(QFile::exists(OutgoingQueue));
    prompts.QueueAnswer(Answer::Yes);
    w.Deletebuffer1->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you sure you want to delete all outgoing messages?"));
    EXPECT_TRUE(prompts.shown.back().warning);
    EXPECT_FALSE(QFile::exists(OutgoingQueue));
    EXPECT_TRUE(QFile::exists(HistoryFile));
    EXPECT_EQ(w.Panel_OutgoingStatus->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Background(w.Panel_OutgoingStatus), QColor(0, 128, 0));
}

TEST_F(MainWindowMenu, DeleteAdifLogRemovesOnlyTheLog) {
    TForm_Main& w = Start();
    WriteBytes(AdifLogFile, "header <EOH>\r\n");
    WriteBytes(OutgoingQueue, "1;1;0;x\r\n");
    prompts.QueueAnswer(Answer::Yes);
    w.DeleteADIFlog1->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you sure you want to delete the ADIF Log file?"));
    EXPECT_FALSE(QFile::exists(AdifLogFile));
    EXPECT_TRUE(QFile::exists(OutgoingQueue));
    EXPECT_EQ(w.Panel_OutgoingStatus->text(), QStringLiteral("Outgoing pending"));

    // No log: nothing happens and nothing is shown besides the question.
    prompts.QueueAnswer(Answer::Yes);
    w.DeleteADIFlog1->trigger();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 0);
}

TEST_F(MainWindowMenu, DeleteAllPostsTheCommandAndCutsTheColumnsBack) {
    WriteHistory("1;1;1;b1;1000\r\n1;2;1;l1;1001\r\n1;1;1;b2;1002\r\n");
    TForm_Main& w = Start();
    w.DeleteOnServer1->trigger();  // Cancel
    EXPECT_EQ(Blog().RowCount(), 2);
    prompts.QueueAnswer(Answer::Yes);
    w.DeleteOnServer1->trigger();
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("Are you absolutely sure you want to delete all messages on the server?"));
    EXPECT_TRUE(prompts.shown.back().warning);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;4;DelServ;1234"));
    EXPECT_EQ(FileLines(OutgoingQueue), QStringList({"1;0;4;DelServ"}));
    EXPECT_EQ(Texts(Blog()), QStringList({"Delete all on server", "b2"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l1"}));
    // The start raised the counter to the three history records; the command counts one more.
    EXPECT_EQ(state.MsgCount, 4);
}

TEST_F(MainWindowMenu, RefreshCommandsPostAndOnlyTheShownRecordSetsTheMarks) {
    TForm_Main& w = Start();
    w.Norefresh1->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"Norefresh1"}));
    w.Refresh15s1->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;15;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"Refresh15s1"}));
    w.Refresh3min1->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;3;180;1234"));
    EXPECT_EQ(RefreshMarks(), QStringList({"Refresh3min1"}));
    w.Refresh3min1->trigger();  // the checked item again: it stays checked
    EXPECT_EQ(RefreshMarks(), QStringList({"Refresh3min1"}));
    EXPECT_EQ(FileLines(OutgoingQueue).size(), 4);
    EXPECT_TRUE(Blog().IsEmpty());

    // A post that fails sets no mark: the click alone changes nothing.
    QFile::remove(HistoryFile);
    ASSERT_TRUE(QDir().mkdir(HistoryFile));
    w.Norefresh1->trigger();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_EQ(RefreshMarks(), QStringList({"Refresh3min1"}));
}

TEST_F(MainWindowMenu, AutoConnectFromTwoGoesToZeroThenOne) {
    WriteSettings("AutoConnect=2\r\n");
    TForm_Main& w = Start();
    EXPECT_FALSE(w.Autoconnect1->isChecked());
    w.Autoconnect1->trigger();
    EXPECT_EQ(state.AutoConnect, 0);
    EXPECT_FALSE(w.Autoconnect1->isChecked());
    w.Autoconnect1->trigger();
    EXPECT_EQ(state.AutoConnect, 1);
    EXPECT_TRUE(w.Autoconnect1->isChecked());
    w.Autoconnect1->trigger();
    EXPECT_EQ(state.AutoConnect, 0);
    EXPECT_FALSE(w.Autoconnect1->isChecked());
    EXPECT_EQ(state.Connected, 0);
}

TEST_F(MainWindowMenu, LogStyleChangesTheInputLineOnlyWhileTheLogIsTheTarget) {
    TForm_Main& w = Start();
    w.Logfields1->trigger();
    EXPECT_EQ(state.LogStyle, 1);
    EXPECT_TRUE(w.Logfields1->isChecked());
    EXPECT_FALSE(w.Freeinput1->isChecked());
    EXPECT_TRUE(w.Edit_Callsign->isHidden());
    EXPECT_EQ(w.Edit_Input->width(), 495);
    EXPECT_EQ(w.Edit_Input->maxLength(), 255);

    w.RadioButton_Log->click();
    EXPECT_FALSE(w.Edit_Callsign->isHidden());
    EXPECT_EQ(w.Edit_Input->width(), 45);

    w.Freeinput1->trigger();
    EXPECT_EQ(state.LogStyle, 0);
    EXPECT_TRUE(w.Freeinput1->isChecked());
    EXPECT_FALSE(w.Logfields1->isChecked());
    EXPECT_TRUE(w.Edit_Callsign->isHidden());
    EXPECT_EQ(w.Edit_Input->width(), 497);

    w.Logfields1->trigger();
    EXPECT_FALSE(w.Edit_Callsign->isHidden());
    w.Logfields1->trigger();  // the checked item again: stays checked
    EXPECT_TRUE(w.Logfields1->isChecked());
    EXPECT_FALSE(w.Freeinput1->isChecked());
}

TEST_F(MainWindowMenu, CncCheckFlipsAndTheStateFollows) {
    TForm_Main& w = Start();
    w.Setup_CNCCheck->trigger();
    EXPECT_TRUE(w.Setup_CNCCheck->isChecked());
    EXPECT_TRUE(state.CNCCheck);
    w.Setup_CNCCheck->trigger();
    EXPECT_FALSE(w.Setup_CNCCheck->isChecked());
    EXPECT_FALSE(state.CNCCheck);
}

TEST_F(MainWindowMenu, FontSizeItemsCheckOnlyTheirOwnSize) {
    TForm_Main& w = Start();
    w.N101->trigger();
    EXPECT_TRUE(w.N101->isChecked());
    EXPECT_FALSE(w.N81->isChecked());
    EXPECT_EQ(state.FontSize, 10);
    w.N101->trigger();
    EXPECT_TRUE(w.N101->isChecked());
    w.N81->trigger();
    EXPECT_TRUE(w.N81->isChecked());
    EXPECT_FALSE(w.N101->isChecked());
    EXPECT_EQ(Blog().ColumnWidth(2), 217);
}

TEST_F(MainWindowMenu, SpecialMessageKeepsItsTextBetweenOpenings) {
    TForm_Main& w = Start();
    ShowActive();
    TForm_SpecialDovazeMessage& dialog = w.SpecialMessageDialog();

    WhenModal(&dialog, [&dialog] {
        dialog.Edit_SpecialDovazeMessage->setText(QStringLiteral("QRV on 6 m"));
        dialog.Button_OK->click();
    });
    w.SpecialDovazemessage1->trigger();
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;3;0;QRV on 6 m;1234"));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", " ", "QRV on 6 m ->Dovaze"}));
    EXPECT_EQ(dialog.Edit_SpecialDovazeMessage->palette().color(QPalette::Base),
              QColor(175, 187, 233));
    EXPECT_EQ(w.focusWidget(), w.Edit_Input);

    // The second opening shows the text it held; Cancel posts nothing.
    QString shownOnOpening;
    WhenModal(&dialog, [&dialog, &shownOnOpening] {
        shownOnOpening = dialog.Edit_SpecialDovazeMessage->text();
        dialog.Edit_SpecialDovazeMessage->setText(QStringLiteral("changed"));
        dialog.Button2->click();
    });
    w.SpecialDovazemessage1->trigger();
    EXPECT_EQ(shownOnOpening, QStringLiteral("QRV on 6 m"));
    EXPECT_EQ(state.MsgCount, 1);

    // It also keeps a cancelled text; an empty text is posted too.
    WhenModal(&dialog, [&dialog, &shownOnOpening] {
        shownOnOpening = dialog.Edit_SpecialDovazeMessage->text();
        dialog.Edit_SpecialDovazeMessage->clear();
        dialog.Button_OK->click();
    });
    w.SpecialDovazemessage1->trigger();
    EXPECT_EQ(shownOnOpening, QStringLiteral("changed"));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;3;0;;1234"));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", " ", " ->Dovaze"}));
}

TEST_F(MainWindowMenu, SetInformationPostsTheInformationLine) {
    WriteSettings("LeftExt=QX\r\nLocator=JO01AB\r\nStartDate=2024-01-10\r\nEndDate=2024-01-20\r\n");
    TForm_Main& w = Start();
    ShowActive();
    TForm_Info& dialog = w.InfoDialog();

    WhenModal(&dialog, [&dialog] { dialog.Button_Cancel->click(); });
    w.Setinformation1->trigger();
    EXPECT_FALSE(QFile::exists(HistoryFile));
    EXPECT_EQ(state.DecoratedCall, QString());

    WhenModal(&dialog, [&dialog] {
        dialog.Edit_Locator->setText(QStringLiteral("KP20"));
        dialog.Edit_RE->setText(QStringLiteral("P"));
        dialog.Button_OK->click();
    });
    w.Setinformation1->trigger();
    EXPECT_EQ(state.DecoratedCall, QStringLiteral("QX/AB1CD/P"));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("1;0;2;QX/AB1CD/P, KP20, 2024-01-10 to 2024-01-20;1234"));
    EXPECT_EQ(w.Label_Infoline->text(), QStringLiteral("QX/AB1CD/P, KP20, 2024-01-10 to 2024-01-20"));
    EXPECT_EQ(w.Label_Infoline->geometry().right() + 1, 586);
    EXPECT_TRUE(Blog().IsEmpty());
}

TEST_F(MainWindowMenu, LinksOpenTheirPagesUnderTheWebSite) {
    TForm_Main& w = Start();
    UrlCatcher catcher;
    for (QAction* link : {w.Viewvaktopage1, w.Vaktohelp1, w.Firewallhelp1, w.DNShelp1, w.GPRShelp1,
                          w.VUSHFDXpeditions1, w.QX7K1})
        link->trigger();
    const QString base = WebSiteBase();
    EXPECT_EQ(catcher.urls, QStringList({base + "/dxp/dovaze/index.php",
                                         base + "/qx7k/software/vakto/index.htm",
                                         base + "/qx7k/software/vakto/index.htm#firewall",
                                         base + "/qx7k/software/vakto/index.htm#dns",
                                         base + "/qx7k/software/vakto/index.htm#gprs",
                                         base + "/dxp", base + "/qx7k"}));
    EXPECT_TRUE(prompts.shown.empty());
}

#include "MainWindowMenuTest.moc"
