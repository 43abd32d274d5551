#include "app/MainWindow.h"

#include "BuildConfig.h"
#include "adif/Bands.h"
#include "app/Colours.h"
#include "app/InfoDialog.h"
#include "app/JournalColumn.h"
#include "app/NetworkContacts.h"
#include "app/SpecialMessageDialog.h"
#include "app/TextFit.h"
#include "app/WindowLayout.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "adif/AdifLog.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "settings/IdentityKeys.h"
#include "settings/StationInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

namespace vakto {

namespace {

const QString FixedFontFamily = QStringLiteral("MS Sans Serif");

// A fixed font: it keeps its family and size when the window font changes.
QFont FixedFont(int points, bool bold = false) {
    QFont font(FixedFontFamily, points);
    if (bold) font.setBold(true);
    return font;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The room the edit part of an editable list leaves for its text: the style's edit field less
// the line edit's own margins (2 pixels a side) and the cursor's pixel after the last character.
// A wider text scrolls its first characters out of sight ("44 MHz" for "144 MHz").
int ListTextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.frame = combo->hasFrame();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const QMargins margins = combo->lineEdit()->textMargins();
    constexpr int LineEditMargin = 2;
    return field.width() - margins.left() - margins.right() - 2 * LineEditMargin - 1;
}

// The Mode and Band lists keep their designed widths; their common font is the designed one or,
// where that is too wide for an item, the largest smaller size at which every item of both lists
// is shown whole in the edit part. The drop-down shows every item without a scroll bar.
void FitListFonts(std::initializer_list<QComboBox*> lists, const QFont& designed) {
    QFont font = designed;
    for (QComboBox* list : lists) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        font = FontThatFits(font, items, ListTextRoom(list));
    }
    for (QComboBox* list : lists) {
        list->setFont(font);
        list->view()->setFont(font);
        list->setMaxVisibleItems(list->count());
    }
}

}  // namespace

TForm_Main::TForm_Main(StationState& state, const QString& settingsPath, const Journal& journal,
                       FtpTimeouts timeouts, QWidget* parent, Station::TransportFactory makeTransport)
    : QMainWindow(parent), state_(state), station_(state, settingsPath, journal, timeouts, std::move(makeTransport)) {
    setObjectName(QStringLiteral("Form_Main"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vakto by QX7K"));
    setFont(QFont(FixedFontFamily, 8));

    BuildMenus();
    BuildControls();
    ConnectHandlers();

    // What the station reports, shown. A row's route is shown as it comes: a long history at
    // start goes through here once for every record.
    connect(&station_, &Station::RecordShown, this, &TForm_Main::ShowRoute);
    connect(&station_, &Station::RecordsLive, this, &TForm_Main::ShowRecordsLive);
    connect(&station_, &Station::OutgoingChanged, this, [this] { UpdateOutgoingStatus(); });
    connect(&station_, &Station::LinkChanged, this, &TForm_Main::ShowConnectionState);
    connect(&station_, &Station::Failure, this, &TForm_Main::ShowFailure);
    connect(&station_, &Station::HistoryDeleted, this, &TForm_Main::CutBackColumns);
    connect(&station_, &Station::NetworkContactsChanged, this, &TForm_Main::ShowNetworkContactsState);
    connect(&station_, &Station::LogInRefused, this, [this] {
        if (logInRefused_) Handle([this] { logInRefused_(); });
    });

    infoDialog_ = new TForm_Info(state_, this);
    specialDialog_ = new TForm_SpecialDovazeMessage(this);

    // The width never changes; the outer height never goes below its minimum.
    setFixedWidth(WindowClientWidth);
    setMinimumHeight(MinimumOuterHeight - FrameAllowance + MenuBarHeight());
    resize(WindowClientWidth, 452 + MenuBarHeight());
    FormResize();
}

TForm_Main::~TForm_Main() = default;

// ---------------------------------------------------------------------------------------------
// Construction

void TForm_Main::BuildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar keeps the system's menu font; the window font's size follows the font-size
    // menu, which must not change the menu bar's height (and with it the client area).
    QFont menuFont = QApplication::font(MainMenu1);
    menuFont.setFamilies(menuFont.families().isEmpty() ? QStringList{menuFont.family()}
                                                       : menuFont.families());
    if (menuFont.pointSizeF() > 0)
        menuFont.setPointSizeF(menuFont.pointSizeF());
    else
        menuFont.setPixelSize(menuFont.pixelSize());
    MainMenu1->setFont(menuFont);

    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = MainMenu1->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        return m;
    };
    auto item = [this](QMenu* m, const char* name, const QString& caption, const QString& hint,
                       bool checkable = false) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setParent(this);
        if (!hint.isEmpty()) a->setToolTip(hint);
        a->setCheckable(checkable);
        return a;
    };
    auto separator = [this](QMenu* m, const char* name) {
        QAction* a = m->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        a->setParent(this);
        return a;
    };

    MainMenu = menu("MainMenu", QStringLiteral("&File"));
    Deletebuffer1 = item(MainMenu, "Deletebuffer1", QStringLiteral("Delete &outgoing"),
                         QStringLiteral("Delete outgoing messages"));
    Deletesent1 = item(MainMenu, "Deletesent1", QStringLiteral("Delete &history"),
                       QStringLiteral("Delete blog and log history"));
    DeleteADIFlog1 = item(MainMenu, "DeleteADIFlog1", QStringLiteral("Delete &ADIF log"), {});
    N4 = separator(MainMenu, "N4");
    DeleteOnServer1 = item(MainMenu, "DeleteOnServer1", QStringLiteral("Delete &all"),
                           QStringLiteral("Delete on server history and outgoing files"));

    Refresh1 = menu("Refresh1", QStringLiteral("&Internet"));
    SpecialDovazemessage1 = item(Refresh1, "SpecialDovazemessage1",
                                 QStringLiteral("&Special Dovaze message"), {});
    N9 = separator(Refresh1, "N9");
    Setinformation1 = item(Refresh1, "Setinformation1", QStringLiteral("Set &information"),
                           QStringLiteral("Set DX-pedition information"));
    N3 = separator(Refresh1, "N3");
    Refresh15s1 = item(Refresh1, "Refresh15s1", QStringLiteral("&Refresh 15 s"),
                       QStringLiteral("Set web page refresh rate to 15 s"), true);
    Refresh15s1->setVisible(false);
    Refresh3min1 = item(Refresh1, "Refresh3min1", QStringLiteral("Refresh &3 min"),
                        QStringLiteral("Set web page refresh rate to 5 min"), true);
    Norefresh1 = item(Refresh1, "Norefresh1", QStringLiteral("&No refresh"),
                      QStringLiteral("Disable web page refresh"), true);

    Setup1 = menu("Setup1", QStringLiteral("Set&up"));
    Autoconnect1 = item(Setup1, "Autoconnect1", QStringLiteral("&Auto connect"), {}, true);
    N6 = separator(Setup1, "N6");
    Fontsize1 = Setup1->addMenu(QStringLiteral("&Font size"));
    Fontsize1->setObjectName(QStringLiteral("Fontsize1"));
    Fontsize1->menuAction()->setObjectName(QStringLiteral("Fontsize1"));
    N81 = item(Fontsize1, "N81", QStringLiteral("8"), {}, true);
    N101 = item(Fontsize1, "N101", QStringLiteral("10"), {}, true);
    N121 = item(Fontsize1, "N121", QStringLiteral("12"), {}, true);
    N7 = separator(Setup1, "N7");
    Logstyle1 = Setup1->addMenu(QStringLiteral("&Log style"));
    Logstyle1->setObjectName(QStringLiteral("Logstyle1"));
    Logstyle1->menuAction()->setObjectName(QStringLiteral("Logstyle1"));
    Freeinput1 = item(Logstyle1, "Freeinput1", QStringLiteral("&Free input"), {}, true);
    Freeinput1->setChecked(true);
    Logfields1 = item(Logstyle1, "Logfields1", QStringLiteral("&Log fields"), {}, true);
    N8 = separator(Setup1, "N8");
    Setup_CNCCheck = item(Setup1, "Setup_CNCCheck", QStringLiteral("&C/NC check"), {}, true);
    N10 = separator(Setup1, "N10");
    Networkcontacts1 = item(Setup1, "Networkcontacts1", NetworkContactsCaption, NetworkContactsHint, true);

    Help1 = menu("Help1", QStringLiteral("&Help"));
    Viewvaktopage1 = item(Help1, "Viewvaktopage1", QStringLiteral("&View vaktos page"),
                          QStringLiteral("Open browser at Dovaze page"));
    N2 = separator(Help1, "N2");
    Vaktohelp1 = item(Help1, "Vaktohelp1", QStringLiteral("&Vakto help"),
                      QStringLiteral("Open browser help for Vakto client program help"));
    Firewallhelp1 = item(
        Help1, "Firewallhelp1", QStringLiteral("&Firewall help"),
        QStringLiteral("Open browser help for Vakto client program help, firewall bookmark"));
    DNShelp1 = item(Help1, "DNShelp1", QStringLiteral("&DNS help"),
                    QStringLiteral("Open browser help for Vakto client program help, DNS bookmark"));
    GPRShelp1 =
        item(Help1, "GPRShelp1", QStringLiteral("&GPRS help"),
             QStringLiteral("Open browser help for Vakto client program help, GPRS bookmark"));
    N1 = separator(Help1, "N1");
    VUSHFDXpeditions1 = item(Help1, "VUSHFDXpeditions1", QStringLiteral("VUSHF &DX-peditions"),
                             QStringLiteral("Open browser to see VUSHF DX-peditions"));

    QX7K1 = MainMenu1->addAction(QStringLiteral("Q&X7K"));
    QX7K1->setObjectName(QStringLiteral("QX7K1"));
    QX7K1->setToolTip(QStringLiteral("Go to QX7K's home page"));
    // A menu bar shows no tooltips of its own; the window shows the hint of a command placed
    // directly on it.
    MainMenu1->installEventFilter(this);
}

void TForm_Main::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    auto label = [client](const char* name, const QString& caption, const QFont& font,
                          const QRect& rect) {
        auto* l = new QLabel(caption, client);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
        l->setGeometry(rect);
        return l;
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption,
                     const QString& hint, const QRect& rect) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(FixedFont(10));
        b->setToolTip(hint);
        b->setGeometry(rect);
        // Enter on a focused button presses that button, as on the platform's dialogs.
        b->setAutoDefault(true);
        return b;
    };
    auto radio = [client](const char* name, const QString& caption, const QString& hint,
                          const QRect& rect) {
        auto* r = new QRadioButton(caption, client);
        r->setObjectName(QString::fromLatin1(name));
        r->setFont(FixedFont(10));
        r->setToolTip(hint);
        r->setGeometry(rect);
        return r;
    };
    auto edit = [client](const char* name, const QString& hint, const QRect& rect,
                         int maxLength, bool hidden) {
        auto* e = new QLineEdit(client);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(hint);
        e->setGeometry(rect);
        if (maxLength > 0) e->setMaxLength(maxLength);
        if (hidden) e->setVisible(false);
        return e;
    };
    auto combo = [client](const char* name, const QString& hint, const QStringList& items,
                          int selected, const QRect& rect) {
        auto* c = new QComboBox(client);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(FixedFont(10));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->setCurrentIndex(selected);
        c->setToolTip(hint);
        c->setGeometry(rect);
        c->setVisible(false);
        return c;
    };

    Label_Blog = label("Label_Blog", QStringLiteral("Blog"), FixedFont(8), QRect(8, 6, 21, 13));
    Label_Log = label("Label_Log", QStringLiteral("Log"), FixedFont(8), QRect(304, 6, 18, 13));
    // The headings size themselves to their text (and to its bold weight later), so that no
    // font draws them cut.
    Label_Blog->adjustSize();
    Label_Log->adjustSize();
    Label_Infoline = label("Label_Infoline", QStringLiteral("Infoline"), FixedFont(8),
                           QRect(0, 8, 0, 13));
    Label_Infoline->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetInfoline(QStringLiteral("Infoline"));

    StringGrid_Blog = new JournalColumn(BlogBandColour, client);
    StringGrid_Blog->setObjectName(QStringLiteral("StringGrid_Blog"));
    StringGrid_Blog->setGeometry(8, 24, 281, 377);
    StringGrid_Log = new JournalColumn(LogBandColour, client);
    StringGrid_Log->setObjectName(QStringLiteral("StringGrid_Log"));
    StringGrid_Log->setGeometry(304, 24, 281, 377);

    RadioButton_Blog = radio("RadioButton_Blog", QStringLiteral("&Blog"),
                             QStringLiteral("Input goes to the blog"), QRect(9, 410, 56, 21));
    RadioButton_Blog->setChecked(true);
    RadioButton_Log = radio("RadioButton_Log", QStringLiteral("&Log"),
                            QStringLiteral("Input goes to the log"), QRect(64, 410, 48, 21));
    Button_Clear = button(client, "Button_Clear", QStringLiteral("&Clear"),
                          QStringLiteral("Clear input line"), QRect(112, 406, 57, 25));
    Button_Now = button(client, "Button_Now", QStringLiteral("&Now"),
                        QStringLiteral("Insert now time in the input (UTC)"),
                        QRect(176, 406, 57, 25));

    Panel_OutgoingStatus = label("Panel_OutgoingStatus", QStringLiteral("Outgoing OK"),
                                 FixedFont(8, true), QRect(240, 408, 113, 20));
    Panel_OutgoingStatus->setAlignment(Qt::AlignCenter);
    {
        QPalette palette = Panel_OutgoingStatus->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        Panel_OutgoingStatus->setPalette(palette);
    }
    SetBackground(Panel_OutgoingStatus, StatusGreen);

    ComboBox_Mode = combo("ComboBox_Mode", QStringLiteral("TX and RX modes combined"),
                          {QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM"),
                           QStringLiteral("FSK441"), QStringLiteral("JT6M"),
                           QStringLiteral("JT65")},
                          0, QRect(360, 408, 73, 24));
    ComboBox_Band = combo("ComboBox_Band", QStringLiteral("Band"),
                          BandListItems(), 2, QRect(444, 408, 75, 24));
    FitListFonts({ComboBox_Mode, ComboBox_Band}, FixedFont(10));

    Panel_Connection = new QWidget(client);
    Panel_Connection->setObjectName(QStringLiteral("Panel_Connection"));
    // 63 wide: the client area ends at 587, so a 64th column would lie outside it.
    Panel_Connection->setGeometry(524, 402, 63, 32);
    SetBackground(Panel_Connection, StatusRed);
    Button_Connection = button(Panel_Connection, "Button_Connection", QStringLiteral("Disc&on"),
                               QStringLiteral("Toggle connection status"), QRect(4, 4, 57, 25));

    // The prompt sign fills the room before the input line, in the designed size or the
    // largest that fits there.
    constexpr int PromptWidth = 16;
    Label_Prompt = label("Label_Prompt", QStringLiteral(">"),
                         FontThatFits(FixedFont(16), {QStringLiteral(">")}, PromptWidth),
                         QRect(8, 430, PromptWidth, 25));

    Edit_Input = edit("Edit_Input", QStringLiteral("Vakto information"), QRect(24, 433, 495, 21),
                      255, false);
    SetInputColour(Olive);
    Label_Prompt->setBuddy(Edit_Input);
    Edit_UTCStart = edit("Edit_UTCStart", QStringLiteral("UTC Start"), QRect(72, 433, 45, 21), 4,
                         true);
    Edit_UTCStop = edit("Edit_UTCStop", QStringLiteral("UTC Stop"), QRect(120, 433, 45, 21), 4,
                        true);
    Edit_Callsign = edit("Edit_Callsign", QStringLiteral("Callsign"), QRect(168, 433, 125, 21),
                         0, true);
    Edit_SentReport = edit("Edit_SentReport", QStringLiteral("Sent report"),
                           QRect(296, 433, 35, 21), 3, true);
    Edit_ReceivedReport = edit("Edit_ReceivedReport", QStringLiteral("Received report"),
                               QRect(336, 433, 35, 21), 3, true);
    Edit_Locator = edit("Edit_Locator", QStringLiteral("Locator (max 6 chars)"),
                        QRect(376, 433, 75, 21), 6, true);
    Edit_QSOInfo = edit("Edit_QSOInfo", QStringLiteral("Additional QSO info"),
                        QRect(456, 433, 65, 21), 0, true);

    Button_Send = button(client, "Button_Send", QStringLiteral("&Send"),
                         QStringLiteral("Send input to outgoing buffer"), QRect(527, 433, 59, 21));
    Button_Send->setDefault(true);

    QWidget* order[] = {Edit_Input,     Edit_UTCStart,   Edit_UTCStop,        Edit_Callsign,
                        Edit_SentReport, Edit_ReceivedReport, Edit_Locator,   Edit_QSOInfo,
                        ComboBox_Mode,  ComboBox_Band,   RadioButton_Log,     RadioButton_Blog,
                        Button_Send,    Button_Clear,    Button_Now,          Button_Connection};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    Edit_Input->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Start-up and the journal view

void TForm_Main::StartUp() {
    if (startedUp_) return;
    startedUp_ = true;
    Handled(&TForm_Main::StartUpSteps)();
}

void TForm_Main::StartUpSteps() {
    SetInputColour(BlogBandColour);
    setWindowTitle(QStringLiteral("Vakto by QX7K \u00B7 ") + state_.StationCall);

    // A settings file that cannot be created is reported; the start goes on with the values the
    // state holds, so that the window is usable all the same.
    Handled(&TForm_Main::ReadSettingsFile)();
    const QString blocked = station_.ConnectionBlockedText();
    if (!blocked.isEmpty()) ShowFailure(blocked);

    ApplyFontSize(state_.FontSize);

    station_.StartUp();
    SetInfoline(station_.StartupInformationLine());
    UpdateOutgoingStatus();

    // A history that cannot be read is reported; the remaining steps still run.
    Handled(&TForm_Main::LoadHistory)();

    if (state_.AutoConnect == AutoConnect::On) Autoconnect1->setChecked(true);
    if (state_.LogStyle == LogStyle::Fields) {
        Freeinput1->setChecked(false);
        Logfields1->setChecked(true);
    }
    Setup_CNCCheck->setChecked(state_.CNCCheck);
    Networkcontacts1->setChecked(state_.NetworkContacts);
    ShowNetworkContactsState();
    if (FifteenSecondRefreshAllowed(state_.StationCall)) Refresh15s1->setVisible(true);
    StringGrid_Blog->SetColumnWidth(3, 0);
    StringGrid_Log->SetColumnWidth(3, 0);
    ResetGridCursor();
}

void TForm_Main::ReadSettingsFile() {
    WindowPlacement placement = CurrentPlacement();
    station_.LoadSettings(placement);
    ApplyPlacement(placement);
}

void TForm_Main::WriteSettingsFile() { station_.SaveSettings(CurrentPlacement()); }

WindowPlacement TForm_Main::CurrentPlacement() const {
    WindowPlacement placement;
    placement.left = WindowLeft();
    placement.top = WindowTop();
    placement.height = WindowHeight();
    placement.modeIndex = ModeIndex();
    placement.bandIndex = BandIndex();
    return placement;
}

void TForm_Main::ApplyPlacement(const WindowPlacement& placement) {
    // Each a move or resize of its own, in this order; the height runs the layout.
    SetWindowLeft(placement.left);
    SetWindowTop(placement.top);
    SetWindowHeight(placement.height);
    SetModeIndex(placement.modeIndex);
    SetBandIndex(placement.bandIndex);
}

void TForm_Main::ShowFailure(const QString& message) { CurrentPrompts().ShowError(this, message); }

void TForm_Main::LoadHistory() {
    // A long history holds the information line many times over: it is fitted and shown once,
    // with the last one, after the whole history was read.
    loadingHistory_ = true;
    try {
        station_.LoadHistory();
    } catch (...) {
        loadingHistory_ = false;
        SetInfoline(infolineText_);
        throw;
    }
    loadingHistory_ = false;
    SetInfoline(infolineText_);
}

void TForm_Main::ShowRecord(const QString& historyLine) { ShowRoute(RouteHistoryLine(historyLine), -1); }

void TForm_Main::ShowRoute(const HistoryRoute& route, qint64 record) {
    switch (route.target) {
    case HistoryRoute::Target::Nothing: break;
    case HistoryRoute::Target::BlogRow:
    case HistoryRoute::Target::LogRow: {
        if (route.cutBack) CutBackColumns();
        const Column column = route.target == HistoryRoute::Target::BlogRow ? Column::Blog : Column::Log;
        const std::size_t row = InsertJournalRow(column, route.time, route.marker, route.text);
        if (record >= 0) provisionalRows_.insert(record, {column, row});
        break;
    }
    case HistoryRoute::Target::InfoLine: SetInfoline(route.text); break;
    case HistoryRoute::Target::RefreshMarks: SetRefreshMarks(route.refresh); break;
    }
}

void TForm_Main::ShowRecordsLive(const QList<qint64>& records) {
    for (qint64 record : records) {
        const auto it = provisionalRows_.constFind(record);
        if (it == provisionalRows_.constEnd()) continue;
        ColumnOf(it->first).SetMarker(it->second, QStringLiteral(" "));
        provisionalRows_.erase(it);
    }
}

void TForm_Main::CutBackColumns() {
    // Each column keeps its newest row until the next start; rows gone take their handles along.
    StringGrid_Blog->CutBackToTopRow();
    StringGrid_Log->CutBackToTopRow();
    provisionalRows_.clear();
}

std::size_t TForm_Main::InsertJournalRow(Column column, const QString& time, const QString& marker,
                                         const QString& text) {
    ColumnOf(column).InsertJournalRow(time, marker, text);
    const std::size_t handle = ColumnOf(column).TopRowHandle();
    // Every new record drops the grown row heights of both columns; they are measured again
    // on the next paint.
    StringGrid_Blog->SetDefaultRowHeight(StringGrid_Blog->DefaultRowHeight());
    StringGrid_Log->SetDefaultRowHeight(StringGrid_Blog->DefaultRowHeight());
    return handle;
}

void TForm_Main::UpdateOutgoingStatus() {
    if (station_.OutgoingPending()) {
        Panel_OutgoingStatus->setText(QStringLiteral("Outgoing pending"));
        SetBackground(Panel_OutgoingStatus, StatusRed);
    } else {
        Panel_OutgoingStatus->setText(QStringLiteral("Outgoing OK"));
        SetBackground(Panel_OutgoingStatus, StatusGreen);
    }
}

void TForm_Main::ApplyFontSize(int n) {
    N81->setChecked(false);
    N101->setChecked(false);
    N121->setChecked(false);
    struct Size {
        int points;
        QAction* item;
        int time, marker, text, rowHeight;
    };
    const Size sizes[] = {{8, N81, 30, 10, 217, 11},
                          {10, N101, 35, 10, 212, 13},
                          {12, N121, 40, 10, 207, 16}};
    for (const Size& size : sizes) {
        if (size.points != n) continue;
        size.item->setChecked(true);
        for (JournalColumn* column : {StringGrid_Blog, StringGrid_Log}) {
            column->SetColumnWidth(0, size.time);
            column->SetColumnWidth(1, size.marker);
            column->SetColumnWidth(2, size.text);
        }
        StringGrid_Blog->SetDefaultRowHeight(size.rowHeight);
    }
    StringGrid_Log->SetDefaultRowHeight(StringGrid_Blog->DefaultRowHeight());
    state_.FontSize = n;
    // A size of 0 (a settings file that could not be read) leaves the font as it is.
    if (n > 0) {
        QFont windowFont = font();
        windowFont.setPointSize(n);
        setFont(windowFont);
    }
}

void TForm_Main::ResetGridCursor() {
    StringGrid_Blog->ResetCursor();
    StringGrid_Log->ResetCursor();
}

JournalColumn& TForm_Main::ColumnOf(Column column) {
    return column == Column::Blog ? *StringGrid_Blog : *StringGrid_Log;
}

void TForm_Main::SetInfoline(const QString& text) {
    infolineText_ = text;
    if (loadingHistory_) return;
    // The line ends at the log column's right edge and keeps clear of the "Log" heading: a long
    // text gets a slightly smaller font, and one too long even then is cut with an ellipsis and
    // shown whole in its tooltip.
    constexpr int RightEdge = 586;
    constexpr int Gap = 8;
    const int room = RightEdge - (Label_Log->geometry().right() + 1 + Gap);
    SetFittedText(Label_Infoline, FixedFont(8), text, room);
    Label_Infoline->move(RightEdge - Label_Infoline->width(), 8);
}

void TForm_Main::SetRefreshMarks(const RefreshMarks& marks) {
    // Each mark is set once to its final state, so a history full of refresh records does not
    // clear and tick the same item over and over.
    Refresh15s1->setChecked(marks.every15s);
    Refresh3min1->setChecked(marks.every3min);
    Norefresh1->setChecked(marks.none);
}

void TForm_Main::SetLogInRefusedHandler(std::function<void()> handler) { logInRefused_ = std::move(handler); }

void TForm_Main::DataModuleDestroy() {
    // A window closed before it started up never read the settings; writing its empty values
    // would wipe the station's information and counter.
    if (startedUp_) Handled(&TForm_Main::WriteSettingsFile)();
    station_.Shutdown();
}

// ---------------------------------------------------------------------------------------------
// Layout

int TForm_Main::MenuBarHeight() const {
    if (MainMenu1 == nullptr || MainMenu1->isNativeMenuBar()) return 0;
    int height = MainMenu1->heightForWidth(WindowClientWidth);
    if (height < 0) height = MainMenu1->sizeHint().height();
    return qMax(height, MainMenu1->minimumSizeHint().height());
}

int TForm_Main::ClientHeight() const { return height() - MenuBarHeight(); }

void TForm_Main::FormResize() {
    if (Edit_Input == nullptr) return;  // still being built
    const BottomStrip strip = LayoutForHeight(WindowHeight(), VisualStylesAllowance());
    StringGrid_Blog->resize(StringGrid_Blog->width(), strip.gridHeight);
    StringGrid_Log->resize(StringGrid_Log->width(), strip.gridHeight);
    auto top = [](QWidget* widget, int y) { widget->move(widget->x(), y); };
    top(RadioButton_Blog, strip.radioTop);
    top(RadioButton_Log, strip.radioTop);
    top(Button_Clear, strip.clearNowTop);
    top(Button_Now, strip.clearNowTop);
    top(Panel_OutgoingStatus, strip.statusTop);
    top(ComboBox_Mode, strip.statusTop);
    top(ComboBox_Band, strip.statusTop);
    top(Panel_Connection, strip.connectionTop);
    top(Label_Prompt, strip.promptTop);
    for (QWidget* widget : {static_cast<QWidget*>(Edit_Input), static_cast<QWidget*>(Edit_UTCStart),
                            static_cast<QWidget*>(Edit_UTCStop), static_cast<QWidget*>(Edit_Callsign),
                            static_cast<QWidget*>(Edit_SentReport),
                            static_cast<QWidget*>(Edit_ReceivedReport),
                            static_cast<QWidget*>(Edit_Locator), static_cast<QWidget*>(Edit_QSOInfo),
                            static_cast<QWidget*>(Button_Send)})
        top(widget, strip.inputTop);
}

void TForm_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Handled(&TForm_Main::FormResize)();
}

// ---------------------------------------------------------------------------------------------
// Settings window

int TForm_Main::WindowLeft() const { return pos().x(); }
int TForm_Main::WindowTop() const { return pos().y(); }
int TForm_Main::WindowHeight() const { return ClientHeight() + FrameAllowance; }

void TForm_Main::SetWindowLeft(int left) { move(left, pos().y()); }
void TForm_Main::SetWindowTop(int top) { move(pos().x(), top); }

void TForm_Main::SetWindowHeight(int height) {
    // The minimum height holds for every size change, so a stored 100 comes out as 300.
    const int outer = qMax(height, MinimumOuterHeight);
    resize(width(), outer - FrameAllowance + MenuBarHeight());
    // A hidden window gets its resize event only when shown; place the controls now.
    FormResize();
}

namespace {

// The selected item's index, or -1 when the shown text is not one of the items (typed text).
int SelectedIndex(const QComboBox* combo) {
    const int index = combo->currentIndex();
    if (index >= 0 && combo->itemText(index) == combo->currentText()) return index;
    return combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void SelectIndex(QComboBox* combo, int index) {
    if (index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
        combo->setEditText(combo->itemText(index));
    } else {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
}

}  // namespace

int TForm_Main::ModeIndex() const { return SelectedIndex(ComboBox_Mode); }
void TForm_Main::SetModeIndex(int index) { SelectIndex(ComboBox_Mode, index); }
int TForm_Main::BandIndex() const { return SelectedIndex(ComboBox_Band); }
void TForm_Main::SetBandIndex(int index) { SelectIndex(ComboBox_Band, index); }

// ---------------------------------------------------------------------------------------------
// Connection indicator

void TForm_Main::ShowConnectionState(LinkState state) {
    // A log-in in progress keeps the caption and shows an amber frame; a click then gives it up.
    Button_Connection->setText(state == LinkState::Connected ? QStringLiteral("C&onn.") : QStringLiteral("Disc&on"));
    SetBackground(Panel_Connection, state == LinkState::Connected ? StatusGreen
                                    : state == LinkState::LoggingIn ? StatusAmber
                                                                      : StatusRed);
}

// ---------------------------------------------------------------------------------------------
// Window events

bool TForm_Main::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !startedUp_) {
        const bool handled = QMainWindow::event(event);
        StartUp();
        return handled;
    }
    return QMainWindow::event(event);
}

void TForm_Main::showEvent(QShowEvent* event) {
    // The style may give the menu bar its final height only now; the limit follows it.
    setMinimumHeight(MinimumOuterHeight - FrameAllowance + MenuBarHeight());
    QMainWindow::showEvent(event);
    // The first activation starts the window up. A window manager that does not activate a new
    // window would leave it unstarted, so the first show starts it up as well, once.
    if (!startedUp_ && !startUpQueued_) {
        startUpQueued_ = true;
        QTimer::singleShot(0, this, [this] { StartUp(); });
    }
}

}  // namespace vakto
