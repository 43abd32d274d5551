#pragma once

#include "app/Prompts.h"
#include "common/StationState.h"
#include "composer/Composer.h"
#include "journal/Journal.h"
#include "journal/JournalView.h"
#include "journal/Poster.h"
#include "server/ConnectionIndicator.h"
#include "server/ContactListener.h"
#include "server/FtpClient.h"
#include "server/ServerConnection.h"
#include "settings/Settings.h"

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>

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
// input area with its log fields, the connection button and the menu bar. It owns the FTP
// client, the server connection, the posting pipeline, the composer and the two dialogs.
class TForm_Main : public QMainWindow,
                   public JournalView,
                   public OutgoingStatus,
                   public ConnectionIndicator,
                   public SettingsWindow,
                   public ComposerForm {
    Q_OBJECT

public:
    // The window keeps its own copy of journal, the station's files.
    TForm_Main(StationState& state, const QString& settingsPath, const Journal& journal,
               FtpTimeouts timeouts = {}, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // --- Start-up and the journal view ---------------------------------------------------
    // The one-time start-up sequence; the first activation (or the first show) runs it, later
    // calls do nothing. Tests and benchmarks call it on a window that is not shown.
    void StartUp();
    // Reads the whole history into the journal view (part of StartUp; the start-up benchmark
    // times it alone).
    void LoadHistory();
    void ShowRecord(const QString& historyLine) override;
    void UpdateOutgoingStatus() override;
    // Saves the settings (the name is the settings data module's exit step); main calls it after the event loop while the window exists.
    // A failure shows the error box and the exit goes on.
    void DataModuleDestroy();
    // Called when the page server refuses the log-in, after the failure is shown.
    void SetLogInRefusedHandler(std::function<void()> handler);

    // --- Connection indicator ------------------------------------------------------------
    void ShowConnectionState(bool on) override;
    void NetworkBusy(bool busy) override;

    // --- Settings window -----------------------------------------------------------------
    int WindowLeft() const override;
    int WindowTop() const override;
    int WindowHeight() const override;  // outer height: client height + FrameAllowance
    void SetWindowLeft(int left) override;
    void SetWindowTop(int top) override;
    void SetWindowHeight(int height) override;
    int ModeIndex() const override;
    void SetModeIndex(int index) override;
    int BandIndex() const override;
    void SetBandIndex(int index) override;

    // --- Composer form -------------------------------------------------------------------
    QString InputText() const override;
    LogFields LogFieldValues() const override;
    bool ConfirmWithoutCnc() override;
    void ClearInput() override;

protected:
    bool event(QEvent* event) override;
    // A close during a network wait ends the wait; the window closes once the call is over.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Column { Blog, Log };

    void InsertJournalRow(Column column, const QString& time, const QString& marker,
                          const QString& text);
    void ApplyFontSize(int n);
    void ResetGridCursor();
    // Places the journal columns and the bottom strip for the current outer height.
    void FormResize();
    // Any value other than 0 shows the log fields and shrinks the input line to four digits.
    void ShowLogFields(int logStyle);
    // Listens while NetworkContacts is on, and shows on the menu item and in the caption when
    // contacts cannot be received.
    void ApplyNetworkContacts();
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
    // PostMessage, then the focus goes to the input line.
    void Post(int kind, int code, const QString& text);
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
    // Says why the page server is not reached in this run (a setting that cannot be used).
    void ShowConnectionBlocked();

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
    void PostNetworkContact(const LoggedContact& contact);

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
    QString settingsPath_;
    const Journal journal_;
    FtpClient ftp_;
    ServerConnection connection_;
    Poster poster_;
    Composer composer_;
    ContactListener contactListener_;
    TForm_Info* infoDialog_ = nullptr;
    TForm_SpecialDovazeMessage* specialDialog_ = nullptr;
    bool startedUp_ = false;
    bool startUpQueued_ = false;
    int busyDepth_ = 0;
    bool closeAfterNetwork_ = false;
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
