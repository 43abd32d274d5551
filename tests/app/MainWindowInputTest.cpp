// The input area driven by keys and clicks, the layout of the bottom strip, and the connection
// button against a local page server.
#include "MainWindowFixture.h"
#include "SystemErrors.h"

#include "app/WindowLayout.h"
#include "adif/AdifLog.h"
#include "adif/Bands.h"
#include "station/TextRules.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QHash>
#include <QDir>
#include <QMenuBar>
#include <QToolTip>

using namespace vakto;

namespace {

// Drives the input area of a real main window with simulated keys and clicks, then compares what
// the widgets show with the journal files and the station state. Tests that need settings write
// them first, then start the window and make it active, because focus and access keys depend on an
// active window. A posted line is followed from the input line into the history, the outgoing
// queue and the view, and in the connection tests on to a local page server, whose background work
// is waited for before the results are read. The fixture's fixed clock is why 1234 and 0115 turn
// up as the expected time and date.
class MainWindowInput : public MainWindowTestBase {
protected:
    // Sends the characters to the widget as key events, so they pass the field's key filter,
    // upper-casing and length limit, and land in its undo history. Where a test wants to put text
    // in without those, it calls setText instead.
    void Type(QWidget* widget, const QString& keys) { QTest::keyClicks(widget, keys); }
    // The key goes straight to the given widget, not to whichever has the focus, so a test has to
    // move the focus itself where that matters.
    void Enter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }
};

}  // namespace

// Follows one line through everything a post touches. The text is tidied on the way: the outer
// blanks go and a blank is put after the comma, so "  Hello,world it's " becomes "Hello, world
// it's".
TEST_F(MainWindowInput, EnterInTheInputLinePostsTheLine) {
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("  Hello,world it's "));
    Enter(Edit("inputEdit"));

    // The history line ends with the time of posting and keeps the apostrophe as typed. The queue
    // line below has no time and carries a backslash before the apostrophe, so the two files can't
    // be compared line for line.
    EXPECT_EQ(FileLines(journal.HistoryFile()), QStringList({"1;1;0;Hello, world it's;1234"}));
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;Hello, world it\\'s"}));
    // The asterisk marks a line that still waits in the queue; the connection tests below show it
    // turning into a blank once the line has been uploaded.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "Hello, world it's"}));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_EQ(Background(Label("outgoingStatus")), QColor(255, 0, 0));
    EXPECT_EQ(state.MsgCount, 1);
    EXPECT_EQ(Edit("inputEdit")->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // A second line goes above the first.
    Type(Edit("inputEdit"), QStringLiteral("second"));
    Enter(Edit("inputEdit"));
    EXPECT_EQ(Texts(Blog()), QStringList({"second", "Hello, world it's"}));
    EXPECT_EQ(state.MsgCount, 2);

    // Blanks only: nothing happens and the line keeps them.
    Type(Edit("inputEdit"), QStringLiteral("   "));
    // A line that is blank after trimming must not use up a message number, so the count stays at
    // 2 from the two posts above.
    Enter(Edit("inputEdit"));
    EXPECT_EQ(state.MsgCount, 2);
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("   "));
}

// The backslash belongs to the queue format only. Both kinds of quote get one there, while the
// backslash the operator typed in \o/ goes through unchanged and is not doubled.
TEST_F(MainWindowInput, QuotesStayAsTypedInHistoryAndViewAndGetABackslashInTheQueue) {
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("It's \"QRV\" \\o/"));
    Enter(Edit("inputEdit"));
    EXPECT_EQ(FileLines(journal.HistoryFile()), QStringList({"1;1;0;It's \"QRV\" \\o/;1234"}));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "It's \"QRV\" \\o/"}));
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;It\\'s \\\"QRV\\\" \\o/"}));
}

// A post is all or nothing across the history, the queue, the view and the counter. The queue is
// made to fail here, and each of the others is then checked to be as it was before Enter.
TEST_F(MainWindowInput, AQueueThatCannotBeWrittenPostsNothingShowsTheErrorAndKeepsTheInput) {
    Start();
    ShowActive();
    // A directory standing at the queue's path makes opening it as a file fail, without depending
    // on file permissions or on the user running the test.
    ASSERT_TRUE(QDir().mkdir(journal.OutgoingQueue()));  // the queue line cannot be appended
    Type(Edit("inputEdit"), QStringLiteral("Good conditions"));
    Enter(Edit("inputEdit"));

    // This has to stop the test when it fails, because the following lines read the last recorded
    // prompt and there would be none to read.
    ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_TRUE(prompts.shown.back().text.contains(journal.OutgoingQueue()));
    EXPECT_TRUE(prompts.shown.back().text.endsWith(u'.'));
    // Nothing was posted: the history line was taken back, the view has no row for it.
    EXPECT_TRUE(prompts.shown.back().text.contains("Nothing was posted")) << prompts.shown.back().text.toStdString();
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray());
    // An empty column still reports one row with an empty text, so the expected list holds one
    // empty string and is not an empty list.
    EXPECT_EQ(Texts(Blog()), QStringList({""}));
    EXPECT_EQ(state.MsgCount, 0);
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    // The text stays in the line so that the operator can send it again once the queue can be
    // written.
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("Good conditions"));
}

// Enter normally sends, but a focused push button takes it for itself. The missing history file
// shows that Clear ran and that nothing was posted along with it.
TEST_F(MainWindowInput, EnterOnAFocusedButtonPressesThatButton) {
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("not sent"));
    Button("clearButton")->setFocus();
    Enter(Button("clearButton"));
    EXPECT_EQ(Edit("inputEdit")->text(), QString());
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));

    // Enter on a radio button presses Send.
    Edit("inputEdit")->setText(QStringLiteral("sent"));
    Radio("blogRadio")->setFocus();
    Enter(Radio("blogRadio"));
    EXPECT_EQ(Texts(Blog()), QStringList({"sent"}));
}

// Switches from blog to log and back with the log fields enabled, and checks what depends on the
// target: the heading in bold, the colour, width and tooltip of the input line, the visible fields
// and the length limit.
TEST_F(MainWindowInput, TargetChoiceSetsColoursBoldLabelsAndTheLogFields) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("a blog text longer than four"));
    // Until a target is clicked neither heading is bold, although the input line already accepts
    // blog text.
    EXPECT_FALSE(Label("blogLabel")->font().bold());
    EXPECT_FALSE(Label("logLabel")->font().bold());

    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    EXPECT_EQ(state.InputTarget, InputTarget::Log);
    EXPECT_FALSE(Label("blogLabel")->font().bold());
    EXPECT_TRUE(Label("logLabel")->font().bold());
    EXPECT_EQ(Edit("inputEdit")->palette().color(QPalette::Base), QColor(192, 192, 192));
    // For the log the line shrinks to a month-and-day field, 45 pixels wide against 497 for the
    // blog, to make room for the other fields.
    EXPECT_EQ(Edit("inputEdit")->width(), 45);
    EXPECT_EQ(Edit("inputEdit")->toolTip(), QStringLiteral("Logged MMDD"));
    // The casts give the braced list a single element type; line edits and combo boxes mixed in
    // one list would leave the compiler unable to deduce it.
    for (QWidget* field :
         {static_cast<QWidget*>(Edit("utcStartEdit")), static_cast<QWidget*>(Edit("utcStopEdit")),
          static_cast<QWidget*>(Edit("callsignEdit")),
          static_cast<QWidget*>(Edit("sentReportEdit")),
          static_cast<QWidget*>(Edit("receivedReportEdit")),
          static_cast<QWidget*>(List("modeList")),
          static_cast<QWidget*>(List("bandList")), static_cast<QWidget*>(Edit("locatorEdit")),
          static_cast<QWidget*>(Edit("qsoInfoEdit"))})
        EXPECT_TRUE(field->isVisible()) << field->objectName().toStdString();
    // Changing the target never changes the text, however long it is.
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("a blog text longer than four"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // Once the text is short enough the four-character limit holds again.
    Edit("inputEdit")->clear();
    // Six digits are typed and the last two are refused. The limit acts on new keys only, which is
    // why the 28 characters above could outlast the switch to the log.
    Type(Edit("inputEdit"), QStringLiteral("012345"));
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("0123"));

    QTest::mouseClick(Radio("blogRadio"), Qt::LeftButton);
    EXPECT_EQ(state.InputTarget, InputTarget::Blog);
    EXPECT_TRUE(Label("blogLabel")->font().bold());
    EXPECT_FALSE(Label("logLabel")->font().bold());
    EXPECT_EQ(Edit("inputEdit")->palette().color(QPalette::Base), QColor(175, 187, 233));
    EXPECT_EQ(Edit("inputEdit")->width(), 497);
    EXPECT_EQ(Edit("inputEdit")->toolTip(), QStringLiteral("Vakto information"));
    EXPECT_FALSE(Edit("callsignEdit")->isVisible());
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("0123"));
    // The line still holds the four digits 0123, and 300 more characters give 304.
    Type(Edit("inputEdit"), QString(300, QLatin1Char('x')));
    EXPECT_EQ(Edit("inputEdit")->text().size(), 304);  // no limit once the fields were hidden
}

// Checks which characters each log field lets through as they are typed, that pasting by keyboard
// can't get round the filters, and that free input lifts them from the input line.
TEST_F(MainWindowInput, KeyFiltersAndUpperCaseFields) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);

    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    // A refused character is dropped on its own and the rest of the typing goes on: "1x2:3 4"
    // gives 1234. Accepted letters come out in upper case, except in the info field. The report
    // fields take digits and certain letters, so "5r9" loses its r while "mos" passes as MOS. A
    // fifth digit in a time is refused, so 99999 gives 9999.
    const Case cases[] = {
        {"inputEdit", "0a1-5", "015"},         {"utcStartEdit", "1x2:3 4", "1234"},
        {"utcStopEdit", "99999", "9999"},      {"callsignEdit", "xx9/a-b c", "XX9/ABC"},
        {"sentReportEdit", "5r9", "59"},       {"sentReportEdit", "rx+a", "A"},
        {"receivedReportEdit", "mos", "MOS"},  {"receivedReportEdit", "t5x9", "T59"},
        {"locatorEdit", "jo01ab?x", "JO01AB"}, {"qsoInfoEdit", "tnx qso!", "tnx qso!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = Edit(c.edit);
        // Some fields appear twice in the table, so each case has to begin with an empty field or
        // the earlier text would count towards the result.
        edit->clear();
        edit->setFocus();
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }
    // Backspace always passes.
    Edit("utcStartEdit")->setFocus();
    // The start time still holds 1234 from the table's second case, so one Backspace leaves 123.
    QTest::keyClick(Edit("utcStartEdit"), Qt::Key_Backspace);
    EXPECT_EQ(Edit("utcStartEdit")->text(), QStringLiteral("123"));

    // Ctrl+V types a control character like any other key: a digits-only field discards it,
    // so the clipboard cannot carry letters past the filter.
    QApplication::clipboard()->setText(QStringLiteral("ab12"));
    // The clipboard text contains digits as well as letters. An empty field therefore shows that
    // the paste did not happen at all, not that the letters were filtered out of it.
    for (QLineEdit* edit : {Edit("utcStartEdit"), Edit("callsignEdit"), Edit("inputEdit")}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QString());
    }
    // A field without a filter still pastes.
    Edit("qsoInfoEdit")->clear();
    Edit("qsoInfoEdit")->setFocus();
    QTest::keyClick(Edit("qsoInfoEdit"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit("qsoInfoEdit")->text(), QStringLiteral("ab12"));

    // In free input every character passes the input line.
    Item("freeInputAction")->trigger();
    Edit("inputEdit")->clear();
    Type(Edit("inputEdit"), QStringLiteral("qso a-z"));
    // These seven characters break both rules that held in the log fields, digits only and at most
    // four, so they show that free input lifts the two together.
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("qso a-z"));
}

// In free input a log entry is one typed line, put in upper case when it is sent. With the check
// switched on, an entry without a closing C brings up a question first, and only a Yes lets it
// through.
TEST_F(MainWindowInput, LogEntriesInFreeInputAreUpperCasedAndAskedAboutCnc) {
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    Item("cncCheckAction")->trigger();
    ASSERT_TRUE(state.CNCCheck);

    Type(Edit("inputEdit"), QStringLiteral("1234 xx9abc 59 59"));
    Enter(Edit("inputEdit"));  // the question is answered Cancel
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, RecordingPrompts::Kind::YesCancel);
    EXPECT_EQ(prompts.shown[0].text, CncQuestionText());
    // No history file exists yet, so the question is asked before anything is written and a Cancel
    // has nothing to take back.
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("1234 xx9abc 59 59"));

    // An answer has to be queued before the key that raises the question. The refused line is
    // still in the input, so Enter alone sends it this time.
    prompts.QueueAnswer(Answer::Yes);
    Enter(Edit("inputEdit"));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1234", "*", "1234 XX9ABC 59 59"}));
    EXPECT_EQ(Edit("inputEdit")->text(), QString());

    Type(Edit("inputEdit"), QStringLiteral("1234 xx9abc 59 59 c"));
    Enter(Edit("inputEdit"));
    // The count stays at 2 from the earlier two questions: the entry ending in "c" is posted
    // without being asked about.
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(Texts(Log()), QStringList({"1234 XX9ABC 59 59 C", "1234 XX9ABC 59 59"}));
    EXPECT_TRUE(Blog().IsEmpty());
}

// One click on Send turns the separate fields into a single journal line and also into an ADIF
// record. Band=2 in the settings preselects the list item at index 2, which is 144 MHz.
TEST_F(MainWindowInput, LogFieldsBuildTheLineAndTheAdifRecord) {
    WriteSettings("LogStyle=1\r\nBand=2\r\n");
    MainWindow& w = Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    Type(Edit("inputEdit"), QStringLiteral("0115"));
    Type(Edit("utcStartEdit"), QStringLiteral("1234"));
    Type(Edit("utcStopEdit"), QStringLiteral("1240"));
    Type(Edit("callsignEdit"), QStringLiteral("xx9abc"));
    Type(Edit("sentReportEdit"), QStringLiteral("59"));
    Type(Edit("receivedReportEdit"), QStringLiteral("57"));
    Type(Edit("locatorEdit"), QStringLiteral("jo01ab"));
    QTest::mouseClick(Button("sendButton"), Qt::LeftButton);

    // The second number is 2 for a log entry where blog lines have 1. The two times are joined by
    // a dash and the remaining parts by blanks; with the info field empty, the text ends in a
    // blank after the locator.
    EXPECT_EQ(FileLines(journal.HistoryFile()),
              QStringList({"1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ;1234"}));
    const QByteArray adif = ReadBytes(journal.AdifLogFile());
    // In ADIF the number after the field name is the length of the value: 6 for XX9ABC and 2 for
    // 2M. The band is written as a wavelength here, not as the 144 MHz of the journal line.
    EXPECT_TRUE(adif.contains("<CALL:6>XX9ABC")) << adif.toStdString();
    EXPECT_TRUE(adif.contains("<BAND:2>2M")) << adif.toStdString();
    for (QLineEdit* edit :
         {Edit("inputEdit"), Edit("utcStartEdit"), Edit("utcStopEdit"), Edit("callsignEdit"),
          Edit("sentReportEdit"), Edit("receivedReportEdit"), Edit("locatorEdit"),
          Edit("qsoInfoEdit")})
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    // Send empties the text fields but keeps mode and band, so a run of contacts on one band needs
    // them chosen only once.
    EXPECT_EQ(List("modeList")->currentText(), QStringLiteral("SSB"));
    EXPECT_EQ(List("bandList")->currentText(), QStringLiteral("144 MHz"));
    EXPECT_EQ(w.LogFieldValues().bandIndex, 2);
}

// Now, Clear and the double-clicks act differently by input style and by target. The test goes
// through the combinations in one window, so each section starts from the text and target the one
// before it left.
TEST_F(MainWindowInput, NowClearAndDoubleClicks) {
    Start();
    ShowActive();
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("2024-01-15 1234 "));
    Edit("inputEdit")->setText(QStringLiteral("QRV soon"));
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    // A blank is put between the existing text and the stamp, whereas on the empty line above the
    // stamp began at once. The stamp ends in a blank so that typing can go straight on.
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // Free input: a double-click leaves the text alone.
    QTest::mouseDClick(Edit("inputEdit"), Qt::LeftButton);
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));

    // Log-fields style while the blog is the target: Now and the double-click set the month
    // and day in place of the blog text.
    Item("logFieldsAction")->trigger();
    // Set directly, because the field's key filter would refuse letters. The word serves as a
    // marker that shows whether Clear touched the field.
    Edit("utcStartEdit")->setText(QStringLiteral("kept"));
    QTest::mouseClick(Button("clearButton"), Qt::LeftButton);
    EXPECT_EQ(Edit("utcStartEdit")->text(), QStringLiteral("kept"));  // Clear on the blog target
    Edit("inputEdit")->setText(QStringLiteral("blog text"));
    QTest::mouseDClick(Edit("inputEdit"), Qt::LeftButton);
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("0115"));
    Edit("inputEdit")->setText(QStringLiteral("blog text"));
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("0115"));
    // Both times are filled although the blog is the target and the log fields are out of sight;
    // the marker word is overwritten here.
    EXPECT_EQ(Edit("utcStartEdit")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Edit("utcStopEdit")->text(), QStringLiteral("1234"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // Log target: Now focuses the stop time; double-clicks on the time fields fill them.
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), Edit("utcStopEdit"));
    Edit("utcStartEdit")->clear();
    Edit("utcStopEdit")->clear();
    QTest::mouseDClick(Edit("utcStartEdit"), Qt::LeftButton);
    QTest::mouseDClick(Edit("utcStopEdit"), Qt::LeftButton);
    EXPECT_EQ(Edit("utcStartEdit")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Edit("utcStopEdit")->text(), QStringLiteral("1234"));

    // Clear on the log target empties every field, hidden ones too.
    Item("freeInputAction")->trigger();
    // The check that follows means something only if the call sign field is out of sight when
    // Clear is pressed.
    ASSERT_TRUE(Edit("callsignEdit")->isHidden());
    Edit("callsignEdit")->setText(QStringLiteral("XX9ABC"));
    List("modeList")->setCurrentIndex(1);
    QTest::mouseClick(Button("clearButton"), Qt::LeftButton);
    EXPECT_EQ(Edit("callsignEdit")->text(), QString());
    EXPECT_EQ(Edit("utcStartEdit")->text(), QString());
    // Clear, like Send, leaves the mode as chosen: index 1 was set above and is still CW.
    EXPECT_EQ(List("modeList")->currentText(), QStringLiteral("CW"));
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));
}

// The bottom controls are checked by how far they move from their places at the starting height,
// not against fixed coordinates, so a changed layout doesn't upset the test as long as the strip
// moves as one.
TEST_F(MainWindowInput, BottomStripFollowsTheWindowHeight) {
    MainWindow& w = Start();
    ASSERT_TRUE(VisualStylesActive());
    // The places as built, for an outer height of 511.
    ASSERT_EQ(w.WindowHeight(), 511);
    const QList<QWidget*> strip = {Radio("blogRadio"),       Radio("logRadio"),        Button("clearButton"),
                                   Button("nowButton"),      Label("outgoingStatus"),  List("modeList"),
                                   List("bandList"),         ConnectionPanel(),        Label("promptLabel"),
                                   Edit("inputEdit"),        Edit("utcStartEdit"),     Edit("utcStopEdit"),
                                   Edit("callsignEdit"),     Edit("sentReportEdit"),   Edit("receivedReportEdit"),
                                   Edit("locatorEdit"),      Edit("qsoInfoEdit"),      Button("sendButton")};
    // Holds the places at an outer height of 511. It is filled before the first resize, since
    // every later expectation is worked out from it.
    QHash<QWidget*, QRect> built;
    for (QWidget* control : strip) built[control] = control->geometry();
    const QRect blogBuilt = Column("blogColumn")->geometry();
    const QRect logBuilt = Column("logColumn")->geometry();

    struct Case {
        int height;  // asked for
        int outer;   // what the window takes: never less than 300
    };
    // The shifts are 0, -211, -211 and 189. Asking for 100 gives the same result as asking for
    // 300, because the height is held at the minimum, and going from 100 to 700 shows that no
    // error builds up between steps.
    const Case cases[] = {{511, 511}, {300, 300}, {100, 300}, {700, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        w.SetWindowHeight(c.height);
        EXPECT_EQ(w.WindowHeight(), c.outer);
        EXPECT_EQ(w.width(), 587);
        // The strip keeps its distance from the bottom edge: every control of it moves down as
        // far as the window grew, the hidden log fields too; the columns keep their top and
        // grow by as much.
        const int grown = c.outer - 511;
        for (QWidget* control : strip)
            EXPECT_EQ(control->geometry(), built[control].translated(0, grown)) << control->objectName().toStdString();
        // Only the bottom edge is adjusted: at a height of 300 a column is 211 pixels shorter, and
        // its top and width stay the same.
        EXPECT_EQ(Column("blogColumn")->geometry(), blogBuilt.adjusted(0, 0, 0, grown));
        EXPECT_EQ(Column("logColumn")->geometry(), logBuilt.adjusted(0, 0, 0, grown));
    }

    // Shown, the client area under the menu bar is the outer height less the frame allowance,
    // and a wider size is refused.
    w.SetWindowHeight(450);
    ShowActive();
    w.resize(800, w.height());
    // Once the window is shown a resize also goes through the window system, so the sizes are read
    // only after both sides agree.
    ASSERT_TRUE(WindowSizeSettled());
    EXPECT_EQ(w.width(), 587);
    EXPECT_EQ(w.centralWidget()->height(), 450 - FrameAllowance);
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // the menu bar.
    EXPECT_EQ(w.centralWidget()->y(), MenuBar()->geometry().bottom() + 1);
    EXPECT_EQ(Column("blogColumn")->height(), blogBuilt.height() + 450 - 511);
    // A height under the minimum, dragged by the operator, gives the minimum.
    w.resize(w.width(), 50);
    ASSERT_TRUE(WindowSizeSettled());
    EXPECT_EQ(w.WindowHeight(), 300);
    // At the minimum height the input line sits 211 pixels above its starting place, the same
    // shift as in the table, although this size came from a resize and not from SetWindowHeight.
    EXPECT_EQ(Edit("inputEdit")->y(), built[Edit("inputEdit")].y() + 300 - 511);
}

// A complete session against the local server: log in, post a line, restart the numbering, decline
// and then confirm the disconnect, and post while offline. The steps depend on each other, as the
// connection and the message count carry over.
TEST_F(MainWindowInput, ConnectionButtonLogsInAndPostsAreUploaded) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, "MsgCount=5\r\n"));
    Start();
    ShowActive();

    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    // The log-in runs in the background: the button shows it, the window goes on.
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 176, 0));
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));
    // The colour of a running log-in has to be checked before this wait; afterwards the panel is
    // already green.
    ASSERT_TRUE(LinkIdle());
    ASSERT_EQ(window->StationSession().Connected(), 1) << server.ErrorOutput().toStdString();
    // The ampersand marks the access key. It is the letter o in this caption and in the
    // disconnected one, so Alt+O reaches the button in either state.
    EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("C&onn."));
    EXPECT_EQ(Background(ConnectionPanel()), QColor(0, 128, 0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Type(Edit("inputEdit"), QStringLiteral("Hello \"page\""));
    Enter(Edit("inputEdit"));
    ASSERT_TRUE(LinkIdle());
    // The file is named after the call sign in lower case and a three-digit message number. The
    // settings start the count at 5, so the first post is 006.
    const QString first = server.InputDir() + QStringLiteral("/ab1cd_006.txt");
    ASSERT_TRUE(QFile::exists(first)) << server.Commands().join(QLatin1Char('\n')).toStdString();
    // The third number is 1 in the uploaded line, while a line waiting in the queue has 0 there.
    // The backslashes before the quotes are uploaded too.
    EXPECT_EQ(ReadBytes(first), QByteArray("1;1;1;Hello \\\"page\\\"\r\n"));
    // A successful upload removes the queue file itself, so its absence means that nothing is
    // waiting.
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Background(Label("outgoingStatus")), QColor(0, 128, 0));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "Hello \"page\""}));
    EXPECT_TRUE(server.Commands().contains(QStringLiteral("CWD dxp/dovaze/input")));

    // Delete history, then the next post is numbered 001.
    prompts.QueueAnswer(Answer::Yes);
    // Deleting the history asks first, which is why the Yes is queued above, and it restarts the
    // numbering; without that the next file would be 007.
    Item("deleteHistoryAction")->trigger();
    Type(Edit("inputEdit"), QStringLiteral("after"));
    Enter(Edit("inputEdit"));
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(ReadBytes(server.InputDir() + QStringLiteral("/ab1cd_001.txt")),
              QByteArray("1;1;1;after\r\n"));

    // The button while connected asks; only Yes disconnects.
    prompts.QueueAnswer(Answer::No);
    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    ASSERT_EQ(prompts.shown.back().kind, RecordingPrompts::Kind::YesNoCancel);
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Are you sure you want to disconnect?"));
    EXPECT_FALSE(prompts.shown.back().warning);
    EXPECT_TRUE(window->StationSession().Connected());
    prompts.QueueAnswer(Answer::Yes);
    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("Disc&on"));
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));
    // Disconnected, a line stays in the queue and nothing more reaches the server.
    const int commands = server.Commands().size();
    Type(Edit("inputEdit"), QStringLiteral("offline"));
    Enter(Edit("inputEdit"));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_TRUE(QFile::exists(journal.OutgoingQueue()));
    // The count was taken after the disconnect, so the commands that belong to logging out can't
    // be mistaken for traffic caused by the new line.
    EXPECT_EQ(server.Commands().size(), commands);
}

// With AutoConnect set the window starts disconnected, and sending a line is what brings the
// log-in about. The line is shown with its asterisk straight away, and the same row loses it once
// the upload is done.
TEST_F(MainWindowInput, AutoConnectLogsInWhenALineIsSent) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, "AutoConnect=1\r\n"));
    Start();
    ShowActive();
    EXPECT_FALSE(window->StationSession().Connected());
    Type(Edit("inputEdit"), QStringLiteral("on the air"));
    Enter(Edit("inputEdit"));
    // Shown and durable at once, while the log-in runs; live once it succeeded.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "on the air"}));
    ASSERT_TRUE(LinkIdle());
    EXPECT_TRUE(window->StationSession().Connected());
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "on the air"}));
    EXPECT_EQ(ReadBytes(server.InputDir() + QStringLiteral("/ab1cd_001.txt")),
              QByteArray("1;1;1;on the air\r\n"));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing OK"));
}

// The server is started with a password other than the one in the station state, so the log-in is
// refused. No message box may appear, and the line sent beforehand has to stay in the queue.
TEST_F(MainWindowInput, AFailedLogInStaysSilentAndKeepsTheQueue) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, {}, QStringLiteral("other password")));
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("waiting"));
    Enter(Edit("inputEdit"));
    QTest::mouseClick(Button("connectionButton"), Qt::LeftButton);
    ASSERT_TRUE(LinkIdle());
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("Disc&on"));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;waiting"}));
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    // No wait cursor may be left over after the failure either.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowInput, EnterInTheLogFieldsSendsToo) {
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    Type(Edit("inputEdit"), QStringLiteral("0115"));
    Edit("callsignEdit")->setFocus();
    Type(Edit("callsignEdit"), QStringLiteral("xx9abc"));
    Enter(Edit("callsignEdit"));
    EXPECT_EQ(state.MsgCount, 1);
    // A date is enough for a contact to be posted: the first Send emptied the call sign, and the
    // count still rises to 2.
    Type(Edit("inputEdit"), QStringLiteral("0116"));
    List("modeList")->setFocus();
    // The key goes to whatever holds the focus after setFocus, as a real key press would, so the
    // test doesn't depend on how the combo box handles its focus inside.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(state.MsgCount, 2);
    EXPECT_EQ(List("modeList")->count(), ModeListItems().size());  // Enter adds no item to the list
}

TEST_F(MainWindowInput, TheInputLineKeepsItsSelectionWithoutTheFocus) {
    Start();
    ShowActive();
    Type(Edit("inputEdit"), QStringLiteral("select me"));
    // Selects the first six characters, the word "select", and not the whole line, so that the
    // exact range can be recognised when it comes back.
    Edit("inputEdit")->setSelection(0, 6);
    Button("nowButton")->setFocus();
    // The line edit drops its selection with the focus; the window puts it back afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit("inputEdit")->hasSelectedText(); }, 5000));
    // The selection must return without pulling the focus back to the line, or the button could
    // never keep it.
    EXPECT_FALSE(Edit("inputEdit")->hasFocus());
    EXPECT_EQ(Edit("inputEdit")->selectedText(), QStringLiteral("select"));
}

TEST_F(MainWindowInput, EnterInTheModeAndBandListsPressesSendChangedOrNot) {
    WriteSettings("LogStyle=1\r\nMode=0\r\nBand=2\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    ASSERT_EQ(List("bandList")->currentText(), QStringLiteral("144 MHz"));
    struct Case {
        QComboBox* list;
        bool arrowDown;  // the item is changed with the arrow key first
        const char* mode;
        const char* band;
    };
    // The cases build on one another: the CW chosen in the second is still expected in the third
    // and fourth, so their order can't be changed on its own.
    const Case cases[] = {{List("modeList"), false, "SSB", "144 MHz"},
                          {List("modeList"), true, "CW", "144 MHz"},
                          {List("bandList"), false, "CW", "144 MHz"},
                          {List("bandList"), true, "CW", "220 MHz"}};
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list->objectName().toStdString()
                                        << (c.arrowDown ? " after an arrow key" : " unchanged"));
        Type(Edit("inputEdit"), QStringLiteral("0115"));
        // The operator tabs into the list, from the field before it in the tab order.
        QWidget* before = c.list == List("modeList")
                              ? static_cast<QWidget*>(Edit("qsoInfoEdit"))
                              : static_cast<QWidget*>(List("modeList"));
        before->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Accepts the focus on the combo box itself or on a widget inside it.
        ASSERT_TRUE(c.list->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == c.list);
        if (c.arrowDown) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Enter(QApplication::focusWidget());
        EXPECT_EQ(state.MsgCount, ++sent);
        // The newest entry is in the first row. Locator and info are empty, so its text ends with
        // mode, band and a blank, for example " CW 220 MHz ".
        EXPECT_TRUE(Texts(Log()).first().endsWith(QStringLiteral(" %1 %2 ").arg(c.mode, c.band)))
            << Texts(Log()).first().toStdString();
        EXPECT_EQ(Edit("inputEdit")->text(), QString());  // Send cleared the line
        EXPECT_EQ(c.list->count(), c.list == List("modeList") ? ModeListItems().size() : BandListItems().size());
    }
    EXPECT_EQ(List("modeList")->currentText(), QStringLiteral("CW"));
    EXPECT_EQ(List("bandList")->currentText(), QStringLiteral("220 MHz"));
}

// While a list is dropped down, Enter belongs to the list. The date is typed first because it
// alone would be enough for a contact to be posted, so an Enter that reached Send would show up in
// the message count.
TEST_F(MainWindowInput, EnterInAnOpenDropDownChoosesTheItemAndSendsNothing) {
    WriteSettings("LogStyle=1\r\nMode=0\r\nBand=2\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    Type(Edit("inputEdit"), QStringLiteral("0115"));
    for (QComboBox* list : {List("modeList"), List("bandList")}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int before = list->currentIndex();
        list->setFocus();
        list->showPopup();
        QAbstractItemView* dropDown = list->view();
        ASSERT_TRUE(dropDown->isVisible());
        // The keys go to the list's view, which is what handles them while the drop-down is open.
        // One step down moves SSB to CW and 144 MHz to 220 MHz.
        QTest::keyClick(dropDown, Qt::Key_Down);
        QTest::keyClick(dropDown, Qt::Key_Return);
        EXPECT_FALSE(dropDown->isVisible());
        EXPECT_EQ(list->currentIndex(), before + 1);
        EXPECT_EQ(state.MsgCount, 0);
        EXPECT_EQ(Edit("inputEdit")->text(), QStringLiteral("0115"));
    }
}

TEST_F(MainWindowInput, AccessKeysActBeforeTheKeysTypedAfterThem) {
    // Each access key is pressed with characters typed right after it, in one burst: nothing
    // runs the event loop in between, as when the operator types on at once.
    struct Case {
        const char* name;
        bool logTarget;  // the log is the target before the key
        Qt::Key key;
        const char* historyAfter;  // the last history line's text right after the burst; "" none
        const char* lineAfter;     // the input line right after the burst
        bool logChosenAfter;
    };
    // With Alt+S the first text goes to the history and the second starts a fresh line. Alt+N puts
    // the stamp between the two. Alt+L and Alt+B change only the target, so the two texts run
    // together as "First linesecond line". An action that ran late would catch the second text as
    // well.
    const Case cases[] = {
        {"Alt+S sends what the line held", false, Qt::Key_S, "First line", "second line", false},
        {"Alt+C clears what the line held", false, Qt::Key_C, "", "second line", false},
        {"Alt+N stamps what the line held", false, Qt::Key_N, "", "First line 2024-01-15 1234 second line", false},
        {"Alt+L chooses the log at once", false, Qt::Key_L, "", "First linesecond line", true},
        {"Alt+B chooses the blog at once", true, Qt::Key_B, "", "First linesecond line", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window of its own. The window and both files are removed at the end of
        // the pass, so that history found in one case can't come from the case before.
        Start();
        ShowActive();
        if (c.logTarget) QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
        QLineEdit* line = Edit("inputEdit");
        ASSERT_EQ(QApplication::focusWidget(), line);
        Type(line, QStringLiteral("First line"));
        QTest::keyClick(line, c.key, Qt::AltModifier);
        // Typed on without a pause: to whatever has the focus now.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("second line"));

        const QStringList history = QFile::exists(journal.HistoryFile()) ? FileLines(journal.HistoryFile()) : QStringList();
        if (*c.historyAfter) {
            ASSERT_EQ(history.size(), 1);
            // Fields are counted from 0, so index 3 is the text in a line such as "1;1;0;First
            // line;1234".
            EXPECT_EQ(history[0].section(u';', 3, 3), QString::fromLatin1(c.historyAfter));
        } else {
            EXPECT_EQ(history, QStringList());
        }
        EXPECT_EQ(line->text(), QString::fromLatin1(c.lineAfter));
        EXPECT_EQ(Radio("logRadio")->isChecked(), c.logChosenAfter);
        EXPECT_EQ(QApplication::focusWidget(), line);
        // Nothing acts later on its own either.
        ASSERT_TRUE(PostedEventsDelivered());
        // Checked a second time after the posted events and zero-time timers have run, since an
        // action that was only queued would change the line at this point.
        EXPECT_EQ(line->text(), QString::fromLatin1(c.lineAfter));
        window.reset();
        QFile::remove(journal.HistoryFile());
        QFile::remove(journal.OutgoingQueue());
    }
}

// Text that the program puts into a field has to be undoable like typing. QLineEdit::setText
// clears the undo history, so a stamp set that way would leave Ctrl+Z nothing to go back to.
TEST_F(MainWindowInput, NowAndTheDoubleClicksAreUndoneByCtrlZ) {
    Start();
    ShowActive();
    auto undo = [](QLineEdit* edit) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    };
    // Selects everything and types over it, because setText would wipe the undo history this test
    // depends on.
    auto typed = [this](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        Type(edit, text);
    };
    QLineEdit* line = Edit("inputEdit");
    QLineEdit* start = Edit("utcStartEdit");
    QLineEdit* stop = Edit("utcStopEdit");

    // Free input, blog and log: Now adds the time stamp; Ctrl+Z takes it away again.
    for (bool log : {false, true}) {
        SCOPED_TRACE(log ? "free input, log" : "free input, blog");
        QTest::mouseClick(Radio(log ? "logRadio" : "blogRadio"), Qt::LeftButton);
        typed(line, QStringLiteral("QRV soon"));
        QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
        EXPECT_EQ(line->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));
        undo(line);
        EXPECT_EQ(line->text(), QStringLiteral("QRV soon"));
        // And Ctrl+Y brings it back.
        QTest::keyClick(line, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(line->text(), QStringLiteral("QRV soon 2024-01-15 1234 "));
    }

    // Log fields, log target: each of the three fields gets its text back, though the date and
    // the times take digits only.
    Item("logFieldsAction")->trigger();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    typed(line, QStringLiteral("0101"));
    typed(start, QStringLiteral("1111"));
    typed(stop, QStringLiteral("2222"));
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    EXPECT_EQ(QStringList({line->text(), start->text(), stop->text()}), QStringList({"0115", "1234", "1234"}));
    // Each field keeps its own undo history, so the order doesn't matter: here the stop time is
    // undone first, and after the double-clicks further down the input line is.
    undo(stop);
    undo(start);
    undo(line);
    EXPECT_EQ(QStringList({line->text(), start->text(), stop->text()}), QStringList({"0101", "1111", "2222"}));

    // The double-clicks, the same.
    QTest::mouseDClick(line, Qt::LeftButton);
    QTest::mouseDClick(start, Qt::LeftButton);
    QTest::mouseDClick(stop, Qt::LeftButton);
    EXPECT_EQ(QStringList({line->text(), start->text(), stop->text()}), QStringList({"0115", "1234", "1234"}));
    undo(line);
    undo(start);
    undo(stop);
    EXPECT_EQ(QStringList({line->text(), start->text(), stop->text()}), QStringList({"0101", "1111", "2222"}));

    // Log fields while the blog is the target: the blog line that Now or the double-click
    // replaced by the date comes back.
    QTest::mouseClick(Radio("blogRadio"), Qt::LeftButton);
    typed(line, QStringLiteral("Hello from the hilltop"));
    QTest::mouseClick(Button("nowButton"), Qt::LeftButton);
    EXPECT_EQ(line->text(), QStringLiteral("0115"));
    undo(line);
    EXPECT_EQ(line->text(), QStringLiteral("Hello from the hilltop"));
    QTest::mouseDClick(line, Qt::LeftButton);
    EXPECT_EQ(line->text(), QStringLiteral("0115"));
    undo(line);
    EXPECT_EQ(line->text(), QStringLiteral("Hello from the hilltop"));
}

// A contact needs its month and day. When other fields are filled and the date is missing, Send
// explains this, writes neither the journal nor the ADIF file, and keeps what was typed.
TEST_F(MainWindowInput, AContactWithoutItsDateSaysSoAndKeepsTheFields) {
    Start();
    ShowActive();
    Item("logFieldsAction")->trigger();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);

    // Every field empty: Send does nothing and says nothing.
    Enter(Edit("inputEdit"));
    EXPECT_TRUE(prompts.shown.empty());

    Edit("callsignEdit")->setFocus();
    Type(Edit("callsignEdit"), QStringLiteral("xx9abc"));
    Edit("sentReportEdit")->setFocus();
    Type(Edit("sentReportEdit"), QStringLiteral("59"));
    Enter(Edit("sentReportEdit"));

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, RecordingPrompts::Kind::ValidationError);
    EXPECT_EQ(prompts.shown[0].text,
              QStringLiteral("The contact has no date: type its month and day (MMDD) in the first field, or press Now."));
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
    EXPECT_FALSE(QFile::exists(journal.AdifLogFile()));
    EXPECT_EQ(Edit("callsignEdit")->text(), QStringLiteral("XX9ABC"));
    EXPECT_EQ(Edit("sentReportEdit")->text(), QStringLiteral("59"));
    // The focus goes to the empty date field, so the operator can type the missing date at once.
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // With the date typed the contact goes.
    Type(Edit("inputEdit"), QStringLiteral("0115"));
    Enter(Edit("inputEdit"));
    EXPECT_EQ(FileLines(journal.HistoryFile()).size(), 1);
    EXPECT_EQ(Edit("callsignEdit")->text(), QString());
}

// Characters that can't be published are replaced or dropped on entry, so the operator sees the
// final text before sending it. Typing and pasting follow the same rule.
TEST_F(MainWindowInput, WhatTheFieldsShowIsWhatIsPublished) {
    Start();
    ShowActive();
    QLineEdit* line = Edit("inputEdit");
    struct Case {
        const char* how;
        const char* entered;  // UTF-8
        const char* shown;    // UTF-8
        const char* hint;     // UTF-8; "": no hint
    };
    // Letters that Latin-1 holds stay as they are, which is why "łódź" becomes "lódz" and keeps
    // its ó. Others lose their mark, and Ж becomes the two letters Zh. Symbols are dropped but the
    // blanks around them stay, hence the double blank in "73  de  ". The hint names each dropped
    // symbol once, although ☺ occurs twice.
    const Case cases[] = {
        {"typed", "Dziękuję, łódź", "Dziekuje, lódz", ""},
        {"typed", "dvořák ő ș", "dvorák o s", ""},
        {"typed", "é ü ß å ø", "é ü ß å ø", ""},
        {"typed", "QRV Ж", "QRV Zh", "Cyrillic or Greek letters are written in Latin letters, as the page shows them"},
        {"pasted", "Привет из Праги 73", "Privet iz Pragi 73",
         "Cyrillic or Greek letters are written in Latin letters, as the page shows them"},
        {"pasted", "73 ☺ de ☺ ♥", "73  de  ", "\"☺\", \"♥\" were left out: they cannot be published"},
        {"pasted", "Dziękuję, łódź", "Dziekuje, lódz", ""},
        {"pasted", "73 😀!", "73 !", "\"😀\" was left out: it cannot be published"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.entered);
        line->clear();
        QToolTip::hideText();
        // A hint left over from the previous case would satisfy the visibility check below, so it
        // has to be gone before new text is entered.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        const QString entered = QString::fromUtf8(c.entered);
        if (QByteArray(c.how) == "typed") {
            // QTest::keyClicks converts its characters to Latin-1 and would lose letters such as ł
            // or Ж. A key event with an unknown key code carries the character as its text, which
            // is what the line edit inserts.
            for (const QChar ch : entered)
                QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            // Key clicks of surrogate halves are not real typing: the emoji case is pasted only.
        } else {
            QApplication::clipboard()->setText(entered);
            line->paste();
        }
        EXPECT_EQ(line->text(), QString::fromUtf8(c.shown));
        if (*c.hint) {
            QTRY_VERIFY(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.hint));
        }
    }
    // Sent, the line is published as shown: no "?" in the files.
    line->clear();
    QApplication::clipboard()->setText(QStringLiteral("Dziękuję, łódź"));
    line->paste();
    Enter(line);
    // The byte F3 is ó in Latin-1. The literal is split after it because the d that follows is
    // also a hex digit and would be read as part of the escape.
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), QByteArray("1;1;0;Dziekuje, l\xF3" "dz\r\n"));

    // The log fields and the special message take the same rule.
    Item("logFieldsAction")->trigger();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    Edit("qsoInfoEdit")->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("Sláva, ř"));
    Edit("qsoInfoEdit")->paste();
    EXPECT_EQ(Edit("qsoInfoEdit")->text(), QStringLiteral("Sláva, r"));
    auto* special = Find<QLineEdit>(*Find<QDialog>(*window, "specialMessageDialog"), "messageEdit");
    // The dialog's field applies the rule to text set by the program as well, so ł becomes l and Ж
    // becomes Zh with no key pressed.
    special->setText(QStringLiteral("Dovaze ł Ж"));
    EXPECT_EQ(special->text(), QStringLiteral("Dovaze l Zh"));
}
