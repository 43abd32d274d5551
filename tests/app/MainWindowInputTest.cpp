// The input area driven by keys and clicks, the layout of the bottom strip, and the connection
// button against a local page server.
#include "MainWindowFixture.h"

#include "BuildConfig.h"
#include "PyFtpServer.h"
#include "app/WindowLayout.h"
#include "adif/AdifLog.h"
#include "station/TextRules.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QMenuBar>

using namespace vakto;

namespace {

class MainWindowInput : public MainWindowTestBase {
protected:
    void Type(QWidget* widget, const QString& keys) { QTest::keyClicks(widget, keys); }
    void Enter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }
};

}  // namespace

TEST_F(MainWindowInput, EnterInTheInputLinePostsTheLine) {
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("  Hello,world it's "));
    Enter(Edit("Edit_Input"));

    EXPECT_EQ(FileLines(journal.HistoryFile()), QStringList({"1;1;0;Hello, world it's;1234"}));
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;Hello, world it\\'s"}));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "Hello, world it's"}));
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_EQ(Background(Label("Panel_OutgoingStatus")), QColor(255, 0, 0));
    EXPECT_EQ(state.MsgCount, 1);
    EXPECT_EQ(Edit("Edit_Input")->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));

    // A second line goes above the first.
    Type(Edit("Edit_Input"), QStringLiteral("second"));
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(Texts(Blog()), QStringList({"second", "Hello, world it's"}));
    EXPECT_EQ(state.MsgCount, 2);

    // Blanks only: nothing happens and the line keeps them.
    Type(Edit("Edit_Input"), QStringLiteral("   "));
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(state.MsgCount, 2);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("   "));
}

TEST_F(MainWindowInput, QuotesStayAsTypedInHistoryAndViewAndGetABackslashInTheQueue) {
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("It's \"QRV\" \\o/"));
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(FileLines(journal.HistoryFile()), QStringList({"1;1;0;It's \"QRV\" \\o/;1234"}));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "It's \"QRV\" \\o/"}));
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;It\\'s \\\"QRV\\\" \\o/"}));
}

TEST_F(MainWindowInput, AQueueThatCannotBeWrittenPostsNothingShowsTheErrorAndKeepsTheInput) {
    Start();
    ShowActive();
    ASSERT_TRUE(QDir().mkdir(journal.OutgoingQueue()));  // the queue line cannot be appended
    Type(Edit("Edit_Input"), QStringLiteral("Good conditions"));
    Enter(Edit("Edit_Input"));

    ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_TRUE(prompts.shown.back().text.contains(journal.OutgoingQueue()));
    EXPECT_TRUE(prompts.shown.back().text.endsWith(u'.'));
    // Nothing was posted: the history line was taken back, the view has no row for it.
    EXPECT_TRUE(prompts.shown.back().text.contains("Nothing was posted")) << prompts.shown.back().text.toStdString();
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray());
    EXPECT_EQ(Texts(Blog()), QStringList({""}));
    EXPECT_EQ(state.MsgCount, 0);
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("Good conditions"));
}

TEST_F(MainWindowInput, EnterOnAFocusedButtonPressesThatButton) {
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("not sent"));
    Button("Button_Clear")->setFocus();
    Enter(Button("Button_Clear"));
    EXPECT_EQ(Edit("Edit_Input")->text(), QString());
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));

    // Enter on a radio button presses Send.
    Edit("Edit_Input")->setText(QStringLiteral("sent"));
    Radio("RadioButton_Blog")->setFocus();
    Enter(Radio("RadioButton_Blog"));
    EXPECT_EQ(Texts(Blog()), QStringList({"sent"}));
}

TEST_F(MainWindowInput, TargetChoiceSetsColoursBoldLabelsAndTheLogFields) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("a blog text longer than four"));
    EXPECT_FALSE(Label("Label_Blog")->font().bold());
    EXPECT_FALSE(Label("Label_Log")->font().bold());

    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    EXPECT_EQ(state.InputTarget, 2);
    EXPECT_FALSE(Label("Label_Blog")->font().bold());
    EXPECT_TRUE(Label("Label_Log")->font().bold());
    EXPECT_EQ(Edit("Edit_Input")->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(Edit("Edit_Input")->width(), 45);
    EXPECT_EQ(Edit("Edit_Input")->toolTip(), QStringLiteral("Logged MMDD"));
    for (QWidget* field :
         {static_cast<QWidget*>(Edit("Edit_UTCStart")), static_cast<QWidget*>(Edit("Edit_UTCStop")),
          static_cast<QWidget*>(Edit("Edit_Callsign")),
          static_cast<QWidget*>(Edit("Edit_SentReport")),
          static_cast<QWidget*>(Edit("Edit_ReceivedReport")),
          static_cast<QWidget*>(List("ComboBox_Mode")),
          static_cast<QWidget*>(List("ComboBox_Band")), static_cast<QWidget*>(Edit("Edit_Locator")),
          static_cast<QWidget*>(Edit("Edit_QSOInfo"))})
        EXPECT_TRUE(field->isVisible()) << field->objectName().toStdString();
    // Changing the target never changes the text, however long it is.
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("a blog text longer than four"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));

    // Once the text is short enough the four-character limit holds again.
    Edit("Edit_Input")->clear();
    Type(Edit("Edit_Input"), QStringLiteral("012345"));
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("0123"));

    QTest::mouseClick(Radio("RadioButton_Blog"), Qt::LeftButton);
    EXPECT_EQ(state.InputTarget, 1);
    EXPECT_TRUE(Label("Label_Blog")->font().bold());
    EXPECT_FALSE(Label("Label_Log")->font().bold());
    EXPECT_EQ(Edit("Edit_Input")->palette().color(QPalette::Base), QColor(175, 187, 233));
    EXPECT_EQ(Edit("Edit_Input")->width(), 497);
    EXPECT_EQ(Edit("Edit_Input")->toolTip(), QStringLiteral("Vakto information"));
    EXPECT_FALSE(Edit("Edit_Callsign")->isVisible());
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("0123"));
    Type(Edit("Edit_Input"), QString(300, QLatin1Char('x')));
    EXPECT_EQ(Edit("Edit_Input")->text().size(), 304);  // no limit once the fields were hidden
}

TEST_F(MainWindowInput, KeyFiltersAndUpperCaseFields) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);

    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"Edit_Input", "0a1-5", "015"},         {"Edit_UTCStart", "1x2:3 4", "1234"},
        {"Edit_UTCStop", "99999", "9999"},      {"Edit_Callsign", "xx9/a-b c", "XX9/ABC"},
        {"Edit_SentReport", "5r9", "59"},       {"Edit_SentReport", "rx+a", "A"},
        {"Edit_ReceivedReport", "mos", "MOS"},  {"Edit_ReceivedReport", "t5x9", "T59"},
        {"Edit_Locator", "jo01ab?x", "JO01AB"}, {"Edit_QSOInfo", "tnx qso!", "tnx qso!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = Edit(c.edit);
        edit->clear();
        edit->setFocus();
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }
    // Backspace always passes.
    Edit("Edit_UTCStart")->setFocus();
    QTest::keyClick(Edit("Edit_UTCStart"), Qt::Key_Backspace);
    EXPECT_EQ(Edit("Edit_UTCStart")->text(), QStringLiteral("123"));

    // Ctrl+V types a control character like any other key: a digits-only field discards it,
    // so the clipboard cannot carry letters past the filter.
    QApplication::clipboard()->setText(QStringLiteral("ab12"));
    for (QLineEdit* edit : {Edit("Edit_UTCStart"), Edit("Edit_Callsign"), Edit("Edit_Input")}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QString());
    }
    // A field without a filter still pastes.
    Edit("Edit_QSOInfo")->clear();
    Edit("Edit_QSOInfo")->setFocus();
    QTest::keyClick(Edit("Edit_QSOInfo"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit("Edit_QSOInfo")->text(), QStringLiteral("ab12"));

    // In free input every character passes the input line.
    Item("Freeinput1")->trigger();
    Edit("Edit_Input")->clear();
    Type(Edit("Edit_Input"), QStringLiteral("qso a-z"));
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("qso a-z"));
}

TEST_F(MainWindowInput, LogEntriesInFreeInputAreUpperCasedAndAskedAboutCnc) {
    Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    Item("Setup_CNCCheck")->trigger();
    ASSERT_TRUE(state.CNCCheck);

    Type(Edit("Edit_Input"), QStringLiteral("1234 xx9abc 59 59"));
    Enter(Edit("Edit_Input"));  // the question is answered Cancel
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, RecordingPrompts::Kind::YesCancel);
    EXPECT_EQ(prompts.shown[0].text, CncQuestionText());
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("1234 xx9abc 59 59"));

    prompts.QueueAnswer(Answer::Yes);
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", "*", "1234 XX9ABC 59 59"}));
    EXPECT_EQ(Edit("Edit_Input")->text(), QString());

    Type(Edit("Edit_Input"), QStringLiteral("1234 xx9abc 59 59 c"));
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(Texts(Log()), QStringList({"1234 XX9ABC 59 59 C", "1234 XX9ABC 59 59"}));
    EXPECT_TRUE(Blog().IsEmpty());
}

TEST_F(MainWindowInput, LogFieldsBuildTheLineAndTheAdifRecord) {
    WriteSettings("LogStyle=1\r\nBand=2\r\n");
    TForm_Main& w = Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    Type(Edit("Edit_Input"), QStringLiteral("0115"));
    Type(Edit("Edit_UTCStart"), QStringLiteral("1234"));
    Type(Edit("Edit_UTCStop"), QStringLiteral("1240"));
    Type(Edit("Edit_Callsign"), QStringLiteral("xx9abc"));
    Type(Edit("Edit_SentReport"), QStringLiteral("59"));
    Type(Edit("Edit_ReceivedReport"), QStringLiteral("57"));
    Type(Edit("Edit_Locator"), QStringLiteral("jo01ab"));
    QTest::mouseClick(Button("Button_Send"), Qt::LeftButton);

    EXPECT_EQ(FileLines(journal.HistoryFile()),
              QStringList({"1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ;1234"}));
    const QByteArray adif = ReadBytes(journal.AdifLogFile());
    EXPECT_TRUE(adif.contains("<CALL:6>XX9ABC")) << adif.toStdString();
    EXPECT_TRUE(adif.contains("<BAND:2>2M")) << adif.toStdString();
    for (QLineEdit* edit :
         {Edit("Edit_Input"), Edit("Edit_UTCStart"), Edit("Edit_UTCStop"), Edit("Edit_Callsign"),
          Edit("Edit_SentReport"), Edit("Edit_ReceivedReport"), Edit("Edit_Locator"),
          Edit("Edit_QSOInfo")})
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    EXPECT_EQ(List("ComboBox_Mode")->currentText(), QStringLiteral("SSB"));
    EXPECT_EQ(List("ComboBox_Band")->currentText(), QStringLiteral("144 MHz"));
    EXPECT_EQ(w.LogFieldValues().bandIndex, 2);
}

TEST_F(MainWindowInput, NowClearAndDoubleClicks) {
    Start();
    ShowActive();
    QTest::mouseClick(Button("Button_Now"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("2024-01-15 1234 "));
    Edit("Edit_Input")->setText(QStringLiteral("QRV soon"));
    QTest::mouseClick(Button("Button_Now"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));

    // Free input: a double-click leaves the text alone.
    QTest::mouseDClick(Edit("Edit_Input"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));

    // Log-fields style while the blog is the target: Now and the double-click set the month
    // and day in place of the blog text.
    Item("Logfields1")->trigger();
    Edit("Edit_UTCStart")->setText(QStringLiteral("kept"));
    QTest::mouseClick(Button("Button_Clear"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_UTCStart")->text(), QStringLiteral("kept"));  // Clear on the blog target
    Edit("Edit_Input")->setText(QStringLiteral("blog text"));
    QTest::mouseDClick(Edit("Edit_Input"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("0115"));
    Edit("Edit_Input")->setText(QStringLiteral("blog text"));
    QTest::mouseClick(Button("Button_Now"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("0115"));
    EXPECT_EQ(Edit("Edit_UTCStart")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Edit("Edit_UTCStop")->text(), QStringLiteral("1234"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));

    // Log target: Now focuses the stop time; double-clicks on the time fields fill them.
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    QTest::mouseClick(Button("Button_Now"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_UTCStop"));
    Edit("Edit_UTCStart")->clear();
    Edit("Edit_UTCStop")->clear();
    QTest::mouseDClick(Edit("Edit_UTCStart"), Qt::LeftButton);
    QTest::mouseDClick(Edit("Edit_UTCStop"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_UTCStart")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Edit("Edit_UTCStop")->text(), QStringLiteral("1234"));

    // Clear on the log target empties every field, hidden ones too.
    Item("Freeinput1")->trigger();
    ASSERT_TRUE(Edit("Edit_Callsign")->isHidden());
    Edit("Edit_Callsign")->setText(QStringLiteral("XX9ABC"));
    List("ComboBox_Mode")->setCurrentIndex(1);
    QTest::mouseClick(Button("Button_Clear"), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit_Callsign")->text(), QString());
    EXPECT_EQ(Edit("Edit_UTCStart")->text(), QString());
    EXPECT_EQ(List("ComboBox_Mode")->currentText(), QStringLiteral("CW"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));
}

TEST_F(MainWindowInput, BottomStripFollowsTheWindowHeight) {
    TForm_Main& w = Start();
    struct Case {
        int height;       // asked for
        int outer;        // what the window takes
        int grid, radio, clearNow, status, connection, prompt, input;
    };
    // The window keeps the visual-styles allowance of 10 pixels.
    const Case cases[] = {{511, 511, 364, 400, 396, 398, 392, 425, 424},
                          {300, 300, 153, 189, 185, 187, 181, 214, 213},
                          {100, 300, 153, 189, 185, 187, 181, 214, 213},
                          {700, 700, 553, 589, 585, 587, 581, 614, 613}};
    ASSERT_TRUE(VisualStylesActive());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        w.SetWindowHeight(c.height);
        EXPECT_EQ(w.WindowHeight(), c.outer);
        EXPECT_EQ(w.width(), 587);
        EXPECT_EQ(Column("StringGrid_Blog")->geometry(), QRect(8, 24, 281, c.grid));
        EXPECT_EQ(Column("StringGrid_Log")->geometry(), QRect(304, 24, 281, c.grid));
        EXPECT_EQ(Radio("RadioButton_Blog")->pos(), QPoint(9, c.radio));
        EXPECT_EQ(Radio("RadioButton_Log")->pos(), QPoint(64, c.radio));
        EXPECT_EQ(Button("Button_Clear")->pos(), QPoint(112, c.clearNow));
        EXPECT_EQ(Button("Button_Now")->pos(), QPoint(176, c.clearNow));
        EXPECT_EQ(Label("Panel_OutgoingStatus")->pos(), QPoint(240, c.status));
        EXPECT_EQ(List("ComboBox_Mode")->pos(), QPoint(360, c.status));
        EXPECT_EQ(List("ComboBox_Band")->pos(), QPoint(444, c.status));
        EXPECT_EQ(ConnectionPanel()->pos(), QPoint(524, c.connection));
        EXPECT_EQ(Label("Label_Prompt")->pos(), QPoint(8, c.prompt));
        for (QWidget* input : {static_cast<QWidget*>(Edit("Edit_Input")),
                               static_cast<QWidget*>(Edit("Edit_UTCStart")),
                               static_cast<QWidget*>(Edit("Edit_UTCStop")),
                               static_cast<QWidget*>(Edit("Edit_Callsign")),
                               static_cast<QWidget*>(Edit("Edit_SentReport")),
                               static_cast<QWidget*>(Edit("Edit_ReceivedReport")),
                               static_cast<QWidget*>(Edit("Edit_Locator")),
                               static_cast<QWidget*>(Edit("Edit_QSOInfo")),
                               static_cast<QWidget*>(Button("Button_Send"))})
            EXPECT_EQ(input->y(), c.input) << input->objectName().toStdString();
    }

    // Shown, the client area under the menu bar is the outer height less the frame allowance,
    // and a wider size is refused.
    w.SetWindowHeight(450);
    ShowActive();
    w.resize(800, w.height());
    QTest::qWait(10);
    EXPECT_EQ(w.width(), 587);
    EXPECT_EQ(w.centralWidget()->height(), 450 - FrameAllowance);
    EXPECT_EQ(w.centralWidget()->y(), MenuBar()->geometry().bottom() + 1);
    EXPECT_EQ(Column("StringGrid_Blog")->height(), 450 - 10 - 137);
    w.resize(w.width(), 50);
    QTest::qWait(10);
    EXPECT_EQ(w.WindowHeight(), 300);
    EXPECT_EQ(Edit("Edit_Input")->y(), 213);
}

TEST_F(MainWindowInput, ConnectionButtonLogsInAndPostsAreUploaded) {
    PyFtpServer server;
    QDir().mkpath(path(QStringLiteral("server")));
    ASSERT_TRUE(server.Start(path(QStringLiteral("server")), QString::fromUtf8(build::FtpAccountName),
                             QStringLiteral("secret")))
        << server.ErrorOutput().toStdString();
    WriteSettings("Host=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) +
                  "\r\nMsgCount=5\r\n");
    Start();
    ShowActive();

    QTest::mouseClick(Button("Button_Connection"), Qt::LeftButton);
    // The log-in runs in the background: the button shows it, the window goes on.
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 176, 0));
    EXPECT_EQ(QApplication::focusWidget(), Edit("Edit_Input"));
    ASSERT_TRUE(LinkIdle());
    ASSERT_EQ(state.Connected, 1) << server.ErrorOutput().toStdString();
    EXPECT_EQ(Button("Button_Connection")->text(), QStringLiteral("C&onn."));
    EXPECT_EQ(Background(ConnectionPanel()), QColor(0, 128, 0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Type(Edit("Edit_Input"), QStringLiteral("Hello \"page\""));
    Enter(Edit("Edit_Input"));
    ASSERT_TRUE(LinkIdle());
    const QString first = server.InputDir() + QStringLiteral("/ab1cd_006.txt");
    ASSERT_TRUE(QFile::exists(first)) << server.Commands().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadBytes(first), QByteArray("1;1;1;Hello \\\"page\\\"\r\n"));
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Background(Label("Panel_OutgoingStatus")), QColor(0, 128, 0));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "Hello \"page\""}));
    EXPECT_TRUE(server.Commands().contains(QStringLiteral("CWD dxp/dovaze/input")));

    // Delete history, then the next post is numbered 001.
    prompts.QueueAnswer(Answer::Yes);
    Item("Deletesent1")->trigger();
    Type(Edit("Edit_Input"), QStringLiteral("after"));
    Enter(Edit("Edit_Input"));
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(ReadBytes(server.InputDir() + QStringLiteral("/ab1cd_001.txt")),
              QByteArray("1;1;1;after\r\n"));

    // The button while connected asks; only Yes disconnects.
    prompts.QueueAnswer(Answer::No);
    QTest::mouseClick(Button("Button_Connection"), Qt::LeftButton);
    ASSERT_EQ(prompts.shown.back().kind, RecordingPrompts::Kind::YesNoCancel);
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Are you sure you want to disconnect?"));
    EXPECT_FALSE(prompts.shown.back().warning);
    EXPECT_EQ(state.Connected, 1);
    prompts.QueueAnswer(Answer::Yes);
    QTest::mouseClick(Button("Button_Connection"), Qt::LeftButton);
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(Button("Button_Connection")->text(), QStringLiteral("Disc&on"));
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));
    // Disconnected, a line stays in the queue and nothing more reaches the server.
    const int commands = server.Commands().size();
    Type(Edit("Edit_Input"), QStringLiteral("offline"));
    Enter(Edit("Edit_Input"));
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_TRUE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_EQ(server.Commands().size(), commands);
}

TEST_F(MainWindowInput, AutoConnectLogsInWhenALineIsSent) {
    PyFtpServer server;
    QDir().mkpath(path(QStringLiteral("server")));
    ASSERT_TRUE(server.Start(path(QStringLiteral("server")), QString::fromUtf8(build::FtpAccountName),
                             QStringLiteral("secret")));
    WriteSettings("Host=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) +
                  "\r\nAutoConnect=1\r\n");
    Start();
    ShowActive();
    EXPECT_EQ(state.Connected, 0);
    Type(Edit("Edit_Input"), QStringLiteral("on the air"));
    Enter(Edit("Edit_Input"));
    // Shown and durable at once, while the log-in runs; live once it succeeded.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "on the air"}));
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(state.Connected, 1);
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "on the air"}));
    EXPECT_EQ(ReadBytes(server.InputDir() + QStringLiteral("/ab1cd_001.txt")),
              QByteArray("1;1;1;on the air\r\n"));
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing OK"));
}

TEST_F(MainWindowInput, AFailedLogInStaysSilentAndKeepsTheQueue) {
    PyFtpServer server;
    QDir().mkpath(path(QStringLiteral("server")));
    ASSERT_TRUE(server.Start(path(QStringLiteral("server")), QString::fromUtf8(build::FtpAccountName),
                             QStringLiteral("other password")));
    WriteSettings("Host=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\n");
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("waiting"));
    Enter(Edit("Edit_Input"));
    QTest::mouseClick(Button("Button_Connection"), Qt::LeftButton);
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(Button("Button_Connection")->text(), QStringLiteral("Disc&on"));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;waiting"}));
    EXPECT_EQ(Label("Panel_OutgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowInput, EnterInTheLogFieldsSendsToo) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    Type(Edit("Edit_Input"), QStringLiteral("0115"));
    Edit("Edit_Callsign")->setFocus();
    Type(Edit("Edit_Callsign"), QStringLiteral("xx9abc"));
    Enter(Edit("Edit_Callsign"));
    EXPECT_EQ(state.MsgCount, 1);
    Type(Edit("Edit_Input"), QStringLiteral("0116"));
    List("ComboBox_Mode")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(state.MsgCount, 2);
    EXPECT_EQ(List("ComboBox_Mode")->count(), 6);  // Enter adds no item to the list
}

TEST_F(MainWindowInput, TheInputLineKeepsItsSelectionWithoutTheFocus) {
    Start();
    ShowActive();
    Type(Edit("Edit_Input"), QStringLiteral("select me"));
    Edit("Edit_Input")->setSelection(0, 6);
    Button("Button_Now")->setFocus();
    QTest::qWait(10);
    EXPECT_FALSE(Edit("Edit_Input")->hasFocus());
    EXPECT_EQ(Edit("Edit_Input")->selectedText(), QStringLiteral("select"));
}

TEST_F(MainWindowInput, EnterInTheModeAndBandListsPressesSendChangedOrNot) {
    WriteSettings("LogStyle=1\r\nMode=0\r\nBand=2\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    ASSERT_EQ(List("ComboBox_Band")->currentText(), QStringLiteral("144 MHz"));
    struct Case {
        QComboBox* list;
        bool arrowDown;  // the item is changed with the arrow key first
        const char* mode;
        const char* band;
    };
    const Case cases[] = {{List("ComboBox_Mode"), false, "SSB", "144 MHz"},
                          {List("ComboBox_Mode"), true, "CW", "144 MHz"},
                          {List("ComboBox_Band"), false, "CW", "144 MHz"},
                          {List("ComboBox_Band"), true, "CW", "220 MHz"}};
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list->objectName().toStdString()
                                        << (c.arrowDown ? " after an arrow key" : " unchanged"));
        Type(Edit("Edit_Input"), QStringLiteral("0115"));
        // The operator tabs into the list, from the field before it in the tab order.
        QWidget* before = c.list == List("ComboBox_Mode")
                              ? static_cast<QWidget*>(Edit("Edit_QSOInfo"))
                              : static_cast<QWidget*>(List("ComboBox_Mode"));
        before->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(c.list->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == c.list);
        if (c.arrowDown) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Enter(QApplication::focusWidget());
        EXPECT_EQ(state.MsgCount, ++sent);
        EXPECT_TRUE(Texts(Log()).first().endsWith(QStringLiteral(" %1 %2 ").arg(c.mode, c.band)))
            << Texts(Log()).first().toStdString();
        EXPECT_EQ(Edit("Edit_Input")->text(), QString());  // Send cleared the line
        EXPECT_EQ(c.list->count(), c.list == List("ComboBox_Mode") ? 6 : 13);
    }
    EXPECT_EQ(List("ComboBox_Mode")->currentText(), QStringLiteral("CW"));
    EXPECT_EQ(List("ComboBox_Band")->currentText(), QStringLiteral("220 MHz"));
}

TEST_F(MainWindowInput, EnterInAnOpenDropDownChoosesTheItemAndSendsNothing) {
    WriteSettings("LogStyle=1\r\nMode=0\r\nBand=2\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("RadioButton_Log"), Qt::LeftButton);
    Type(Edit("Edit_Input"), QStringLiteral("0115"));
    for (QComboBox* list : {List("ComboBox_Mode"), List("ComboBox_Band")}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int before = list->currentIndex();
        list->setFocus();
        list->showPopup();
        QAbstractItemView* dropDown = list->view();
        ASSERT_TRUE(dropDown->isVisible());
        QTest::keyClick(dropDown, Qt::Key_Down);
        QTest::keyClick(dropDown, Qt::Key_Return);
        EXPECT_FALSE(dropDown->isVisible());
        EXPECT_EQ(list->currentIndex(), before + 1);
        EXPECT_EQ(state.MsgCount, 0);
        EXPECT_EQ(Edit("Edit_Input")->text(), QStringLiteral("0115"));
    }
}
