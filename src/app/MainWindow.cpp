#include "app/MainWindow.h"
#include "app/ProgramIcon.h"

#include "BuildConfig.h"
#include "app/AboutDialog.h"
#include "app/AccessKeys.h"
#include "app/Colours.h"
#include "app/ConnectionIndicator.h"
#include "app/ControlStyle.h"
#include "app/DialogPlacement.h"
#include "app/HintColours.h"
#include "app/InfoDialog.h"
#include "app/InputArea.h"
#include "app/JournalColumn.h"
#include "app/NetworkContacts.h"
#include "app/PageServerDialog.h"
#include "app/ScreenPlacement.h"
#include "app/SpecialMessageDialog.h"
#include "app/TextFit.h"
#include "app/WindowLayout.h"
#include "platform/Platform.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "adif/AdifLog.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "settings/IdentityKeys.h"
#include "settings/StationInfo.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace vakto {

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
            [this](const QString& hint) { connection_->ShowLinkHint(hint); });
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
    ApplyMinimumHeight();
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

    inputArea_ = new InputArea(state_, client);

    outgoingStatus = label("outgoingStatus", QStringLiteral("Outgoing OK"),
                                 FixedFont(8, true), QRect(240, 408, 113, 20));
    outgoingStatus->setAlignment(Qt::AlignCenter);
    {
        QPalette palette = outgoingStatus->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        outgoingStatus->setPalette(palette);
    }
    SetBackground(outgoingStatus, StatusGreen);

    connection_ = new ConnectionIndicator(client);

    QWidget::setTabOrder(inputArea_->LastInTabOrder(), connection_->Button());
    inputArea_->FocusInput();
}

// ---------------------------------------------------------------------------------------------
// Start-up and the journal view

void MainWindow::StartUp() {
    if (startedUp_) return;
    startedUp_ = true;
    Handled(&MainWindow::StartUpSteps)();
}

void MainWindow::StartUpSteps() {
    inputArea_->SetInputColour(BlogBandColour);
    setWindowTitle(QStringLiteral("Vakto by QX7K \u00B7 %1").arg(state_.StationCall));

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

    if (state_.AutoConnect == AutoConnect::On) menu_.autoConnect->setChecked(true);
    if (state_.LogStyle == LogStyle::Fields) menu_.logFields->setChecked(true);
    menu_.cncCheck->setChecked(state_.CNCCheck);
    menu_.networkContacts->setChecked(state_.NetworkContacts);
    ShowNetworkContactsState();
    if (FifteenSecondRefreshAllowed(state_.StationCall)) menu_.refresh15s->setVisible(true);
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
    for (QAction* item : menu_.fontSizes->actions()) item->setChecked(item->data().toInt() == n);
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
    const QList<QAction*> items = menu_.refreshRates->actions();  // 15 s, 3 min, none
    items[0]->setChecked(marks.every15s);
    items[1]->setChecked(marks.every3min);
    items[2]->setChecked(marks.none);
}

void MainWindow::SetLogInRefusedHandler(std::function<void()> handler) { logInRefused_ = std::move(handler); }

void MainWindow::SetPasswordPrompt(std::function<bool()> prompt) { passwordPrompt_ = std::move(prompt); }

void MainWindow::Shutdown() {
    // A window closed before it started up never read the settings; writing its empty values
    // would wipe the station's information and counter.
    if (startedUp_) Handled(&MainWindow::WriteSettingsFile)();
    station_.Shutdown();
}

// ---------------------------------------------------------------------------------------------
// Layout

int MainWindow::MenuBarHeight() const {
    const QMenuBar* bar = menu_.bar;
    if (bar == nullptr || bar->isNativeMenuBar()) return 0;
    int height = bar->heightForWidth(WindowClientWidth);
    if (height < 0) height = bar->sizeHint().height();
    return qMax(height, bar->minimumSizeHint().height());
}

int MainWindow::ClientHeight() const { return height() - MenuBarHeight(); }

void MainWindow::ApplyMinimumHeight() {
    setMinimumHeight(MinimumOuterHeight - FrameHeight(VisualStylesAllowance()) + MenuBarHeight());
}

void MainWindow::FormResize() {
    if (inputArea_ == nullptr || connection_ == nullptr) return;  // still being built
    // One answer for the whole placement: the theme may change while the program runs.
    const int allowance = VisualStylesAllowance();
    const BottomStrip strip = LayoutForHeight(ClientHeight() + FrameHeight(allowance), allowance);
    blogColumn->resize(blogColumn->width(), strip.gridHeight);
    logColumn->resize(logColumn->width(), strip.gridHeight);
    auto top = [](QWidget* widget, int y) { widget->move(widget->x(), y); };
    top(outgoingStatus, strip.statusTop);
    top(connection_, strip.connectionTop);
    inputArea_->PlaceRows(strip);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Windows' WM_THEMECHANGED reaches the window as a theme change: the visual styles may have
    // been switched on or off, which moves the bottom strip and the minimum height.
    if (event->type() == QEvent::ThemeChange) {
        const bool before = platform::VisualStylesActive();
        if (platform::RefreshVisualStyles() != before) {
            ApplyMinimumHeight();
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

int MainWindow::ModeIndex() const { return inputArea_->ModeIndex(); }
void MainWindow::SetModeIndex(int index) { inputArea_->SetModeIndex(index); }
int MainWindow::BandIndex() const { return inputArea_->BandIndex(); }
void MainWindow::SetBandIndex(int index) { inputArea_->SetBandIndex(index); }

// ---------------------------------------------------------------------------------------------
// Connection indicator

void MainWindow::ShowConnectionState(LinkState state) { connection_->ShowState(state); }

// ---------------------------------------------------------------------------------------------
// The input area and the connection indicator

void MainWindow::ConnectHandlers() {
    connect(inputArea_, &InputArea::SendClicked, this, Handled(&MainWindow::OnSendClicked));
    connect(inputArea_, &InputArea::TargetChosen, this, [this](InputTarget target) {
        if (target == InputTarget::Log)
            Handled(&MainWindow::OnLogChosen)();
        else
            Handled(&MainWindow::OnBlogChosen)();
    });
    connect(connection_, &ConnectionIndicator::Clicked, this,
            Handled(&MainWindow::OnConnectionClicked));
    for (JournalColumn* column : {blogColumn, logColumn}) {
        connect(column, &JournalColumn::MousePressed, this,
                Handled(&MainWindow::OnColumnPressed));
    }
}

QString MainWindow::InputText() const { return inputArea_->InputText(); }

LogFields MainWindow::LogFieldValues() const { return inputArea_->LogFieldValues(); }

void MainWindow::SetLabelBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->adjustSize();
    // The information line keeps clear of the "Log" heading, whose width follows its weight.
    if (label == logLabel) SetInfoline(infolineText_);
}

void MainWindow::OnSendClicked() {
    // A journal failure passes out before the input is cleared: the line stays for another try.
    Station::SendOutcome outcome = station_.Send(InputText(), LogFieldValues());
    if (outcome == Station::SendOutcome::AskCnc) {
        if (CurrentPrompts().AskYesCancel(this, CncQuestionText()) != Answer::Yes) return;
        outcome = station_.Send(InputText(), LogFieldValues(), true);
    }
    if (outcome == Station::SendOutcome::NoDate) {
        // The fields keep what was typed; the date goes into the input line.
        CurrentPrompts().ShowValidationError(this, MissingDateText());
        inputArea_->FocusInput();
        return;
    }
    if (outcome == Station::SendOutcome::Posted) inputArea_->ClearInput();
}

void MainWindow::OnLogChosen() {
    state_.InputTarget = InputTarget::Log;
    SetLabelBold(blogLabel, false);
    SetLabelBold(logLabel, true);
    inputArea_->ShowTarget(InputTarget::Log, state_.LogStyle);
}

void MainWindow::OnBlogChosen() {
    state_.InputTarget = InputTarget::Blog;
    SetLabelBold(blogLabel, true);
    SetLabelBold(logLabel, false);
    inputArea_->ShowTarget(InputTarget::Blog, state_.LogStyle);
}

void MainWindow::OnColumnPressed() {
    inputArea_->FocusInput();
    ResetGridCursor();
}

void MainWindow::OnConnectionClicked() {
    switch (station_.Link()) {
    case LinkState::Disconnected: {
        const QString blocked = station_.ConnectionBlockedText();
        if (!blocked.isEmpty()) ShowFailure(blocked);
        // After a refused password the click asks for it first; Cancel logs nothing in.
        if (blocked.isEmpty() && station_.AsksForPassword() && passwordPrompt_) {
            if (!passwordPrompt_()) break;
            station_.PasswordChanged();
        }
        station_.Connect();
        break;
    }
    case LinkState::LoggingIn:
        // A click on the amber button gives the log-in up: it counts as a failed one.
        station_.CancelLogIn();
        break;
    case LinkState::Connected:
        if (CurrentPrompts().AskYesNoCancel(this, false, QStringLiteral("Are you sure you want to disconnect?")) ==
            Answer::Yes)
            station_.Disconnect();
        break;
    }
    inputArea_->FocusInput();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Send is the window's default button: Enter that no control took presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && inputArea_->PressSend()) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The menu bar

void MainWindow::BuildMenus() {
    menu_ = BuildMainMenu(*this);
    ConnectMenu();
}

void MainWindow::ConnectMenu() {
    const auto bind = [this](QAction* item, auto handler) {
        connect(item, &QAction::triggered, this, [this, handler] { Handle([&] { handler(); }); });
    };
    bind(menu_.deleteOutgoing, [this] { DeleteOutgoing(); });
    bind(menu_.deleteHistory, [this] { DeleteHistory(); });
    bind(menu_.deleteAdifLog, [this] { DeleteAdifLog(); });
    bind(menu_.deleteAll, [this] { DeleteAll(); });
    bind(menu_.specialMessage, [this] { PostSpecialMessage(); });
    bind(menu_.setInformation, [this] { PostInformation(); });
    bind(menu_.refresh15s, [this] { PostRefresh(QStringLiteral("15")); });
    bind(menu_.refresh3min, [this] { PostRefresh(QStringLiteral("180")); });
    bind(menu_.noRefresh, [this] { PostRefresh(QString()); });
    bind(menu_.pageServer, [this] { EditPageServer(); });
    bind(menu_.autoConnect, [this] { ToggleAutoConnect(); });
    bind(menu_.fontSize8, [this] { ApplyFontSize(8); });
    bind(menu_.fontSize10, [this] { ApplyFontSize(10); });
    bind(menu_.fontSize12, [this] { ApplyFontSize(12); });
    bind(menu_.freeInput, [this] { ChooseLogStyle(LogStyle::FreeInput); });
    bind(menu_.logFields, [this] { ChooseLogStyle(LogStyle::Fields); });
    bind(menu_.cncCheck, [this] { TakeCncCheck(); });
    bind(menu_.networkContacts, [this] { TakeNetworkContacts(); });
    // The web site's pages the Help items open.
    bind(menu_.viewPage, [this] { OpenLink(QStringLiteral("/dxp/dovaze/index.php")); });
    bind(menu_.helpPage, [this] { OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm")); });
    bind(menu_.firewallHelp, [this] { OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#firewall")); });
    bind(menu_.dnsHelp, [this] { OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#dns")); });
    bind(menu_.gprsHelp, [this] { OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#gprs")); });
    bind(menu_.dxpeditions, [this] { OpenLink(QStringLiteral("/dxp")); });
    bind(menu_.about, [this] { ShowAbout(); });
    bind(menu_.homePage, [this] { OpenLink(QStringLiteral("/qx7k")); });
}

bool MainWindow::ConfirmDeletion(const QString& text) {
    return CurrentPrompts().AskYesNoCancel(this, true, text) == Answer::Yes;
}

void MainWindow::OpenLink(const QString& path) {
    // The result is not looked at: a link that cannot be opened shows nothing.
    QDesktopServices::openUrl(QUrl(WebSiteBase() + path));
}

void MainWindow::DeleteOutgoing() {
    if (ConfirmDeletion(QStringLiteral("Are you sure you want to delete all outgoing messages?")))
        station_.DeleteOutgoing();
}

void MainWindow::DeleteHistory() {
    // Each column keeps its newest row until the next start.
    if (ConfirmDeletion(QStringLiteral("Are you sure you want to delete the history?"))) station_.DeleteHistory();
}

void MainWindow::DeleteAdifLog() {
    if (ConfirmDeletion(QStringLiteral("Are you sure you want to delete the ADIF Log file?")))
        station_.DeleteAdifLog();
}

void MainWindow::DeleteAll() {
    if (!ConfirmDeletion(QStringLiteral("Are you absolutely sure you want to delete all messages on the server?")))
        return;
    station_.PostDeleteAll();
    inputArea_->FocusInput();
}

void MainWindow::PostSpecialMessage() {
    if (specialDialog_->ShowModal() != QDialog::Accepted) return;
    station_.PostSpecialMessage(specialDialog_->MessageText());
    inputArea_->FocusInput();
}

void MainWindow::PostInformation() {
    if (infoDialog_->ShowModal() != QDialog::Accepted) return;
    station_.PostInformation();
    inputArea_->FocusInput();
}

void MainWindow::PostRefresh(const QString& value) {
    SetRefreshMarks(refreshMarks_);
    station_.PostRefresh(value);
    inputArea_->FocusInput();
}

void MainWindow::EditPageServer() {
    PageServerDialog dialog(station_, this);
    CentreOnOwner(&dialog);
    if (dialog.exec() == QDialog::Accepted) station_.SetServerValues(dialog.Values());
    inputArea_->FocusInput();
}

void MainWindow::ToggleAutoConnect() {
    state_.AutoConnect = Toggled(state_.AutoConnect);
    menu_.autoConnect->setChecked(state_.AutoConnect == AutoConnect::On);
    station_.AutoConnectChanged();
}

void MainWindow::ChooseLogStyle(LogStyle style) {
    state_.LogStyle = style;
    if (inputArea_->LogChosen()) inputArea_->ShowLogFields(state_.LogStyle);
}

void MainWindow::TakeCncCheck() { state_.CNCCheck = menu_.cncCheck->isChecked(); }

void MainWindow::TakeNetworkContacts() { station_.SetNetworkContacts(menu_.networkContacts->isChecked()); }

void MainWindow::ShowAbout() {
    AboutDialog about(station_.JournalFiles().Folder(), station_.SettingsPath(), this);
    CentreOnOwner(&about);
    about.exec();
    inputArea_->FocusInput();
}

void MainWindow::ShowNetworkContactsState() {
    // The operator learns here, not from a missing post, that a port or group does not receive.
    NetworkContactsReport report;
    report.on = state_.NetworkContacts;
    report.problem = station_.NetworkContactsProblem();
    report.note = station_.NetworkContactsNote();
    report.ports = station_.NetworkContactsPorts();
    report.taken = {
        {QStringLiteral("WSJT-X, JTDX or MSHV"), station_.ContactsTaken(ContactLogger::DigitalMode)},
        {QStringLiteral("N1MM Logger+"), station_.ContactsTaken(ContactLogger::N1mm)},
        {QStringLiteral("DXLog.net"), station_.ContactsTaken(ContactLogger::DXLog)},
        {QStringLiteral("Win-Test"), station_.ContactsTaken(ContactLogger::WinTest)},
    };
    report.unknownEdits = station_.UnknownEditsDropped();
    const bool failed = !report.problem.isEmpty();
    menu_.networkContacts->setText(failed ? NetworkContactsFailedCaption : NetworkContactsCaption);
    menu_.networkContacts->setToolTip(NetworkContactsHintText(report));
    QString title = windowTitle();
    if (title.endsWith(NetworkContactsFailedTitle)) title.chop(NetworkContactsFailedTitle.size());
    setWindowTitle(failed ? title + NetworkContactsFailedTitle : title);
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
    ApplyMinimumHeight();
    QMainWindow::showEvent(event);
    // The first activation starts the window up. A window manager that does not activate a new
    // window would leave it unstarted, so the first show starts it up as well, once.
    if (!startedUp_ && !startUpQueued_) {
        startUpQueued_ = true;
        QTimer::singleShot(0, this, [this] { StartUp(); });
    }
}

}  // namespace vakto
