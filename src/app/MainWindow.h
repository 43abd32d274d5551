#pragma once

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

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vakto {

class JournalColumn;
class TForm_Info;
class TForm_SpecialDovazeMessage;
struct RefreshMarks;

// The main window: the two journal columns, the information line, the outgoing status, the
// input area with its log fields, the connection button and the menu bar, and the two dialogs.
// It owns the station's session (Station), calls its slots and shows what its signals report; it
// waits for nothing on the network.
class TForm_Main : public QMainWindow {
    Q_OBJECT

public:
    // The window keeps its own copy of journal, the station's files.
    TForm_Main(StationState& state, const QString& settingsPath, const Journal& journal,
               FtpTimeouts timeouts = {}, QWidget* parent = nullptr,
               Station::TransportFactory makeTransport = {});
    ~TForm_Main() override;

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
    void DataModuleDestroy();
    // Called when the page server refuses the log-in.
    void SetLogInRefusedHandler(std::function<void()> handler);
    Station& StationSession() { return station_; }

    // The connection button's look: disconnected, logging in, connected.
    void ShowConnectionState(LinkState state);

    // --- The input area as Send reads it -------------------------------------------------
    QString InputText() const;
    LogFields LogFieldValues() const;

    // --- The window as the settings file carries it ---------------------------------------
    int WindowLeft() const;
    int WindowTop() const;
    int WindowHeight() const;  // outer height: client height + FrameAllowance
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
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Column { Blog, Log };

    // Returns the row's handle in its column.
    std::size_t InsertJournalRow(Column column, const QString& time, const QString& marker,
                                 const QString& text);
    void ShowRoute(const HistoryRoute& route, qint64 record);
    void ShowRecordsLive(const QList<qint64>& records);
    void CutBackColumns();
    void ShowFailure(const QString& message);
    WindowPlacement CurrentPlacement() const;
    void ApplyPlacement(const WindowPlacement& placement);
    void ClearInput();
    void ApplyFontSize(int n);
    void ResetGridCursor();
    // Places the journal columns and the bottom strip for the current outer height.
    void FormResize();
    // Any value other than 0 shows the log fields and shrinks the input line to four digits.
    void ShowLogFields(int logStyle);
    // The client area's height: the outer height less FrameAllowance.
    int ClientHeight() const;

    void BuildControls();
    void BuildMenus();
    void ConnectHandlers();
    int MenuBarHeight() const;
    JournalColumn& ColumnOf(Column column);
    void SetInfoline(const QString& text);
    void SetRefreshMarks(const RefreshMarks& marks);
    void SetInputColour(const QColor& colour);
    void OpenLink(const QString& path);
    void SetInputText(const QString& text);
    void ApplyInputLimit();
    void SetLabelBold(QLabel* label, bool bold);
    bool ConfirmDeletion(const QString& text);
    void ShowNetworkContactsState();
    // The steps of StartUp; reading the settings and the history run as handlers of their own,
    // so that a failure of either is shown and the start goes on.
    void StartUpSteps();
    void ReadSettingsFile();
    void WriteSettingsFile();

    // --- Event handlers: each is connected through Handled, which runs it inside RunHandler
    void Button_SendClick();
    void Button_ClearClick();
    void Button_NowClick();
    void Button_ConnectionClick();
    void RadioButton_BlogClick();
    void RadioButton_LogClick();
    void Edit_InputDblClick();
    void Edit_UTCStartDblClick();
    void Edit_UTCStopDblClick();
    void StringGridMouseDown();  // either journal column: back to the input line

    void Deletebuffer1Click();
    void Deletesent1Click();
    void DeleteADIFlog1Click();
    void DeleteOnServer1Click();
    void SpecialDovazemessage1Click();
    void Setinformation1Click();
    void Refresh15s1Click();
    void Refresh3min1Click();
    void Norefresh1Click();
    void Autoconnect1Click();
    void N81Click();
    void N101Click();
    void N121Click();
    void Freeinput1Click();
    void Logfields1Click();
    void Setup_CNCCheckClick();
    void Networkcontacts1Click();
    void Viewvaktopage1Click();
    void Vaktohelp1Click();
    void Firewallhelp1Click();
    void DNShelp1Click();
    void GPRShelp1Click();
    void VUSHFDXpeditions1Click();
    void QX7K1Click();

    // The slot for a handler: it runs inside Handle, so a failure goes to the error box.
    template <class... Args>
    auto Handled(void (TForm_Main::*handler)(Args...)) {
        return [this, handler](Args... args) {
            Handle([&] { (this->*handler)(std::forward<Args>(args)...); });
        };
    }
    // Runs a handler body; a failure goes to the error box and never crosses the event loop.
    template <class F>
    void Handle(F&& body);

    // The controls, named as in the form; the names are also their object names, by which
    // tests reach them.
    QLabel* Label_Blog = nullptr;
    QLabel* Label_Log = nullptr;
    QLabel* Label_Infoline = nullptr;
    JournalColumn* StringGrid_Blog = nullptr;
    JournalColumn* StringGrid_Log = nullptr;
    QRadioButton* RadioButton_Blog = nullptr;
    QRadioButton* RadioButton_Log = nullptr;
    QPushButton* Button_Clear = nullptr;
    QPushButton* Button_Now = nullptr;
    QLabel* Panel_OutgoingStatus = nullptr;
    QComboBox* ComboBox_Mode = nullptr;
    QComboBox* ComboBox_Band = nullptr;
    QWidget* Panel_Connection = nullptr;
    QPushButton* Button_Connection = nullptr;
    QLabel* Label_Prompt = nullptr;
    QLineEdit* Edit_Input = nullptr;
    QLineEdit* Edit_UTCStart = nullptr;
    QLineEdit* Edit_UTCStop = nullptr;
    QLineEdit* Edit_Callsign = nullptr;
    QLineEdit* Edit_SentReport = nullptr;
    QLineEdit* Edit_ReceivedReport = nullptr;
    QLineEdit* Edit_Locator = nullptr;
    QLineEdit* Edit_QSOInfo = nullptr;
    QPushButton* Button_Send = nullptr;

    // The menu bar and its items, named as in the form (the names are also the object names).
    QMenuBar* MainMenu1 = nullptr;  // the menu bar
    QMenu* MainMenu = nullptr;  // File
    QAction* Deletebuffer1 = nullptr;  // Delete outgoing (the queue)
    QAction* Deletesent1 = nullptr;  // Delete history
    QAction* DeleteADIFlog1 = nullptr;
    QAction* N4 = nullptr;  // N1 .. N10: separators
    QAction* DeleteOnServer1 = nullptr;
    QMenu* Refresh1 = nullptr;  // Internet
    QAction* SpecialDovazemessage1 = nullptr;
    QAction* N9 = nullptr;
    QAction* Setinformation1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Refresh15s1 = nullptr;
    QAction* Refresh3min1 = nullptr;
    QAction* Norefresh1 = nullptr;
    QMenu* Setup1 = nullptr;  // Setup
    QAction* Autoconnect1 = nullptr;
    QAction* N6 = nullptr;
    QMenu* Fontsize1 = nullptr;
    QAction* N81 = nullptr;
    QAction* N101 = nullptr;
    QAction* N121 = nullptr;
    QAction* N7 = nullptr;
    QMenu* Logstyle1 = nullptr;
    QAction* Freeinput1 = nullptr;
    QAction* Logfields1 = nullptr;
    QAction* N8 = nullptr;
    QAction* Setup_CNCCheck = nullptr;
    QAction* N10 = nullptr;
    QAction* Networkcontacts1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Viewvaktopage1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Vaktohelp1 = nullptr;
    QAction* Firewallhelp1 = nullptr;
    QAction* DNShelp1 = nullptr;
    QAction* GPRShelp1 = nullptr;
    QAction* N1 = nullptr;
    QAction* VUSHFDXpeditions1 = nullptr;
    QAction* QX7K1 = nullptr;  // the QX7K home page

    StationState& state_;
    Station station_;
    TForm_Info* infoDialog_ = nullptr;
    TForm_SpecialDovazeMessage* specialDialog_ = nullptr;
    bool startedUp_ = false;
    bool startUpQueued_ = false;
    std::function<void()> logInRefused_;
    // The rows of records posted while the link was busy, by record: their "*" goes when they
    // count as posted live.
    QHash<qint64, std::pair<Column, std::size_t>> provisionalRows_;
    // The input line's own length limit (255 as built, 4 or none once ShowLogFields ran). The
    // edit's limit is raised to the length of a longer text so that a limit never cuts a text.
    int inputLimit_ = 255;
    // The information line's whole text (the label may show it shortened).
    QString infolineText_;
    bool loadingHistory_ = false;  // SetInfoline only keeps the text while LoadHistory runs
};

template <class F>
void TForm_Main::Handle(F&& body) {
    RunHandler(this, std::forward<F>(body));
}

}  // namespace vakto
