#pragma once

#include "app/MenuBuilder.h"
#include "app/Prompts.h"
#include "common/StationState.h"
#include "station/TextRules.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "link/PageServerLink.h"
#include "link/FtpClient.h"
#include "settings/Settings.h"
#include "station/Station.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <utility>

class QLabel;
class QWidget;

namespace vakto {

class ConnectionIndicator;
class InputArea;
class JournalColumn;
class InfoDialog;
class SpecialMessageDialog;

// The main window: the two journal columns, the information line, the outgoing status, the
// input area with its log fields, the connection button and the menu bar, and the two dialogs.
// It owns the station's session (Station), calls its slots and shows what its signals report; it
// waits for nothing on the network.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The window keeps its own copy of journal, the station's files.
    MainWindow(StationState& state, const QString& settingsPath, const Journal& journal,
               FtpTimeouts timeouts = {}, QWidget* parent = nullptr,
               Station::TransportFactory makeTransport = {});
    ~MainWindow() override;

    // --- Start-up and the journal view ---------------------------------------------------
    // The one-time start-up sequence; the first activation (or the first show) runs it, later
    // calls do nothing. Tests and benchmarks call it on a window that is not shown.
    void StartUp();
    // Reads the whole history into the journal view (part of StartUp; the start-up benchmark
    // times it alone).
    void LoadHistory();
    // Shows a history line: a row at the top of its column, or the information line, or the
    // refresh check marks.
    void ShowRecord(const QString& historyLine);
    void UpdateOutgoingStatus();
    // Saves the settings and ends the station's session (the name is the settings data module's
    // exit step); main calls it after the event loop while the window exists. A failure shows the
    // error box and the exit goes on.
    void Shutdown();
    // Called when the page server refuses the log-in.
    void SetLogInRefusedHandler(std::function<void()> handler);
    // After a refused password, a click on the connection button asks for the password through
    // this first; it returns false when the operator cancelled (nothing logs in then).
    void SetPasswordPrompt(std::function<bool()> prompt);
    Station& StationSession() { return station_; }

    // The connection button's look: disconnected, logging in, connected.
    void ShowConnectionState(LinkState state);

    // --- The input area as Send reads it -------------------------------------------------
    QString InputText() const;
    LogFields LogFieldValues() const;

    // --- The window as the settings file carries it ---------------------------------------
    int WindowLeft() const;
    int WindowTop() const;
    int WindowHeight() const;  // outer height: client height + FrameHeight
    void SetWindowLeft(int left);
    void SetWindowTop(int top);
    void SetWindowHeight(int height);
    int ModeIndex() const;
    void SetModeIndex(int index);
    int BandIndex() const;
    void SetBandIndex(int index);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Column { Blog, Log };

    // Returns the row's handle in its column.
    std::size_t InsertJournalRow(Column column, const QString& time, const QString& marker,
                                 const QString& text);
    void ShowRoute(const HistoryRoute& route, qint64 record);
    // The rows of these records show the marker: "*" delayed, " " posted live.
    void SetRecordMarkers(const QList<qint64>& records, const QString& marker);
    void CutBackColumns();
    void ShowFailure(const QString& message);
    WindowPlacement CurrentPlacement() const;
    void ApplyPlacement(const WindowPlacement& placement);
    // Puts the frame's top-left corner there.
    void PlaceFrameAt(const QPoint& topLeft);
    void ApplyFontSize(int n);
    void ResetGridCursor();
    // Places the journal columns and the bottom strip for the current outer height.
    void FormResize();
    // The outer height's minimum, less the frame that the visual styles give it, plus the menu
    // bar's height.
    void ApplyMinimumHeight();
    // The client area's height: the outer height less FrameHeight.
    int ClientHeight() const;

    void BuildControls();
    void BuildMenus();
    void ConnectHandlers();
    void ConnectMenu();
    int MenuBarHeight() const;
    JournalColumn& ColumnOf(Column column);
    void SetInfoline(const QString& text);
    void SetRefreshMarks(const RefreshMarks& marks);
    void OpenLink(const QString& path);
    void SetLabelBold(QLabel* label, bool bold);
    bool ConfirmDeletion(const QString& text);
    void ShowNetworkContactsState();
    // The steps of StartUp; reading the settings and the history run as handlers of their own,
    // so that a failure of either is shown and the start goes on.
    void StartUpSteps();
    void ReadSettingsFile();
    void WriteSettingsFile();

    // --- Event handlers: each is connected through Handled, which runs it inside RunHandler
    void OnSendClicked();
    void OnConnectionClicked();
    void OnBlogChosen();
    void OnLogChosen();
    void OnColumnPressed();  // either journal column: back to the input line

    // --- The menu's commands, connected the same way
    void DeleteOutgoing();
    void DeleteHistory();
    void DeleteAdifLog();
    void DeleteAll();
    void PostSpecialMessage();
    void PostInformation();
    // A refresh item sets no check mark of its own: the posted record sets them when it is shown.
    void PostRefresh(const QString& value);
    void EditPageServer();
    void ToggleAutoConnect();
    void ChooseLogStyle(LogStyle style);
    void TakeCncCheck();
    void TakeNetworkContacts();
    void ShowAbout();

    // The slot for a handler: it runs inside Handle, so a failure goes to the error box.
    template <class... Args>
    auto Handled(void (MainWindow::*handler)(Args...)) {
        return [this, handler](Args... args) {
            Handle([&] { (this->*handler)(std::forward<Args>(args)...); });
        };
    }
    // Runs a handler body; a failure goes to the error box and never crosses the event loop.
    template <class F>
    void Handle(F&& body);

    // The controls, named as in the form; the names are also their object names, by which
    // tests reach them.
    QLabel* blogLabel = nullptr;
    QLabel* logLabel = nullptr;
    QLabel* infoLineLabel = nullptr;
    JournalColumn* blogColumn = nullptr;
    JournalColumn* logColumn = nullptr;
    QLabel* outgoingStatus = nullptr;
    InputArea* inputArea_ = nullptr;
    ConnectionIndicator* connection_ = nullptr;

    // The menu bar and its items (every item has its object name, by which tests reach it).
    MainMenu menu_;
    RefreshMarks refreshMarks_;  // the marks the last refresh record set

    StationState& state_;
    Station station_;
    InfoDialog* infoDialog_ = nullptr;
    SpecialMessageDialog* specialDialog_ = nullptr;
    bool startedUp_ = false;
    bool startUpQueued_ = false;
    std::function<void()> logInRefused_;
    std::function<bool()> passwordPrompt_;
    // The rows of the records whose "*" may change, by record: it goes when they count as posted
    // live, and comes when the queue they wait in is marked delayed.
    QHash<qint64, std::pair<Column, std::size_t>> recordRows_;
    // The information line's whole text (the label may show it shortened).
    QString infolineText_;
    bool loadingHistory_ = false;  // SetInfoline only keeps the text while LoadHistory runs
    bool widthResyncQueued_ = false;  // the native window is brought back to its width
};

template <class F>
void MainWindow::Handle(F&& body) {
    RunHandler(this, std::forward<F>(body));
}

}  // namespace vakto
