// Start-up, the journal view's routing of history lines, font sizes and settings at exit.
#include "FakeTransport.h"
#include "FormGeometry.h"
#include "MainWindowFixture.h"
#include "SystemErrors.h"

#include "adif/Bands.h"
#include "app/WindowLayout.h"
#include "settings/ProfileFile.h"

#include <QCursor>
#include <QMenu>
#include <QHelpEvent>
#include <QLayout>
#include <QMenuBar>
#include <QToolTip>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace vakto;

namespace {

// Tests take one of three routes. Start() gives a window that has started up, Make() one that is
// only built, and MakeWithFakeTransport() a built one whose network operations stay open until the
// test calls Finish(). After the last two the test must bring start-up about itself, by StartUp()
// or by activating the window.
class MainWindowStart : public MainWindowTestBase {
protected:
    // The window over a transport that the test ends each operation of (FakeTransport.h).
    void MakeWithFakeTransport(FakeTransport*& transport) {
        // The factory holds the caller's pointer by reference, so that variable has to stay alive
        // as long as the window may call the factory. The pointer is set only when the window asks
        // for a transport; until then it keeps the caller's null.
        window = std::make_unique<MainWindow>(state, SettingsPath(), journal, FtpTimeouts{}, nullptr,
                                              [&transport](const StationState&) {
                                                  // The window owns the transport. The raw pointer is
                                                  // taken before ownership moves out through the
                                                  // return value, and it dangles once the window
                                                  // destroys the transport.
                                                  auto t = std::make_unique<FakeTransport>();
                                                  transport = t.get();
                                                  return t;
                                              });
    }
};

}  // namespace

// No settings file is written beforehand, so what is checked here are the defaults: those saved to
// the new file, those in the shared state and those shown in the controls.
TEST_F(MainWindowStart, FirstStartCreatesTheSettingsAndShowsAnEmptyView) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    MainWindow& w = Start();

    ASSERT_TRUE(QFile::exists(SettingsPath()));
    ProfileFile ini(SettingsPath());
    // An absent StartDate and an empty one read the same here. For the two numbers below, the
    // fallback -9 differs from the expected values, so a key missing from the file would fail the
    // test.
    EXPECT_EQ(ini.ReadString(SettingsSection, QStringLiteral("StartDate"), {}), QString());
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("Band"), -9), 2);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("Mode"), -9), 0);

    // A column without records still has one blank row. RowCount() is therefore 1 both for an
    // empty column and for one with a single record, and only IsEmpty() tells them apart.
    for (JournalColumn* column : {Column("blogColumn"), Column("logColumn")}) {
        EXPECT_EQ(column->RowCount(), 1);
        EXPECT_TRUE(column->IsEmpty());
        EXPECT_EQ(column->ColumnWidth(0), 30);
        EXPECT_EQ(column->ColumnWidth(1), 10);
        EXPECT_EQ(column->ColumnWidth(2), 217);
        EXPECT_EQ(column->ColumnWidth(3), 0);
        EXPECT_EQ(column->DefaultRowHeight(), 11);
        EXPECT_EQ(column->CursorRow(), 0);
        EXPECT_EQ(column->CursorColumn(), 3);
    }
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing OK"));
    EXPECT_EQ(Background(Label("outgoingStatus")), QColor(0, 128, 0));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vakto by QX7K \u00B7 AB1CD"));
    // The locator is blank, which leaves nothing between the first two commas. StartDate is empty
    // in the file, yet the line shows a date at both ends of the period.
    EXPECT_EQ(Label("infoLineLabel")->text(), QStringLiteral("AB1CD, , 2024-01-15 to 2024-01-15"));
    // QRect::right() is left + width - 1, so adding 1 gives the edge just past the label: 586, one
    // pixel inside the 587 pixel window.
    EXPECT_EQ(Label("infoLineLabel")->geometry().right() + 1, 586);
    EXPECT_TRUE(RefreshMarks().isEmpty());
    EXPECT_FALSE(Item("refresh15sAction")->isVisible());
    EXPECT_FALSE(Item("autoConnectAction")->isChecked());
    EXPECT_TRUE(Item("freeInputAction")->isChecked());
    EXPECT_FALSE(Item("logFieldsAction")->isChecked());
    EXPECT_FALSE(Item("cncCheckAction")->isChecked());
    EXPECT_TRUE(Item("fontSize8Action")->isChecked());
    EXPECT_EQ(w.font().pointSize(), 8);
    EXPECT_EQ(Edit("inputEdit")->palette().color(QPalette::Base), QColor(175, 187, 233));
    EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("Disc&on"));
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));
    EXPECT_EQ(state.UploadBase, QStringLiteral("ab1cd"));
    EXPECT_EQ(state.InputTarget, InputTarget::Blog);
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_EQ(state.FontSize, 8);
    // The stored Band and Mode are zero-based list positions: Band 2 is the third band, 144 MHz,
    // and Mode 0 is the first mode, SSB.
    EXPECT_EQ(List("bandList")->currentText(), QStringLiteral("144 MHz"));
    EXPECT_EQ(List("modeList")->currentText(), QStringLiteral("SSB"));
    EXPECT_TRUE(prompts.shown.empty()) << prompts.Texts().join(QLatin1Char('|')).toStdString();
}

// Checks the window as constructed, with StartUp() not yet run. That is why the title has no
// station call and the input line has a different base colour from the one the first-start test
// sees.
TEST_F(MainWindowStart, IsBuiltAsTheFormDescribes) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    MainWindow& w = Make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vakto by QX7K"));
    EXPECT_EQ(Edit("inputEdit")->palette().color(QPalette::Base), QColor(128, 128, 0));
    EXPECT_EQ(Edit("inputEdit")->maxLength(), 255);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum widths fix the width at 587. The height stays adjustable and is
    // among the settings saved at exit.
    EXPECT_EQ(w.minimumWidth(), 587);
    EXPECT_EQ(w.maximumWidth(), 587);

    // The captions the operator reads, and what shows before the log fields are chosen.
    struct Control {
        const char* name;
        QString caption;
        bool hidden;
    };
    // An empty caption stands either for an empty edit or for a widget that has no text to read,
    // such as the two columns and the connection panel. The hidden entries are the two lists and
    // the log fields.
    const Control controls[] = {
        {"blogLabel", "Blog", false},
        {"logLabel", "Log", false},
        {"blogColumn", "", false},
        {"logColumn", "", false},
        {"blogRadio", "&Blog", false},
        {"logRadio", "&Log", false},
        {"clearButton", "&Clear", false},
        {"nowButton", "&Now", false},
        {"outgoingStatus", "Outgoing OK", false},
        {"modeList", "SSB", true},
        {"bandList", "144 MHz", true},
        {"connectionPanel", "", false},
        {"connectionButton", "Disc&on", false},
        {"promptLabel", ">", false},
        {"inputEdit", "", false},
        {"utcStartEdit", "", true},
        {"utcStopEdit", "", true},
        {"callsignEdit", "", true},
        {"sentReportEdit", "", true},
        {"receivedReportEdit", "", true},
        {"locatorEdit", "", true},
        {"qsoInfoEdit", "", true},
        {"sendButton", "&Send", false},
    };
    EXPECT_EQ(w.WindowHeight(), 511);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        // isHidden() answers for the widget's own state. isVisible() would also be false for a
        // child of a window that has not been shown, and so could not tell the log fields from the
        // rest.
        EXPECT_EQ(widget->isHidden(), c.hidden);
        QString caption;
        // The four classes are unrelated in Qt, so at most one of these casts succeeds. A widget
        // of another class keeps the empty caption it began with.
        if (auto* l = qobject_cast<QLabel*>(widget)) caption = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) caption = b->text();
        if (auto* e = qobject_cast<QLineEdit*>(widget)) caption = e->text();
        if (auto* cb = qobject_cast<QComboBox*>(widget)) caption = cb->currentText();
        EXPECT_EQ(caption, c.caption);
    }
    // Hints of a few controls of each kind.
    const std::pair<const char*, QString> hints[] = {
        {"blogRadio", "Input goes to the blog"},
        {"nowButton", "Insert now time in the input (UTC)"},
        {"modeList", "TX and RX modes combined"},
        {"connectionButton", "Toggle connection status"},
        {"inputEdit", "Vakto information"},
        {"locatorEdit", "Locator (max 6 chars)"},
        {"sendButton", "Send input to outgoing buffer"},
        {"blogColumn", ""},
    };
    for (const auto& [name, hint] : hints)
        EXPECT_EQ(w.findChild<QWidget*>(QString::fromLatin1(name))->toolTip(), hint) << name;

    EXPECT_EQ(Edit("utcStartEdit")->maxLength(), 4);
    EXPECT_EQ(Edit("utcStopEdit")->maxLength(), 4);
    EXPECT_EQ(Edit("sentReportEdit")->maxLength(), 3);
    EXPECT_EQ(Edit("receivedReportEdit")->maxLength(), 3);
    EXPECT_EQ(Edit("locatorEdit")->maxLength(), 6);
    EXPECT_EQ(Label("promptLabel")->buddy(), Edit("inputEdit"));
    EXPECT_TRUE(Radio("blogRadio")->isChecked());
    // The lists hold the items the station's records are made from (and the settings' fake
    // window counts them): six modes, thirteen bands.
    auto items = [](const QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        return texts;
    };
    // Comparing with the shared item lists checks order as well as content. Order matters because
    // the settings store a position, so moving an item would change what a saved number selects.
    EXPECT_EQ(items(List("modeList")), ModeListItems());
    EXPECT_EQ(items(List("bandList")), BandListItems());
    // With 11 modes and 17 bands the last valid positions are 10 and 16, the two looked up at the
    // end of these checks.
    EXPECT_EQ(List("modeList")->count(), 11);
    EXPECT_EQ(List("bandList")->count(), 17);
    EXPECT_EQ(List("bandList")->itemText(12), QStringLiteral("47 GHz"));
    EXPECT_EQ(List("modeList")->itemText(10), QStringLiteral("JT4"));
    EXPECT_EQ(List("bandList")->itemText(16), QStringLiteral("241 GHz"));

    // Fixed fonts keep their size; the window font is 8 pt.
    EXPECT_EQ(w.font().pointSize(), 8);
    // 16 pt, or less where that is too wide
    EXPECT_LE(Label("promptLabel")->font().pointSizeF(), 16);
    EXPECT_EQ(Button("sendButton")->font().pointSize(), 10);
    EXPECT_EQ(Label("outgoingStatus")->font().pointSize(), 8);
    EXPECT_TRUE(Label("outgoingStatus")->font().bold());
    // Read from the palette, so this is the text colour; the green or red behind the status text
    // is checked through Background() in other tests.
    EXPECT_EQ(Label("outgoingStatus")->palette().color(QPalette::WindowText),
              QColor(Qt::white));

    // Tab order from the input line to the connection button; the columns are no tab stops.
    const QStringList order = {"inputEdit",      "utcStartEdit",    "utcStopEdit",
                               "callsignEdit",   "sentReportEdit",  "receivedReportEdit",
                               "locatorEdit",    "qsoInfoEdit",     "modeList",
                               "bandList",   "logRadio",  "blogRadio",
                               "sendButton",     "clearButton",     "nowButton",
                               "connectionButton"};
    // Follows Qt's focus chain, which is a ring and also holds widgets that are no tab stops or
    // have no name, such as the inner parts of a combo box. The inner loop passes over those.
    // Hidden widgets stay in the chain, so the log fields are counted although they are not shown
    // yet.
    QWidget* current = Edit("inputEdit");
    for (int i = 1; i < order.size(); ++i) {
        current = current->nextInFocusChain();
        while (!(current->focusPolicy() & Qt::TabFocus) || current->objectName().isEmpty())
            current = current->nextInFocusChain();
        EXPECT_EQ(current->objectName(), order[i]);
    }
    EXPECT_FALSE(Column("blogColumn")->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(Column("logColumn")->focusPolicy() & Qt::TabFocus);

    // As built, every control lies inside the client area and none runs over another; the
    // column headings are as wide as their text needs and stand above their columns. The
    // client area gets its place under the menu bar once the window's layout has run.
    w.layout()->activate();
    // The window height of 511 includes FrameAllowance, so the client area is that much lower.
    // This is an ASSERT because the geometry checks below mean little if the area has the wrong
    // size.
    ASSERT_EQ(w.centralWidget()->size(), QSize(587, 511 - FrameAllowance));
    ExpectInsideAndApart(*w.centralWidget());
    for (auto [heading, column] : {std::pair{Label("blogLabel"), Column("blogColumn")},
                                   std::pair{Label("logLabel"), Column("logColumn")}}) {
        SCOPED_TRACE(heading->objectName().toStdString());
        EXPECT_EQ(heading->size(), heading->sizeHint());
        EXPECT_EQ(heading->x(), column->x());
        // QRect::bottom() is the last row inside the heading, so a heading that ends directly
        // above its column still passes.
        EXPECT_LT(heading->geometry().bottom(), column->y());
    }
}

TEST_F(MainWindowStart, MenuBarCarriesEveryItemInOrder) {
    Make();
    // Turns a list of actions into object names with "-" for a separator, so that one comparison
    // covers the order, the grouping and any extra or absent item.
    auto names = [](const QList<QAction*>& actions) {
        QStringList list;
        for (QAction* a : actions) list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return list;
    };
    EXPECT_EQ(names(MenuBar()->actions()),
              QStringList({"fileMenu", "internetMenu", "setupMenu", "helpMenu", "homePageAction"}));
    EXPECT_EQ(
        names(Menu("fileMenu")->actions()),
        QStringList({"deleteOutgoingAction", "deleteHistoryAction", "deleteAdifLogAction", "-", "deleteAllAction"}));
    EXPECT_EQ(names(Menu("internetMenu")->actions()),
              QStringList({"specialMessageAction", "-", "setInformationAction", "-", "refresh15sAction",
                           "refresh3minAction", "noRefreshAction"}));
    EXPECT_EQ(names(Menu("setupMenu")->actions()),
              QStringList({"pageServerAction", "-", "autoConnectAction", "-", "fontSizeMenu", "-", "logStyleMenu",
                           "-", "cncCheckAction", "-", "networkContactsAction"}));
    EXPECT_EQ(names(Menu("fontSizeMenu")->actions()), QStringList({"fontSize8Action", "fontSize10Action", "fontSize12Action"}));
    EXPECT_EQ(names(Menu("logStyleMenu")->actions()), QStringList({"freeInputAction", "logFieldsAction"}));
    EXPECT_EQ(names(Menu("helpMenu")->actions()),
              QStringList({"viewPageAction", "-", "helpPageAction", "firewallHelpAction", "dnsHelpAction",
                           "gprsHelpAction", "-", "dxpeditionsAction", "-", "aboutAction"}));

    EXPECT_EQ(Menu("fileMenu")->title(), QStringLiteral("&File"));
    EXPECT_EQ(Menu("internetMenu")->title(), QStringLiteral("&Internet"));
    EXPECT_EQ(Menu("setupMenu")->title(), QStringLiteral("Set&up"));
    EXPECT_EQ(Menu("helpMenu")->title(), QStringLiteral("&Help"));
    EXPECT_EQ(Item("homePageAction")->text(), QStringLiteral("Q&X7K"));
    EXPECT_EQ(Item("homePageAction")->toolTip(), QStringLiteral("Go to QX7K's home page"));
    {
        // The command on the menu bar shows its hint when the pointer rests on it.
        const QPoint at = MenuBar()->actionGeometry(Item("homePageAction")).center();
        // A tool tip request carries the position twice, in the menu bar's own coordinates and in
        // global ones. sendEvent() delivers it before returning, so the text can be read on the
        // next line without waiting.
        QHelpEvent help(QEvent::ToolTip, at, MenuBar()->mapToGlobal(at));
        QApplication::sendEvent(MenuBar(), &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Go to QX7K's home page"));
        // QToolTip is shared by the whole application, so the hint is removed before anything else
        // looks at it.
        QToolTip::hideText();
    }
    EXPECT_EQ(Item("deleteOutgoingAction")->text(), QStringLiteral("Delete &outgoing"));
    EXPECT_EQ(Item("deleteOutgoingAction")->toolTip(), QStringLiteral("Delete outgoing messages"));
    EXPECT_EQ(Item("gprsHelpAction")->toolTip(),
              QStringLiteral("Open browser help for Vakto client program help, GPRS bookmark"));
    // QMenu does not show its actions' tool tips unless this property is switched on; without it
    // the hints set on the items would never appear.
    EXPECT_TRUE(Menu("helpMenu")->toolTipsVisible());
    EXPECT_FALSE(Item("refresh15sAction")->isVisible());
    EXPECT_TRUE(Item("freeInputAction")->isChecked());
    // Before start-up only freeInputAction is checked. The mark on a font size comes with
    // start-up, once the size is known: the first-start test finds fontSize8Action checked.
    for (QAction* a :
         {Item("autoConnectAction"), Item("fontSize8Action"), Item("fontSize10Action"), Item("fontSize12Action"), Item("logFieldsAction"),
          Item("cncCheckAction"), Item("refresh15sAction"), Item("refresh3minAction"), Item("noRefreshAction")})
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
    // Goes through the actions of the six menus, separators and submenu entries included.
    // homePageAction sits directly on the menu bar and is not among them.
    for (QMenu* m : {Menu("fileMenu"), Menu("internetMenu"), Menu("setupMenu"), Menu("fontSizeMenu"),
                     Menu("logStyleMenu"), Menu("helpMenu")})
        for (QAction* a : m->actions())
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

TEST_F(MainWindowStart, HistoryAndQueueAreShownNewestFirst) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    // A line reads 1;kind;code;text;time. Kind 1 goes to the blog and 2 to the log, with code 0
    // giving "*" and code 1 a blank mark. Kind 3 also goes to the log, with "->Dovaze" added, and
    // its mark is blank even with code 0. Kind 0 lines make no row here: code 2 sets the
    // information line and code 3 the refresh period. The spaces around one line and the empty
    // line must do no harm.
    WriteHistory("1;1;0;first blog;1000\r\n"
                 "1;0;2;QX7K, JO01AB, 2024-01-01 to 2024-01-31;1001\r\n"
                 "1;2;0;1234 XX9ABC 59 59;1002\r\n"
                 "1;0;3;15;1003\r\n"
                 "1;1;1;second blog;1004\r\n"
                 "  1;3;0;to all;1005  \r\n"
                 "\r\n"
                 "1;0;2;QX7K/P, JO01AB, 2024-01-01 to 2024-02-01;1006\r\n"
                 "1;0;3;180;1007\r\n");
    // A queued record makes the status "Outgoing pending". Queue lines carry no time. This one has
    // code 0 while its history line has code 1, and the row checked below follows the history.
    WriteBytes(journal.OutgoingQueue(), "1;1;0;second blog\r\n");
    Start();

    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending"));
    EXPECT_EQ(Background(Label("outgoingStatus")), QColor(255, 0, 0));
    ASSERT_EQ(Blog().RowCount(), 2);
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1004", " ", "second blog"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1000", "*", "first blog"}));
    ASSERT_EQ(Log().RowCount(), 2);
    EXPECT_EQ(Row(Log(), 0), QStringList({"1005", " ", "to all ->Dovaze"}));
    EXPECT_EQ(Row(Log(), 1), QStringList({"1002", "*", "1234 XX9ABC 59 59"}));
    // Two information lines and two refresh lines are in the history, and the later of each wins:
    // the QX7K/P text here, and 180, which marks refresh3minAction, below.
    EXPECT_EQ(Label("infoLineLabel")->text(),
              QStringLiteral("QX7K/P, JO01AB, 2024-01-01 to 2024-02-01"));
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh3minAction"}));
    EXPECT_EQ(Blog().CursorRow(), 0);
    EXPECT_EQ(Blog().CursorColumn(), 3);
    // The history is only read.
    EXPECT_TRUE(ReadBytes(journal.HistoryFile()).startsWith("1;1;0;first blog;1000\r\n"));
}

// Gives each setting a value other than its default, so that a setting that was ignored would show
// up as the default.
TEST_F(MainWindowStart, SettingsDecideMarksFontAndLists) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    WriteSettings("Host=127.0.0.2\r\nPort=2121\r\nAutoConnect=1\r\nLogStyle=1\r\nCNCCheck=1\r\n"
                  "FontSize=10\r\nLocator=JO01AB\r\nStartDate=2024-01-01\r\nEndDate=2024-01-31\r\n"
                  "Mode=3\r\nBand=4\r\n");
    // Set before Start(), because start-up derives the title, the upload name and the information
    // line from the call.
    state.StationCall = QStringLiteral("AB1CD/P");
    MainWindow& w = Start();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vakto by QX7K \u00B7 AB1CD/P"));
    // The upload name is the call in lower case with the slash turned into an underscore: AB1CD/P
    // becomes ab1cd_p.
    EXPECT_EQ(state.UploadBase, QStringLiteral("ab1cd_p"));
    EXPECT_TRUE(Item("autoConnectAction")->isChecked());
    EXPECT_FALSE(Item("freeInputAction")->isChecked());
    EXPECT_TRUE(Item("logFieldsAction")->isChecked());
    EXPECT_TRUE(Item("cncCheckAction")->isChecked());
    EXPECT_TRUE(Item("fontSize10Action")->isChecked());
    EXPECT_FALSE(Item("fontSize8Action")->isChecked());
    EXPECT_EQ(Blog().ColumnWidth(0), 35);
    EXPECT_EQ(w.font().pointSize(), 10);
    EXPECT_EQ(Label("infoLineLabel")->text(),
              QStringLiteral("AB1CD/P, JO01AB, 2024-01-01 to 2024-01-31"));
    // Zero-based positions again: Mode 3 is the fourth mode, FSK441, and Band 4 is the fifth band,
    // 432 MHz.
    EXPECT_EQ(List("modeList")->currentText(), QStringLiteral("FSK441"));
    EXPECT_EQ(List("bandList")->currentText(), QStringLiteral("432 MHz"));
    // Auto connect takes effect only when a line is sent; the log-fields style only once the
    // log target is chosen.
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_EQ(Button("connectionButton")->text(), QStringLiteral("Disc&on"));
    // Start-up leaves the blog as input target, so the log fields stay hidden and the input line
    // keeps its width, although logFieldsAction is already checked.
    EXPECT_TRUE(Edit("utcStartEdit")->isHidden());
    EXPECT_EQ(Edit("inputEdit")->width(), 495);
}

TEST_F(MainWindowStart, FifteenSecondRefreshOnlyForTheTwoHomeCalls) {
    const struct {
        const char* call;
        bool visible;
    } cases[] = {{"QX7K", true}, {"QY4TT", true}, {"qx7k", false}, {"QX7K/P", false}, {"AB1CD", false}};
    // The call has to match exactly: lower case or an added "/P" leaves the item hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        state.StationCall = QString::fromLatin1(c.call);
        Start();
        EXPECT_EQ(Item("refresh15sAction")->isVisible(), c.visible);
        // Destroys this window before the next one is built, so that two windows are never alive
        // over the same settings and journal.
        window.reset();
    }
}

// Where each kind and code goes is RouteHistoryLine's table test; here the routes reach the
// columns, the information line and the refresh marks.
TEST_F(MainWindowStart, ShowRecordReachesTheColumnsTheInformationLineAndTheMarks) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    MainWindow& w = Start();
    const QString startText = Label("infoLineLabel")->text();
    w.ShowRecord(QStringLiteral("1;1;0;blog;1200"));
    w.ShowRecord(QStringLiteral("1;3;1;hi;1201"));
    // The two special cases: kind 0 with code 0 adds a "Hide" row to the blog although its text is
    // empty, and kind 4 adds nothing to either column.
    w.ShowRecord(QStringLiteral("1;0;0;;1202"));
    w.ShowRecord(QStringLiteral("1;4;1;x;1203"));
    EXPECT_EQ(Texts(Blog()), QStringList({"Hide", "blog"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1200", "*", "blog"}));
    EXPECT_EQ(Texts(Log()), QStringList({"hi ->Dovaze"}));
    EXPECT_EQ(Label("infoLineLabel")->text(), startText);
    EXPECT_EQ(RefreshMarks(), QStringList());

    w.ShowRecord(QStringLiteral("1;0;3;180;1204"));
    EXPECT_EQ(RefreshMarks(), QStringList({"refresh3minAction"}));
    // An empty period means no refresh and moves the mark to noRefreshAction. The mark set by 180
    // has to go, so the list still holds one name.
    w.ShowRecord(QStringLiteral("1;0;3;;1205"));
    EXPECT_EQ(RefreshMarks(), QStringList({"noRefreshAction"}));
    w.ShowRecord(QStringLiteral("1;0;2;X9Y, KP20, 2024-01-01 to 2024-01-02;1206"));
    EXPECT_EQ(Label("infoLineLabel")->text(),
              QStringLiteral("X9Y, KP20, 2024-01-01 to 2024-01-02"));
}

// When the delete-all record (kind 0, code 4) arrives, the blog holds b2 and b1 and the log s1 and
// l1. Each column is cut to its newest row, b2 and s1. The blog then gets the "Delete all on
// server" row, the log gets none, and b3 and l2 land on top as usual.
TEST_F(MainWindowStart, DeleteAllInTheMiddleOfAHistoryCutsBothColumnsBack) {
    WriteHistory("1;1;1;b1;0001\r\n"
                 "1;2;1;l1;0002\r\n"
                 "1;1;1;b2;0003\r\n"
                 "1;3;1;s1;0004\r\n"
                 "1;0;4;DelServ;0005\r\n"
                 "1;1;0;b3;0006\r\n"
                 "1;2;0;l2;0007\r\n");
    Start();
    EXPECT_EQ(Texts(Blog()), QStringList({"b3", "Delete all on server", "b2"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l2", "s1 ->Dovaze"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"0005", " ", "Delete all on server"}));
}

// The log has no record when the delete-all arrives, so there is no newest row to keep. Its blank
// row must not be kept as one either: l1 has to end up as the only row, with no empty row below
// it.
TEST_F(MainWindowStart, AColumnEmptyBeforeADeleteAllKeepsNothingFromBefore) {
    WriteHistory("1;1;1;b1;0001\r\n1;0;4;DelServ;0002\r\n1;2;1;l1;0003\r\n");
    Start();
    EXPECT_EQ(Texts(Blog()), QStringList({"Delete all on server", "b1"}));
    EXPECT_EQ(Texts(Log()), QStringList({"l1"}));
}

TEST_F(MainWindowStart, ARowWithoutTimeIsFilledByTheNextRecordOfItsColumn) {
    // "1;1;0;" has no time: while its row is the column's last row, the column counts as empty
    // and the next record fills that row; above other rows it stays a row of its own.
    WriteHistory("1;1;0;\r\n1;1;0;second;1001\r\n"
                 "1;2;0;first;1000\r\n1;2;0;\r\n1;2;0;third;1002\r\n");
    Start();
    EXPECT_EQ(Texts(Blog()), QStringList({"second"}));
    EXPECT_EQ(Texts(Log()), QStringList({"third", "", "first"}));
    // The mark comes from the code alone: code 0 gives "*" even where time and text are both
    // empty.
    EXPECT_EQ(Row(Log(), 1), QStringList({"", "*", ""}));
}

// Feeds start-up random bytes, stray line ends, a very long line and lines with too few fields,
// and then expects the valid records among them to be shown still.
TEST_F(MainWindowStart, BadHistoryBytesStartWithoutACrash) {
    QByteArray bytes;
    bytes += "1;1;0;before;0900\r\n";
    // A fixed seed makes the bytes the same in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 4096; ++i) bytes += char(random.bounded(256));
    // A lone CR follows 0901. It has to end that line, because the long record after it is
    // expected below as a row of its own with nothing but x in its text.
    bytes += "\r\n1;1;0;lone\rCR;0901\r";
    bytes += "1;1;0;" + QByteArray(1 << 20, 'x') + ";0902\r\n";
    bytes += "no separators at all\r\n;;;;;;\r\n1\r\n1;\r\n1;1\r\n1;1;\r\n\x01\x02\x03\r\n";
    // This line ends in LF alone. Its three high bytes are no valid UTF-8; read as Windows-1252
    // they are the characters expected below: E9 is é, B7 is a middle dot and 80 is the euro sign.
    bytes += "1;2;0;after \xe9\xb7\x80;0903\n";
    WriteHistory(bytes);
    MainWindow& w = Start();
    ShowActive();
    (void)w.grab();  // paints the rows in view, the 1 MB one included

    // Only a lower bound, for the line before the random bytes and the long one; the damaged input
    // may add rows of its own.
    EXPECT_GE(Blog().RowCount(), 2);
    // A line of a megabyte is shown without its middle: its start, more of its text than a
    // column can show, and its time.
    bool foundHuge = false;
    // The row is looked up by its time, since its position depends on how many rows the lines
    // after it add.
    for (int r = 0; r < Blog().RowCount(); ++r) {
        if (Blog().Cell(r, 0) != "0902") continue;
        foundHuge = true;
        EXPECT_EQ(Blog().Cell(r, 1), "*");
        // The lower bound is 65530 characters: 64 KiB less the six of the prefix "1;1;0;". The
        // upper bound of 128 KiB is far below the 1048576 characters in the file.
        EXPECT_GE(Blog().Cell(r, 2).size(), 64 * 1024 - 6);
        EXPECT_LT(Blog().Cell(r, 2).size(), 128 * 1024);
        // Counting x against the length shows that the shortened text holds nothing else: no
        // filler where the middle was cut out, and no part of the prefix or the time.
        EXPECT_EQ(Blog().Cell(r, 2).count(u'x'), Blog().Cell(r, 2).size());
    }
    EXPECT_TRUE(foundHuge);
    // The last line of the file is the newest log record and so row 0, whatever the random bytes
    // added before it.
    EXPECT_EQ(Row(Log(), 0), QStringList({"0903", "*", QStringLiteral("after \u00e9\u00b7\u20ac")}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MainWindowStart, AHistoryThatIsNoFileIsReportedAndTheWindowWorks) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    // A FIFO in the history's place would hold the start forever if it were opened like a file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal.HistoryFile()).constData(), 0600), 0);
    // Opening a FIFO to read waits until something opens it to write. Nothing does here, so if
    // start-up tried, this call would not return.
    Start();
    ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(journal.HistoryFile())) << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[0].text.contains("named pipe")) << prompts.shown[0].text.toStdString();
    // The one empty text is the blank row that a column without records has.
    EXPECT_EQ(Texts(Blog()), QStringList({""}));
    // A post cannot go to it either, and says so at once.
    Edit("inputEdit")->setText("hello");
    Button("sendButton")->click();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 2);
    // The text stays in the input line, so the operator does not lose it when the post fails.
    EXPECT_EQ(Edit("inputEdit")->text(), "hello");
#endif
}

TEST_F(MainWindowStart, FontSizesSetWidthsRowHeightsMarksAndTheWindowFont) {
    struct Case {
        int n;
        const char* item;
        int time, marker, text, rowHeight;
    };
    // The time column grows and the text column shrinks by the same amount, so the widths add up
    // to 257 at every size: 30+10+217, 35+10+212 and 40+10+207. A new size should keep that sum.
    const Case cases[] = {
        {8, "fontSize8Action", 30, 10, 217, 11}, {10, "fontSize10Action", 35, 10, 212, 13}, {12, "fontSize12Action", 40, 10, 207, 16}};
    MainWindow& w = Start();
    // The lists have a fixed font of their own (10 pt, or smaller where an item would not fit).
    const QFont listFont = List("bandList")->font();
    EXPECT_LE(listFont.pointSizeF(), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Item(c.item)->trigger();
        for (JournalColumn* column : {Column("blogColumn"), Column("logColumn")}) {
            EXPECT_EQ(column->ColumnWidth(0), c.time);
            EXPECT_EQ(column->ColumnWidth(1), c.marker);
            EXPECT_EQ(column->ColumnWidth(2), c.text);
            EXPECT_EQ(column->ColumnWidth(3), 0);
            EXPECT_EQ(column->DefaultRowHeight(), c.rowHeight);
        }
        // Checks that exactly the chosen item is marked, so the mark of the size before must have
        // been removed.
        for (QAction* a : {Item("fontSize8Action"), Item("fontSize10Action"), Item("fontSize12Action")})
            EXPECT_EQ(a->isChecked(), a == Item(c.item));
        EXPECT_EQ(state.FontSize, c.n);
        EXPECT_EQ(w.font().pointSize(), c.n);
        // Edits and columns follow the window font; labels and buttons keep theirs.
        EXPECT_EQ(Edit("inputEdit")->font().pointSize(), c.n);
        EXPECT_EQ(Edit("callsignEdit")->font().pointSize(), c.n);
        EXPECT_EQ(Column("logColumn")->font().pointSize(), c.n);
        EXPECT_EQ(Label("blogLabel")->font().pointSize(), 8);
        EXPECT_EQ(Button("sendButton")->font().pointSize(), 10);
        EXPECT_EQ(List("bandList")->font(), listFont);
        EXPECT_EQ(List("modeList")->font(), listFont);
        EXPECT_EQ(w.WindowHeight(), 511);  // the menu bar keeps its height
    }
}

// A size of 9 is taken from the settings and used for the window font, but no menu item and no set
// of column widths belongs to it. The columns then keep the 64 pixel widths and 24 pixel rows they
// were built with.
TEST_F(MainWindowStart, FontSizeNineChecksNothingAndKeepsTheBuiltWidths) {
    WriteSettings("FontSize=9\r\n");
    MainWindow& w = Start();
    EXPECT_EQ(state.FontSize, 9);
    EXPECT_EQ(w.font().pointSize(), 9);
    for (QAction* a : {Item("fontSize8Action"), Item("fontSize10Action"), Item("fontSize12Action")}) EXPECT_FALSE(a->isChecked());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Blog().ColumnWidth(c), 64);
    EXPECT_EQ(Blog().DefaultRowHeight(), 24);
    EXPECT_EQ(Log().DefaultRowHeight(), 24);
    // The fourth column, where the cursor rests, is narrowed to nothing whatever the font size.
    EXPECT_EQ(Blog().ColumnWidth(3), 0);

    // Choosing a size from the menu leads out of that state: mark, widths, row heights and stored
    // size follow together.
    Item("fontSize12Action")->trigger();
    EXPECT_TRUE(Item("fontSize12Action")->isChecked());
    EXPECT_EQ(Blog().ColumnWidth(2), 207);
    EXPECT_EQ(Log().DefaultRowHeight(), 16);
    EXPECT_EQ(state.FontSize, 12);
}

TEST_F(MainWindowStart, NewRecordsDropGrownRowHeightsInBothColumns) {
    MainWindow& w = Start();
    ShowActive();
    // 1000 characters, far more than fit on one line of the text column, so the row has to grow to
    // show them.
    const QString longText = QString(QStringLiteral("word ")).repeated(200);
    w.ShowRecord(QStringLiteral("1;1;0;") + longText + QStringLiteral(";1000"));
    w.ShowRecord(QStringLiteral("1;2;0;") + longText + QStringLiteral(";1001"));
    (void)w.grab();
    // Read after the grab above has painted the window. If the rows had not grown by then, the
    // checks after the next record would prove nothing.
    EXPECT_GT(Blog().RowHeight(0), Blog().DefaultRowHeight());
    EXPECT_GT(Log().RowHeight(0), Log().DefaultRowHeight());
    // This record goes to the log only, yet the blog's row must fall back to the default height
    // too. The long log row is now row 1, as the new record took row 0.
    w.ShowRecord(QStringLiteral("1;2;0;short;1002"));
    EXPECT_EQ(Blog().RowHeight(0), Blog().DefaultRowHeight());
    EXPECT_EQ(Log().RowHeight(1), Log().DefaultRowHeight());
    EXPECT_EQ(Log().DefaultRowHeight(), Blog().DefaultRowHeight());
}

TEST_F(MainWindowStart, StartUpRunsOnceOnTheFirstActivation) {
    WriteHistory("1;1;0;one;1000\r\n");
    MainWindow& w = Make();
    // The caption names the station once the window has started up.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vakto by QX7K"));
    EXPECT_TRUE(Blog().IsEmpty());
    ShowActive();
    // Start-up is not done when ShowActive() returns but comes through the event loop, so the test
    // waits for the title, for up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.windowTitle() == QStringLiteral("Vakto by QX7K \u00B7 AB1CD"); }, 5000))
        << w.windowTitle().toStdString();
    // Both checks are needed: a row count of 1 also fits an empty column, and IsEmpty() alone
    // would not notice a doubled record.
    EXPECT_EQ(Blog().RowCount(), 1);
    EXPECT_FALSE(Blog().IsEmpty());
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));

    // Later activations and calls do not load the history again.
    w.StartUp();
    w.hide();
    ShowActive();
    // A start-up the show or the activation queued would have run by now.
    ASSERT_TRUE(PostedEventsDelivered());
    EXPECT_EQ(Blog().RowCount(), 1);
}

TEST_F(MainWindowStart, MouseOnAColumnResetsItsCursorAndFocusesTheInputLine) {
    QByteArray history;
    // Sixty rows are more than the column can show, which gives it something to scroll.
    for (int i = 0; i < 60; ++i) history += "1;1;0;row " + QByteArray::number(i) + ";1000\r\n";
    WriteHistory(history);
    Start();
    ShowActive();
    Blog().SetCursor(59, 2);
    // Makes sure the column really is scrolled down; otherwise finding TopRow() at 0 after the
    // click would say nothing.
    ASSERT_GT(Blog().TopRow(), 0);
    // Moves the focus away from the input line first, so that only the click can bring it back.
    Button("nowButton")->setFocus();
    // Sent to the viewport, because that is the widget of a scroll area that receives the mouse.
    // At x = 100 the click is in the text column, past the 40 pixels of time and mark. The cursor
    // must still go to row 0, column 3, and not to the row clicked.
    QTest::mouseClick(Blog().viewport(), Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(Blog().CursorRow(), 0);
    EXPECT_EQ(Blog().CursorColumn(), 3);
    EXPECT_EQ(Blog().TopRow(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Edit("inputEdit"));
}

TEST_F(MainWindowStart, ExitWritesTheWindowAndListsBack) {
    MainWindow& w = Start();
    w.SetWindowHeight(400);
    w.SetModeIndex(3);
    // Position 20 is past the last band, 16. It is not clamped but clears the selection: the index
    // becomes -1 and the text empty.
    w.SetBandIndex(20);
    EXPECT_EQ(w.BandIndex(), -1);
    EXPECT_EQ(List("bandList")->currentText(), QString());
    state.MsgCount = 17;
    w.close();
    w.Shutdown();

    // The file is opened after Shutdown(), when the values have been written. The fallback 0
    // differs from each expected number, so a missing key cannot pass.
    ProfileFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("Height"), 0), 400);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("Mode"), 0), 3);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("Band"), 0), -1);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, QStringLiteral("MsgCount"), 0), 17);
    EXPECT_TRUE(prompts.shown.empty());

    // The next start has no band selected again.
    window.reset();
    MainWindow& again = Start();
    // The -1 must come back as no selection. Were it replaced by the default, the list would show
    // 144 MHz, position 2.
    EXPECT_EQ(again.BandIndex(), -1);
    EXPECT_EQ(again.WindowHeight(), 400);
    EXPECT_EQ(state.MsgCount, 17);
}

// setEditText() changes only the text of an editable combo box, not Qt's current index.
// ModeIndex() therefore has to go by the text: PSK31 is not in the list and gives -1, while a
// typed CW gives its position, 1.
TEST_F(MainWindowStart, TypedModeTextIsNoSelection) {
    MainWindow& w = Start();
    List("modeList")->setEditText(QStringLiteral("PSK31"));
    EXPECT_EQ(w.ModeIndex(), -1);
    List("modeList")->setEditText(QStringLiteral("CW"));
    EXPECT_EQ(w.ModeIndex(), 1);
}

TEST_F(MainWindowStart, SettingsThatCannotBeWrittenAreReportedAndTheStartGoesOn) {
    // The directory does not exist, so the settings file cannot be created in it.
    const QString unwritable = path(QStringLiteral("missing-dir/vakto.ini"));
    WriteHistory("1;1;0;kept;1000\r\n");
    state.StationCall = QStringLiteral("QX7K");
    // Built directly, because this window needs another settings path than SettingsPath().
    window = std::make_unique<MainWindow>(state, unwritable, journal);
    window->StartUp();
    // Exactly one message for the whole start. The checks that follow cover steps that must run
    // despite it: the upload name, the history, the refresh item for a home call and the column
    // widths.
    ASSERT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("Unable to write to")));
    // The remaining steps ran.
    EXPECT_EQ(state.UploadBase, QStringLiteral("qx7k"));
    EXPECT_EQ(Texts(Blog()), QStringList({"kept"}));
    EXPECT_TRUE(Item("refresh15sAction")->isVisible());
    EXPECT_EQ(Blog().ColumnWidth(3), 0);

    // At exit the failure is shown again and the exit goes on.
    window->Shutdown();
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 2);
}

// Before start-up the window shows only what it was built with. Saving that could overwrite the
// operator's Locator and MsgCount, so the file has to stay the same byte for byte.
TEST_F(MainWindowStart, AWindowClosedBeforeItStartedWritesNoSettings) {
    WriteSettings("Locator=JO01AB\r\nMsgCount=12\r\n");
    const QByteArray before = ReadBytes(SettingsPath());
    MainWindow& w = Make();
    w.close();
    w.Shutdown();
    EXPECT_EQ(ReadBytes(SettingsPath()), before);
}

// Leads the connection through its states, with each Finish() ending the operation then in
// progress. The panel is red when disconnected, amber during the log-in and green when connected.
TEST_F(MainWindowStart, TheConnectionButtonShowsALogInInProgressAndAClickGivesItUp) {
    FakeTransport* transport = nullptr;
    MakeWithFakeTransport(transport);
    window->StartUp();
    QPushButton* button = Button("connectionButton");
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));

    // Clicked: a third look while the log-in runs; the caption stays, nothing waits.
    button->click();
    // The first click makes the window ask for a transport, so the pointer is set from here on.
    // One open is recorded, and it stays unfinished until the test ends it.
    EXPECT_EQ(transport->operations, QStringList{"open secret"});
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 176, 0));
    EXPECT_EQ(button->text(), QStringLiteral("Disc&on"));
    // No override cursor means that no wait cursor is shown: the window stays usable while the
    // log-in runs.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A Send meanwhile is posted at once, and starts no second log-in.
    state.AutoConnect = AutoConnect::On;
    Edit("inputEdit")->setText("during the log-in");
    Button("sendButton")->click();
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "during the log-in"}));
    EXPECT_EQ(transport->Count("open"), 1);

    // Clicked again: given up, a failed log-in; no question asked.
    button->click();
    // Cancelling only asks the transport to stop. The operation ends with the Finish() below, and
    // the panel is checked to be red after that.
    EXPECT_TRUE(transport->cancelled);
    transport->Finish(Transport::Outcome::Failed);
    EXPECT_EQ(Background(ConnectionPanel()), QColor(255, 0, 0));
    // The operator gave the log-in up himself, so its failure is not reported as an error.
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "during the log-in"}));

    // A log-in that succeeds turns it green, and the line posted during it loses its "*".
    button->click();
    Edit("inputEdit")->setText("second");
    Button("sendButton")->click();
    // Ends the open, not the store. The panel turns green at once, while the store of the waiting
    // line is still in progress.
    transport->Finish(Transport::Outcome::Done);
    EXPECT_EQ(Background(ConnectionPanel()), QColor(0, 128, 0));
    EXPECT_EQ(button->text(), QStringLiteral("C&onn."));
    // The log-in's store carries what waited before it began; then the new line counts as live.
    EXPECT_EQ(transport->stored, QList<QByteArray>{"1;1;0;during the log-in\r\n"});
    transport->Finish(Transport::Outcome::Done);
    // Only the line posted during this log-in becomes live and loses its mark. The earlier one
    // went up as a delayed record and keeps the "*".
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "second"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1234", "*", "during the log-in"}));
    // Connected, the button asks before it disconnects.
    prompts.QueueAnswer(Answer::No);
    button->click();
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Are you sure you want to disconnect?"));
    EXPECT_TRUE(window->StationSession().Connected());
}

TEST_F(MainWindowStart, TheStarFollowsTheFilesWhenQueuedRecordsAreMarkedDelayed) {
    // Queued from an earlier run, posted live then (a crash before its store was confirmed):
    // the row shows no "*" until the log-in marks it delayed. The history's older lines are not
    // queued and keep their marks.
    WriteHistory("1;1;1;old, uploaded;1000\r\n1;2;1;queued log;1001\r\n1;0;2;info line;1002\r\n1;1;1;queued blog;1003\r\n");
    // The same records as the last three history lines, without their times. "old, uploaded" is
    // left out, so the log-in must not touch it.
    WriteBytes(journal.OutgoingQueue(), "1;2;1;queued log\r\n1;0;2;info line\r\n1;1;1;queued blog\r\n");
    FakeTransport* transport = nullptr;
    MakeWithFakeTransport(transport);
    window->StartUp();
    // Code 1 in the history gives a blank mark at start-up, even for a record that is still in the
    // queue.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1003", " ", "queued blog"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1000", " ", "old, uploaded"}));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1001", " ", "queued log"}));

    // The marking at log-in: the queued rows get the "*" at once, as the files now have it.
    Button("connectionButton")->click();
    // Ends the open. The queued records are marked before the store ends, so the files and the
    // rows can be compared at this point.
    transport->Finish(Transport::Outcome::Done);
    // Only the third field of the queued log and blog lines changes, from 1 to 0. The information
    // line keeps its 2, since there the field tells the kind of record and not whether it was
    // delayed.
    EXPECT_EQ(FileLines(journal.HistoryFile()),
              QStringList({"1;1;1;old, uploaded;1000", "1;2;0;queued log;1001", "1;0;2;info line;1002",
                           "1;1;0;queued blog;1003"}));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1003", "*", "queued blog"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1000", " ", "old, uploaded"}));
    EXPECT_EQ(Row(Log(), 0), QStringList({"1001", "*", "queued log"}));
    // The store goes up; the queue is empty.
    ASSERT_EQ(transport->Count("store"), 1);
    transport->Finish(Transport::Outcome::Done);
    // The queue file is removed once the store has succeeded, rather than left behind empty.
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    ASSERT_EQ(window->StationSession().Link(), LinkState::Connected);

    // A line posted live, then its store fails, and the one reconnect's store fails too: the
    // files mark it delayed, and so does its row, at once.
    Edit("inputEdit")->setText(QStringLiteral("live, then delayed"));
    Button("sendButton")->click();
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", " ", "live, then delayed"}));
    // Counts run on from the start of the test: the first store belonged to the log-in and this
    // second one to the live line. The second open below is counted in the same way.
    ASSERT_EQ(transport->Count("store"), 2);
    transport->Finish(Transport::Outcome::Failed);  // the store
    // The mark appears as soon as the store fails, before the reconnect has ended.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "live, then delayed"}));
    ASSERT_EQ(transport->Count("open"), 2);
    transport->Finish(Transport::Outcome::Done);    // the reconnect
    transport->Finish(Transport::Outcome::Failed);  // its store
    // The second failure ends the attempts. The session is disconnected and the line waits in the
    // queue with code 0 for the next log-in.
    EXPECT_EQ(window->StationSession().Link(), LinkState::Disconnected);
    EXPECT_EQ(FileLines(journal.OutgoingQueue()), QStringList({"1;1;0;live, then delayed"}));
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "live, then delayed"}));
    // The rows of records that went up earlier keep what they show.
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1003", "*", "queued blog"}));
    EXPECT_EQ(Row(Blog(), 2), QStringList({"1000", " ", "old, uploaded"}));

    // The next start shows the same.
    window.reset();
    // Destroying the window took the transport with it, so the pointer is cleared. Make() builds
    // the next window without the fake.
    transport = nullptr;
    Make();
    window->StartUp();
    // The new window has only the files to go by, so equal marks show that the history was
    // rewritten along with the rows.
    EXPECT_EQ(Row(Blog(), 0), QStringList({"1234", "*", "live, then delayed"}));
    EXPECT_EQ(Row(Blog(), 1), QStringList({"1003", "*", "queued blog"}));
}
