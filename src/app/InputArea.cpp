// The main window's input area: Send, Clear and Now, the target choice, the log fields, the
// key filters and the connection button; and the binding of every control and menu item to its
// handler.
#include "app/Colours.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "app/TypedKeys.h"
#include "common/UtcStamp.h"
#include "station/TextRules.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QMenuBar>
#include <QHelpEvent>

namespace vakto {

namespace {

constexpr int NoLimit = 32767;  // QLineEdit's own maximum

// Upper case as typed: every letter the operator enters shows and stays in upper case.
void MakeUpperCase(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = UpperCaseText(text);
        if (upper == text) return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

}  // namespace

void TForm_Main::ConnectHandlers() {
    connect(Button_Send, &QPushButton::clicked, this, Handled(&TForm_Main::Button_SendClick));
    connect(Button_Clear, &QPushButton::clicked, this, Handled(&TForm_Main::Button_ClearClick));
    connect(Button_Now, &QPushButton::clicked, this, Handled(&TForm_Main::Button_NowClick));
    connect(Button_Connection, &QPushButton::clicked, this,
            Handled(&TForm_Main::Button_ConnectionClick));
    // The handlers run when the choice changes, not on a click on the chosen button.
    connect(RadioButton_Blog, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Handled(&TForm_Main::RadioButton_BlogClick)();
    });
    connect(RadioButton_Log, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Handled(&TForm_Main::RadioButton_LogClick)();
    });

    for (QLineEdit* edit : {Edit_Input, Edit_UTCStart, Edit_UTCStop, Edit_Callsign,
                            Edit_SentReport, Edit_ReceivedReport})
        edit->installEventFilter(this);
    for (QLineEdit* edit : {Edit_Callsign, Edit_SentReport, Edit_ReceivedReport, Edit_Locator})
        MakeUpperCase(edit);
    // Enter in the Mode and Band lists presses Send (eventFilter).
    for (QComboBox* list : {ComboBox_Mode, ComboBox_Band}) {
        list->installEventFilter(this);
        list->lineEdit()->installEventFilter(this);
    }
    // A longer text set while a shorter limit was in force keeps the edit's limit up until the
    // text is short enough again.
    connect(Edit_Input, &QLineEdit::textChanged, this, [this] { ApplyInputLimit(); });

    for (JournalColumn* column : {StringGrid_Blog, StringGrid_Log}) {
        connect(column, &JournalColumn::MousePressed, this,
                Handled(&TForm_Main::StringGridMouseDown));
    }

    auto bind = [this](QAction* action, void (TForm_Main::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            // Qt ticks a checkable item itself before it reports the click; here every command
            // sets its own marks, so that automatic change is undone first.
            if (action->isCheckable()) action->setChecked(!checked);
            Handled(handler)();
        });
    };
    bind(Deletebuffer1, &TForm_Main::Deletebuffer1Click);
    bind(Deletesent1, &TForm_Main::Deletesent1Click);
    bind(DeleteADIFlog1, &TForm_Main::DeleteADIFlog1Click);
    bind(DeleteOnServer1, &TForm_Main::DeleteOnServer1Click);
    bind(SpecialDovazemessage1, &TForm_Main::SpecialDovazemessage1Click);
    bind(Setinformation1, &TForm_Main::Setinformation1Click);
    bind(Refresh15s1, &TForm_Main::Refresh15s1Click);
    bind(Refresh3min1, &TForm_Main::Refresh3min1Click);
    bind(Norefresh1, &TForm_Main::Norefresh1Click);
    bind(Autoconnect1, &TForm_Main::Autoconnect1Click);
    bind(N81, &TForm_Main::N81Click);
    bind(N101, &TForm_Main::N101Click);
    bind(N121, &TForm_Main::N121Click);
    bind(Freeinput1, &TForm_Main::Freeinput1Click);
    bind(Logfields1, &TForm_Main::Logfields1Click);
    bind(Setup_CNCCheck, &TForm_Main::Setup_CNCCheckClick);
    bind(Networkcontacts1, &TForm_Main::Networkcontacts1Click);
    bind(Viewvaktopage1, &TForm_Main::Viewvaktopage1Click);
    bind(Vaktohelp1, &TForm_Main::Vaktohelp1Click);
    bind(Firewallhelp1, &TForm_Main::Firewallhelp1Click);
    bind(DNShelp1, &TForm_Main::DNShelp1Click);
    bind(GPRShelp1, &TForm_Main::GPRShelp1Click);
    bind(VUSHFDXpeditions1, &TForm_Main::VUSHFDXpeditions1Click);
    bind(QX7K1, &TForm_Main::QX7K1Click);
}

// ---------------------------------------------------------------------------------------------
// Composer form

QString TForm_Main::InputText() const { return Edit_Input->text(); }

LogFields TForm_Main::LogFieldValues() const {
    LogFields fields;
    fields.utcStart = Edit_UTCStart->text();
    fields.utcStop = Edit_UTCStop->text();
    fields.callsign = Edit_Callsign->text();
    fields.sentReport = Edit_SentReport->text();
    fields.receivedReport = Edit_ReceivedReport->text();
    fields.mode = ComboBox_Mode->currentText();
    fields.band = ComboBox_Band->currentText();
    fields.bandIndex = BandIndex();
    fields.locator = Edit_Locator->text();
    fields.qsoInfo = Edit_QSOInfo->text();
    return fields;
}

void TForm_Main::ClearInput() {
    Edit_Input->clear();
    if (state_.InputTarget == InputTarget::Log) {
        for (QLineEdit* edit : {Edit_UTCStart, Edit_UTCStop, Edit_Callsign, Edit_SentReport,
                                Edit_ReceivedReport, Edit_Locator, Edit_QSOInfo})
            edit->clear();
    }
    Edit_Input->setFocus();
}

void TForm_Main::ShowLogFields(int logStyle) {
    const bool on = logStyle != LogStyle::FreeInput;
    Edit_Input->resize(on ? 45 : 497, Edit_Input->height());
    inputLimit_ = on ? 4 : NoLimit;
    ApplyInputLimit();
    Edit_Input->setToolTip(on ? QStringLiteral("Logged MMDD") : QStringLiteral("Vakto information"));
    for (QWidget* field : {static_cast<QWidget*>(Edit_UTCStart), static_cast<QWidget*>(Edit_UTCStop),
                           static_cast<QWidget*>(Edit_Callsign),
                           static_cast<QWidget*>(Edit_SentReport),
                           static_cast<QWidget*>(Edit_ReceivedReport),
                           static_cast<QWidget*>(ComboBox_Mode), static_cast<QWidget*>(ComboBox_Band),
                           static_cast<QWidget*>(Edit_Locator), static_cast<QWidget*>(Edit_QSOInfo)})
        field->setVisible(on);
}

void TForm_Main::ApplyInputLimit() {
    // QLineEdit cuts its text to a smaller limit; a limit must only stop further typing.
    const int limit = qMax(inputLimit_, static_cast<int>(Edit_Input->text().size()));
    if (Edit_Input->maxLength() != limit) Edit_Input->setMaxLength(limit);
}

void TForm_Main::SetInputText(const QString& text) {
    if (text.size() > Edit_Input->maxLength()) Edit_Input->setMaxLength(text.size());
    Edit_Input->setText(text);
}

void TForm_Main::SetInputColour(const QColor& colour) {
    QPalette palette = Edit_Input->palette();
    palette.setColor(QPalette::Base, colour);
    Edit_Input->setPalette(palette);
}

void TForm_Main::SetLabelBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->adjustSize();
    // The information line keeps clear of the "Log" heading, whose width follows its weight.
    if (label == Label_Log) SetInfoline(infolineText_);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm_Main::Button_SendClick() {
    // A journal failure passes out before the input is cleared: the line stays for another try.
    Station::SendOutcome outcome = station_.Send(InputText(), LogFieldValues());
    if (outcome == Station::SendOutcome::AskCnc) {
        if (CurrentPrompts().AskYesCancel(this, CncQuestionText()) != Answer::Yes) return;
        outcome = station_.Send(InputText(), LogFieldValues(), true);
    }
    if (outcome == Station::SendOutcome::Posted) ClearInput();
}

void TForm_Main::Button_ClearClick() {
    ClearInput();
}

void TForm_Main::Button_NowClick() {
    if (state_.LogStyle == LogStyle::Fields) {
        SetInputText(UtcStamp(UtcForm::MonthDay));
        Edit_UTCStart->setText(UtcStamp(UtcForm::Time));
        Edit_UTCStop->setText(UtcStamp(UtcForm::Time));
        // The stop field is hidden while the blog is the target; the input line then keeps
        // the focus.
        if (Edit_UTCStop->isVisibleTo(centralWidget()))
            Edit_UTCStop->setFocus();
        else
            Edit_Input->setFocus();
    } else {
        SetInputText(InputWithTimeStamp(Edit_Input->text()));
        Edit_Input->setFocus();
    }
}

void TForm_Main::Edit_InputDblClick() {
    if (state_.LogStyle == LogStyle::Fields) SetInputText(UtcStamp(UtcForm::MonthDay));
}

void TForm_Main::Edit_UTCStartDblClick() {
    Edit_UTCStart->setText(UtcStamp(UtcForm::Time));
}

void TForm_Main::Edit_UTCStopDblClick() {
    Edit_UTCStop->setText(UtcStamp(UtcForm::Time));
}

void TForm_Main::RadioButton_LogClick() {
    state_.InputTarget = InputTarget::Log;
    SetLabelBold(Label_Blog, false);
    SetLabelBold(Label_Log, true);
    SetInputColour(LogBandColour);
    ShowLogFields(state_.LogStyle);
    Edit_Input->setFocus();
}

void TForm_Main::RadioButton_BlogClick() {
    state_.InputTarget = InputTarget::Blog;
    SetLabelBold(Label_Blog, true);
    SetLabelBold(Label_Log, false);
    SetInputColour(BlogBandColour);
    ShowLogFields(LogStyle::FreeInput);
    Edit_Input->setFocus();
}

void TForm_Main::StringGridMouseDown() {
    Edit_Input->setFocus();
    ResetGridCursor();
}

void TForm_Main::Button_ConnectionClick() {
    switch (station_.Link()) {
    case LinkState::Disconnected: {
        const QString blocked = station_.ConnectionBlockedText();
        if (!blocked.isEmpty()) ShowFailure(blocked);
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
    Edit_Input->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys and double-clicks

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MainMenu1 && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QAction* action = MainMenu1->actionAt(help->pos());
        if (action && !action->menu() && !action->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), action->toolTip(), MainMenu1);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the Mode or Band list presses Send whether or not the item was changed.
            // The list takes the key first (a typed item is matched to the list's items). While
            // the drop-down is open the key goes to it and chooses an item instead.
            for (QComboBox* list : {ComboBox_Mode, ComboBox_Band}) {
                if (watched != list && watched != list->lineEdit()) continue;
                if (list->view()->isVisible()) break;
                watched->event(event);
                if (Button_Send->isEnabled()) Button_Send->click();
                return true;
            }
        }
        const QString text = TypedCharacters(key);
        if (text.isEmpty()) return QMainWindow::eventFilter(watched, event);
        bool passes = true;
        for (const QChar c : text) {
            if (watched == Edit_Input)
                passes = passes && InputKeyPasses(state_.LogStyle, state_.InputTarget, c);
            else if (watched == Edit_UTCStart || watched == Edit_UTCStop)
                passes = passes && KeyPasses(FieldFilter::UtcTime, c);
            else if (watched == Edit_Callsign)
                passes = passes && KeyPasses(FieldFilter::Callsign, c);
            else if (watched == Edit_SentReport || watched == Edit_ReceivedReport)
                passes = passes && KeyPasses(FieldFilter::Report, c);
        }
        if (!passes) return true;  // the character is discarded
    } else if (event->type() == QEvent::FocusOut && watched == Edit_Input) {
        // The input line keeps its selection visible when it loses the focus; QLineEdit drops
        // it, so it is put back once the focus has moved on.
        const int start = Edit_Input->selectionStart();
        const int length = static_cast<int>(Edit_Input->selectedText().size());
        if (start >= 0 && length > 0) {
            const QString text = Edit_Input->text();
            QTimer::singleShot(0, this, [this, start, length, text] {
                if (!Edit_Input->hasFocus() && !Edit_Input->hasSelectedText() &&
                    Edit_Input->text() == text)
                    Edit_Input->setSelection(start, length);
            });
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Edit_Input) {
            Handled(&TForm_Main::Edit_InputDblClick)();
            return state_.LogStyle == LogStyle::Fields;
        }
        if (watched == Edit_UTCStart) {
            Handled(&TForm_Main::Edit_UTCStartDblClick)();
            return true;
        }
        if (watched == Edit_UTCStop) {
            Handled(&TForm_Main::Edit_UTCStopDblClick)();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_Main::keyPressEvent(QKeyEvent* event) {
    // Send is the window's default button: Enter that no control took presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        Button_Send->isEnabled()) {
        event->accept();
        Button_Send->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace vakto
