#include "app/MainWindow.h"
#include "app/ProgramIcon.h"

#include "BuildConfig.h"
#include "adif/Bands.h"
#include "app/AccessKeys.h"
#include "app/Colours.h"
#include "app/HintColours.h"
#include "app/InfoDialog.h"
#include "app/JournalColumn.h"
#include "app/NetworkContacts.h"
#include "app/ScreenPlacement.h"
#include "app/SpecialMessageDialog.h"
#include "app/TextFit.h"
#include "app/WindowLayout.h"
#include "platform/Platform.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "adif/AdifLog.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "settings/IdentityKeys.h"
#include "settings/StationInfo.h"

#include <QActionGroup>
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
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QWindow>

namespace vakto {

namespace {

const QString FixedFontFamily = QStringLiteral("MS Sans Serif");

// A fixed font: it keeps its family and size when the window font changes.
QFont FixedFont(int points, bool bold = false) {
    QFont font(FixedFontFamily, points);
    if (bold) font.setBold(true);
    return font;
}

// A hint shows as the tooltip and is read by a screen reader as the control's description.
void ShowHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setAccessibleDescription(hint);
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

MainWindow::MainWindow(StationState& state, const QString& settingsPath, const Journal& journal,
                       FtpTimeouts timeouts, QWidget* parent, Station::TransportFactory makeTransport)
    : QMainWindow(parent), state_(state), station_(state, settingsPath, journal, timeouts, std::move(makeTransport)) {
    setObjectName(QStringLiteral("mainWindow"));
    MakeAccessKeysImmediate();
    UseReadableHints();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vakto by QX7K"));
    setWindowIcon(ProgramIcon());
    setFont(QFont(FixedFontFamily, 8));

    BuildMenus();
    BuildControls();
    ConnectHandlers();

    // What the station reports, shown. A row's route is shown as it comes: a long history at
    // start goes through here once for every record.
    connect(&station_, &Station::RecordShown, this, &MainWindow::ShowRoute);
    connect(&station_, &Station::RecordsLive, this, [this](const QList<qint64>& records) {
        SetRecordMarkers(records, QStringLiteral(" "));
    });
    connect(&station_, &Station::RecordsDelayed, this, [this](const QList<qint64>& records) {
        SetRecordMarkers(records, QStringLiteral("*"));
    });
    connect(&station_, &Station::OutgoingChanged, this, [this] { UpdateOutgoingStatus(); });
    connect(&station_, &Station::LinkChanged, this, &MainWindow::ShowConnectionState);
    connect(&station_, &Station::ConnectionHintChanged, this,
            [this](const QString& hint) { ShowHint(connectionButton, hint); });
    connect(&station_, &Station::OutgoingHintChanged, this,
            [this](const QString& hint) { ShowHint(outgoingStatus, hint); });
    // A box runs an event loop of its own: it opens once the core's step that failed has ended,
    // never in the middle of it, where a contact or a link outcome could run that step again.
    connect(&station_, &Station::Failure, this, &MainWindow::ShowFailure, Qt::QueuedConnection);
    connect(&station_, &Station::HistoryDeleted, this, &MainWindow::CutBackColumns);
    connect(&station_, &Station::NetworkContactsChanged, this, &MainWindow::ShowNetworkContactsState);
    connect(
        &station_, &Station::LogInRefused, this,
        [this] {
            if (logInRefused_) Handle([this] { logInRefused_(); });
        },
        Qt::QueuedConnection);

    infoDialog_ = new InfoDialog(state_, this);
    specialDialog_ = new SpecialMessageDialog(this);

    // The width never changes (the minimum and the maximum width are the same, which every
    // window system is told); the outer height never goes below its minimum.
    setFixedWidth(WindowClientWidth);
    setMinimumHeight(MinimumOuterHeight - FrameHeight(VisualStylesAllowance()) + MenuBarHeight());
    resize(WindowClientWidth, 452 + MenuBarHeight());
    FormResize();
}

MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------------------
// Construction

void MainWindow::BuildControls() {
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

    blogLabel = label("blogLabel", QStringLiteral("Blog"), FixedFont(8), QRect(8, 6, 21, 13));
    logLabel = label("logLabel", QStringLiteral("Log"), FixedFont(8), QRect(304, 6, 18, 13));
    // The headings size themselves to their text (and to its bold weight later), so that no
    // font draws them cut.
    blogLabel->adjustSize();
    logLabel->adjustSize();
    infoLineLabel = label("infoLineLabel", QStringLiteral("Infoline"), FixedFont(8),
                           QRect(0, 8, 0, 13));
    infoLineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetInfoline(QStringLiteral("Infoline"));

    blogColumn = new JournalColumn(BlogBandColour, client);
    blogColumn->setObjectName(QStringLiteral("blogColumn"));
    blogColumn->setGeometry(8, 24, 281, 377);
    logColumn = new JournalColumn(LogBandColour, client);
    logColumn->setObjectName(QStringLiteral("logColumn"));
    logColumn->setGeometry(304, 24, 281, 377);

    blogRadio = radio("blogRadio", QStringLiteral("&Blog"),
                             QStringLiteral("Input goes to the blog"), QRect(9, 410, 56, 21));
    blogRadio->setChecked(true);
    logRadio = radio("logRadio", QStringLiteral("&Log"),
                            QStringLiteral("Input goes to the log"), QRect(64, 410, 48, 21));
    clearButton = button(client, "clearButton", QStringLiteral("&Clear"),
                          QStringLiteral("Clear input line"), QRect(112, 406, 57, 25));
    nowButton = button(client, "nowButton", QStringLiteral("&Now"),
                        QStringLiteral("Insert now time in the input (UTC)"),
                        QRect(176, 406, 57, 25));

    outgoingStatus = label("outgoingStatus", QStringLiteral("Outgoing OK"),
                                 FixedFont(8, true), QRect(240, 408, 113, 20));
    outgoingStatus->setAlignment(Qt::AlignCenter);
    {
        QPalette palette = outgoingStatus->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        outgoingStatus->setPalette(palette);
    }
    SetBackground(outgoingStatus, StatusGreen);

    modeList = combo("modeList", QStringLiteral("TX and RX modes combined"),
                          ModeListItems(), 0, QRect(360, 408, 73, 24));
    bandList = combo("bandList", QStringLiteral("Band"),
                          BandListItems(), 2, QRect(444, 408, 75, 24));
    FitListFonts({modeList, bandList}, FixedFont(10));

    connectionPanel = new QWidget(client);
    connectionPanel->setObjectName(QStringLiteral("connectionPanel"));
    // 63 wide: the client area ends at 587, so a 64th column would lie outside it.
    connectionPanel->setGeometry(524, 402, 63, 32);
    SetBackground(connectionPanel, StatusRed);
    connectionButton = button(connectionPanel, "connectionButton", QStringLiteral("Disc&on"),
                               QStringLiteral("Toggle connection status"), QRect(4, 4, 57, 25));

    // The prompt sign fills the room before the input line, in the designed size or the
    // largest that fits there.
    constexpr int PromptWidth = 16;
    promptLabel = label("promptLabel", QStringLiteral(">"),
                         FontThatFits(FixedFont(16), {QStringLiteral(">")}, PromptWidth),
                         QRect(8, 430, PromptWidth, 25));

    inputEdit = edit("inputEdit", QStringLiteral("Vakto information"), QRect(24, 433, 495, 21),
                      255, false);
    SetInputColour(Olive);
    promptLabel->setBuddy(inputEdit);
    utcStartEdit = edit("utcStartEdit", QStringLiteral("UTC Start"), QRect(72, 433, 45, 21), 4,
                         true);
    utcStopEdit = edit("utcStopEdit", QStringLiteral("UTC Stop"), QRect(120, 433, 45, 21), 4,
                        true);
    callsignEdit = edit("callsignEdit", QStringLiteral("Callsign"), QRect(168, 433, 125, 21),
                         0, true);
    sentReportEdit = edit("sentReportEdit", QStringLiteral("Sent report"),
                           QRect(296, 433, 35, 21), 3, true);
    receivedReportEdit = edit("receivedReportEdit", QStringLiteral("Received report"),
                               QRect(336, 433, 35, 21), 3, true);
    locatorEdit = edit("locatorEdit", QStringLiteral("Locator (max 6 chars)"),
                        QRect(376, 433, 75, 21), ContactLocatorLength, true);
    qsoInfoEdit = edit("qsoInfoEdit", QStringLiteral("Additional QSO info"),
                        QRect(456, 433, 65, 21), 0, true);

    sendButton = button(client, "sendButton", QStringLiteral("&Send"),
                         QStringLiteral("Send input to outgoing buffer"), QRect(527, 433, 59, 21));
    sendButton->setDefault(true);

    QWidget* order[] = {inputEdit,     utcStartEdit,   utcStopEdit,        callsignEdit,
                        sentReportEdit, receivedReportEdit, locatorEdit,   qsoInfoEdit,
                        modeList,  bandList,   logRadio,     blogRadio,
                        sendButton,    clearButton,    nowButton,          connectionButton};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    inputEdit->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Start-up and the journal view

void MainWindow::StartUp() {
    if (startedUp_) return;
    startedUp_ = true;
    Handled(&MainWindow::StartUpSteps)();
}

void MainWindow::StartUpSteps() {
    SetInputColour(BlogBandColour);
    setWindowTitle(QStringLiteral("Vakto by QX7K \u00B7 ") + state_.StationCall);

    // A settings file that cannot be created is reported; the start goes on with the values the
    // state holds, so that the window is usable all the same.
    Handled(&MainWindow::ReadSettingsFile)();
    const QString blocked = station_.ConnectionBlockedText();
    if (!blocked.isEmpty()) ShowFailure(blocked);

    ApplyFontSize(state_.FontSize);

    station_.StartUp();
    SetInfoline(station_.StartupInformationLine());
    UpdateOutgoingStatus();

    // A history that cannot be read is reported; the remaining steps still run.
    Handled(&MainWindow::LoadHistory)();

    if (state_.AutoConnect == AutoConnect::On) autoConnectAction->setChecked(true);
    if (state_.LogStyle == LogStyle::Fields) logFieldsAction->setChecked(true);
    cncCheckAction->setChecked(state_.CNCCheck);
    networkContactsAction->setChecked(state_.NetworkContacts);
    ShowNetworkContactsState();
    if (FifteenSecondRefreshAllowed(state_.StationCall)) refresh15sAction->setVisible(true);
    blogColumn->SetColumnWidth(3, 0);
    logColumn->SetColumnWidth(3, 0);
    ResetGridCursor();
}

void MainWindow::ReadSettingsFile() {
    WindowPlacement placement = CurrentPlacement();
    station_.LoadSettings(placement);
    ApplyPlacement(placement);
}

void MainWindow::WriteSettingsFile() { station_.SaveSettings(CurrentPlacement()); }

WindowPlacement MainWindow::CurrentPlacement() const {
    WindowPlacement placement;
    placement.left = WindowLeft();
    placement.top = WindowTop();
    placement.height = WindowHeight();
    placement.modeIndex = ModeIndex();
    placement.bandIndex = BandIndex();
    return placement;
}

void MainWindow::ApplyPlacement(const WindowPlacement& placement) {
    // The saved place is where the frame's top-left corner was; a place or height that would put
    // the title bar or the bottom strip out of reach comes onto the nearest screen.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    const int outerWidth = isVisible() ? frameGeometry().width() : width();
    const QRect placed = PlaceOnScreens(
        QRect(placement.left, placement.top, outerWidth, qMax(placement.height, MinimumOuterHeight)), screens);
    // The height first (it runs the layout), then the place: a resize sends the window system
    // the place the widget knows, which would undo a frame place it has not answered yet.
    SetWindowHeight(placed.height());
    PlaceFrameAt(placed.topLeft());
    SetModeIndex(placement.modeIndex);
    SetBandIndex(placement.bandIndex);
}

void MainWindow::PlaceFrameAt(const QPoint& topLeft) {
    // A window the system shows already has a frame, which a window manager may not have told
    // the size of yet: the frame's place goes to the window system as it is, for it to place the
    // frame there, instead of a client place worked out from a frame thought to be empty (which
    // put the window a title bar higher at every start).
    if (QWindow* handle = windowHandle(); handle != nullptr && testAttribute(Qt::WA_WState_Created)) {
        handle->setFramePosition(topLeft);
        return;
    }
    move(topLeft);
}

void MainWindow::ShowFailure(const QString& message) { CurrentPrompts().ShowError(this, message); }

void MainWindow::LoadHistory() {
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

void MainWindow::ShowRecord(const QString& historyLine) { ShowRoute(RouteHistoryLine(historyLine), -1); }

void MainWindow::ShowRoute(const HistoryRoute& route, qint64 record) {
    switch (route.target) {
    case HistoryRoute::Target::Nothing: break;
    case HistoryRoute::Target::BlogRow:
    case HistoryRoute::Target::LogRow: {
        if (route.cutBack) CutBackColumns();
        const Column column = route.target == HistoryRoute::Target::BlogRow ? Column::Blog : Column::Log;
        const std::size_t row = InsertJournalRow(column, route.time, route.marker, route.text);
        if (record >= 0) recordRows_.insert(record, {column, row});
        break;
    }
    case HistoryRoute::Target::InfoLine: SetInfoline(route.text); break;
    case HistoryRoute::Target::RefreshMarks: SetRefreshMarks(route.refresh); break;
    }
}

void MainWindow::SetRecordMarkers(const QList<qint64>& records, const QString& marker) {
    for (qint64 record : records) {
        const auto it = recordRows_.constFind(record);
        if (it != recordRows_.constEnd()) ColumnOf(it->first).SetMarker(it->second, marker);
    }
}

void MainWindow::CutBackColumns() {
    // Each column keeps its newest row until the next start; rows gone take their handles along.
    blogColumn->CutBackToTopRow();
    logColumn->CutBackToTopRow();
    recordRows_.clear();
}

std::size_t MainWindow::InsertJournalRow(Column column, const QString& time, const QString& marker,
                                         const QString& text) {
    ColumnOf(column).InsertJournalRow(time, marker, text);
    const std::size_t handle = ColumnOf(column).TopRowHandle();
    // Every new record drops the grown row heights of both columns; they are measured again
    // on the next paint.
    blogColumn->SetDefaultRowHeight(blogColumn->DefaultRowHeight());
    logColumn->SetDefaultRowHeight(blogColumn->DefaultRowHeight());
    return handle;
}

void MainWindow::UpdateOutgoingStatus() {
    if (station_.OutgoingPending()) {
        outgoingStatus->setText(QStringLiteral("Outgoing pending"));
        SetBackground(outgoingStatus, StatusRed);
    } else {
        outgoingStatus->setText(QStringLiteral("Outgoing OK"));
        SetBackground(outgoingStatus, StatusGreen);
    }
}

void MainWindow::ApplyFontSize(int n) {
    // The item of the size is ticked; a size with no item ticks none.
    for (QAction* item : fontSizeActions->actions()) item->setChecked(item->data().toInt() == n);
    struct Size {
        int points;
        int time, marker, text, rowHeight;
    };
    constexpr Size sizes[] = {{8, 30, 10, 217, 11}, {10, 35, 10, 212, 13}, {12, 40, 10, 207, 16}};
    for (const Size& size : sizes) {
        if (size.points != n) continue;
        for (JournalColumn* column : {blogColumn, logColumn}) {
            column->SetColumnWidth(0, size.time);
            column->SetColumnWidth(1, size.marker);
            column->SetColumnWidth(2, size.text);
        }
        blogColumn->SetDefaultRowHeight(size.rowHeight);
    }
    logColumn->SetDefaultRowHeight(blogColumn->DefaultRowHeight());
    state_.FontSize = n;
    // A size of 0 (a settings file that could not be read) leaves the font as it is.
    if (n > 0) {
        QFont windowFont = font();
        windowFont.setPointSize(n);
        setFont(windowFont);
    }
}

void MainWindow::ResetGridCursor() {
    blogColumn->ResetCursor();
    logColumn->ResetCursor();
}

JournalColumn& MainWindow::ColumnOf(Column column) {
    return column == Column::Blog ? *blogColumn : *logColumn;
}

void MainWindow::SetInfoline(const QString& text) {
    infolineText_ = text;
    if (loadingHistory_) return;
    // The line ends at the log column's right edge and keeps clear of the "Log" heading: a long
    // text gets a slightly smaller font, and one too long even then is cut with an ellipsis and
    // shown whole in its tooltip.
    constexpr int RightEdge = 586;
    constexpr int Gap = 8;
    const int room = RightEdge - (logLabel->geometry().right() + 1 + Gap);
    SetFittedText(infoLineLabel, FixedFont(8), text, room);
    infoLineLabel->move(RightEdge - infoLineLabel->width(), 8);
}

void MainWindow::SetRefreshMarks(const RefreshMarks& marks) {
    refreshMarks_ = marks;
    // Each mark is set once to its final state, so a history full of refresh records does not
    // clear and tick the same item over and over.
    const QList<QAction*> items = refreshActions->actions();  // 15 s, 3 min, none
    items[0]->setChecked(marks.every15s);
    items[1]->setChecked(marks.every3min);
    items[2]->setChecked(marks.none);
}

void MainWindow::SetLogInRefusedHandler(std::function<void()> handler) { logInRefused_ = std::move(handler); }

void MainWindow::SetPasswordPrompt(std::function<bool()> prompt) { passwordPrompt_ = std::move(prompt); }

void MainWindow::shutDown() {
    // A window closed before it started up never read the settings; writing its empty values
    // would wipe the station's information and counter.
    if (startedUp_) Handled(&MainWindow::WriteSettingsFile)();
    station_.Shutdown();
}

// ---------------------------------------------------------------------------------------------
// Layout

int MainWindow::MenuBarHeight() const {
    if (mainMenuBar == nullptr || mainMenuBar->isNativeMenuBar()) return 0;
    int height = mainMenuBar->heightForWidth(WindowClientWidth);
    if (height < 0) height = mainMenuBar->sizeHint().height();
    return qMax(height, mainMenuBar->minimumSizeHint().height());
}

int MainWindow::ClientHeight() const { return height() - MenuBarHeight(); }

void MainWindow::FormResize() {
    if (inputEdit == nullptr) return;  // still being built
    // One answer for the whole placement: the theme may change while the program runs.
    const int allowance = VisualStylesAllowance();
    const BottomStrip strip = LayoutForHeight(ClientHeight() + FrameHeight(allowance), allowance);
    blogColumn->resize(blogColumn->width(), strip.gridHeight);
    logColumn->resize(logColumn->width(), strip.gridHeight);
    auto top = [](QWidget* widget, int y) { widget->move(widget->x(), y); };
    top(blogRadio, strip.radioTop);
    top(logRadio, strip.radioTop);
    top(clearButton, strip.clearNowTop);
    top(nowButton, strip.clearNowTop);
    top(outgoingStatus, strip.statusTop);
    top(modeList, strip.statusTop);
    top(bandList, strip.statusTop);
    top(connectionPanel, strip.connectionTop);
    top(promptLabel, strip.promptTop);
    for (QWidget* widget : {static_cast<QWidget*>(inputEdit), static_cast<QWidget*>(utcStartEdit),
                            static_cast<QWidget*>(utcStopEdit), static_cast<QWidget*>(callsignEdit),
                            static_cast<QWidget*>(sentReportEdit),
                            static_cast<QWidget*>(receivedReportEdit),
                            static_cast<QWidget*>(locatorEdit), static_cast<QWidget*>(qsoInfoEdit),
                            static_cast<QWidget*>(sendButton)})
        top(widget, strip.inputTop);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Windows' WM_THEMECHANGED reaches the window as a theme change: the visual styles may have
    // been switched on or off, which moves the bottom strip and the minimum height.
    if (event->type() == QEvent::ThemeChange) {
        const bool before = platform::VisualStylesActive();
        if (platform::RefreshVisualStyles() != before) {
            setMinimumHeight(MinimumOuterHeight - FrameHeight(VisualStylesAllowance()) + MenuBarHeight());
            FormResize();
        }
    }
    // The width is fixed: a window manager that maximises a window whatever its hints say (a
    // double click on the title bar under openbox, Wine's maximise of a resizable window) gets it
    // back in its normal state, once the change has been handled.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // A wider size the limits cut back: under Wine the window manager has made the X window that
    // wide already, showing stale pixels past the window's edge; it is brought back.
    if (!widthResyncQueued_ && platform::AsksForOtherWidth(message)) {
        widthResyncQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            widthResyncQueued_ = false;
            platform::ShowOwnWidth(winId());
        });
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Handled(&MainWindow::FormResize)();
}

// ---------------------------------------------------------------------------------------------
// Settings window

int MainWindow::WindowLeft() const { return pos().x(); }
int MainWindow::WindowTop() const { return pos().y(); }
int MainWindow::WindowHeight() const { return ClientHeight() + FrameHeight(VisualStylesAllowance()); }

void MainWindow::SetWindowLeft(int left) { PlaceFrameAt(QPoint(left, WindowTop())); }
void MainWindow::SetWindowTop(int top) { PlaceFrameAt(QPoint(WindowLeft(), top)); }

void MainWindow::SetWindowHeight(int height) {
    // The minimum height holds for every size change, so a stored 100 comes out as 300.
    const int outer = qMax(height, MinimumOuterHeight);
    resize(width(), outer - FrameHeight(VisualStylesAllowance()) + MenuBarHeight());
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

int MainWindow::ModeIndex() const { return SelectedIndex(modeList); }
void MainWindow::SetModeIndex(int index) { SelectIndex(modeList, index); }
int MainWindow::BandIndex() const { return SelectedIndex(bandList); }
void MainWindow::SetBandIndex(int index) { SelectIndex(bandList, index); }

// ---------------------------------------------------------------------------------------------
// Connection indicator

void MainWindow::ShowConnectionState(LinkState state) {
    // A log-in in progress keeps the caption and shows an amber frame; a click then gives it up.
    connectionButton->setText(state == LinkState::Connected ? QStringLiteral("C&onn.") : QStringLiteral("Disc&on"));
    SetBackground(connectionPanel, state == LinkState::Connected ? StatusGreen
                                    : state == LinkState::LoggingIn ? StatusAmber
                                                                      : StatusRed);
}

// ---------------------------------------------------------------------------------------------
// Window events

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !startedUp_) {
        const bool handled = QMainWindow::event(event);
        StartUp();
        return handled;
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    // The style may give the menu bar its final height only now; the limit follows it.
    setMinimumHeight(MinimumOuterHeight - FrameHeight(VisualStylesAllowance()) + MenuBarHeight());
    QMainWindow::showEvent(event);
    // The first activation starts the window up. A window manager that does not activate a new
    // window would leave it unstarted, so the first show starts it up as well, once.
    if (!startedUp_ && !startUpQueued_) {
        startUpQueued_ = true;
        QTimer::singleShot(0, this, [this] { StartUp(); });
    }
}

}  // namespace vakto
