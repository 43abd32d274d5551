// The main window's input area: Send, Clear and Now, the target choice, the log fields, the
// key filters and the connection button; and the binding of every control to its handler (the
// menu items are bound by their rows in MenuBar.cpp).
#include "app/AnsiInput.h"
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

void MainWindow::ConnectHandlers() {
    connect(sendButton, &QPushButton::clicked, this, Handled(&MainWindow::onSendClicked));
    connect(clearButton, &QPushButton::clicked, this, Handled(&MainWindow::onClearClicked));
    connect(nowButton, &QPushButton::clicked, this, Handled(&MainWindow::onNowClicked));
    connect(connectionButton, &QPushButton::clicked, this,
            Handled(&MainWindow::onConnectionClicked));
    // The handlers run when the choice changes, not on a click on the chosen button.
    connect(blogRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Handled(&MainWindow::onBlogChosen)();
    });
    connect(logRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Handled(&MainWindow::onLogChosen)();
    });

    for (QLineEdit* edit : {inputEdit, utcStartEdit, utcStopEdit, callsignEdit,
                            sentReportEdit, receivedReportEdit})
        edit->installEventFilter(this);
    for (QLineEdit* edit : {callsignEdit, sentReportEdit, receivedReportEdit, locatorEdit})
        MakeUpperCase(edit);
    // What the input line and the fields show is what is published.
    for (QLineEdit* edit : {inputEdit, utcStartEdit, utcStopEdit, callsignEdit, sentReportEdit,
                            receivedReportEdit, locatorEdit, qsoInfoEdit, modeList->lineEdit(),
                            bandList->lineEdit()})
        KeepToAnsi(edit);
    // Enter in the Mode and Band lists presses Send (eventFilter).
    for (QComboBox* list : {modeList, bandList}) {
        list->installEventFilter(this);
        list->lineEdit()->installEventFilter(this);
    }
    // A longer text set while a shorter limit was in force keeps the edit's limit up until the
    // text is short enough again.
    connect(inputEdit, &QLineEdit::textChanged, this, [this] { ApplyInputLimit(); });

    for (JournalColumn* column : {blogColumn, logColumn}) {
        connect(column, &JournalColumn::MousePressed, this,
                Handled(&MainWindow::onColumnPressed));
    }
}

// ---------------------------------------------------------------------------------------------
// Composer form

QString MainWindow::InputText() const { return inputEdit->text(); }

LogFields MainWindow::LogFieldValues() const {
    LogFields fields;
    fields.utcStart = utcStartEdit->text();
    fields.utcStop = utcStopEdit->text();
    fields.callsign = callsignEdit->text();
    fields.sentReport = sentReportEdit->text();
    fields.receivedReport = receivedReportEdit->text();
    fields.mode = modeList->currentText();
    fields.band = bandList->currentText();
    fields.bandIndex = BandIndex();
    fields.locator = locatorEdit->text();
    fields.qsoInfo = qsoInfoEdit->text();
    return fields;
}

void MainWindow::ClearInput() {
    inputEdit->clear();
    if (state_.InputTarget == InputTarget::Log) {
        for (QLineEdit* edit : {utcStartEdit, utcStopEdit, callsignEdit, sentReportEdit,
                                receivedReportEdit, locatorEdit, qsoInfoEdit})
            edit->clear();
    }
    inputEdit->setFocus();
}

void MainWindow::ShowLogFields(LogStyle logStyle) {
    const bool on = logStyle != LogStyle::FreeInput;
    inputEdit->resize(on ? 45 : 497, inputEdit->height());
    inputLimit_ = on ? 4 : NoLimit;
    ApplyInputLimit();
    inputEdit->setToolTip(on ? QStringLiteral("Logged MMDD") : QStringLiteral("Vakto information"));
    for (QWidget* field : {static_cast<QWidget*>(utcStartEdit), static_cast<QWidget*>(utcStopEdit),
                           static_cast<QWidget*>(callsignEdit),
                           static_cast<QWidget*>(sentReportEdit),
                           static_cast<QWidget*>(receivedReportEdit),
                           static_cast<QWidget*>(modeList), static_cast<QWidget*>(bandList),
                           static_cast<QWidget*>(locatorEdit), static_cast<QWidget*>(qsoInfoEdit)})
        field->setVisible(on);
}

void MainWindow::ApplyInputLimit() {
    // QLineEdit cuts its text to a smaller limit; a limit must only stop further typing.
    const int limit = qMax(inputLimit_, static_cast<int>(inputEdit->text().size()));
    if (inputEdit->maxLength() != limit) inputEdit->setMaxLength(limit);
}

void MainWindow::SetInputText(const QString& text) {
    if (text.size() > inputEdit->maxLength()) inputEdit->setMaxLength(text.size());
    ReplaceText(inputEdit, text);
}

void MainWindow::ReplaceText(QLineEdit* edit, const QString& text) {
    // An edit of the field's own, not a new text: Ctrl+Z brings back what it replaced, as after
    // any typing. A plain setText would forget the field's undo steps.
    edit->selectAll();
    edit->insert(text);
}

void MainWindow::SetInputColour(const QColor& colour) {
    QPalette palette = inputEdit->palette();
    palette.setColor(QPalette::Base, colour);
    inputEdit->setPalette(palette);
}

void MainWindow::SetLabelBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->adjustSize();
    // The information line keeps clear of the "Log" heading, whose width follows its weight.
    if (label == logLabel) SetInfoline(infolineText_);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void MainWindow::onSendClicked() {
    // A journal failure passes out before the input is cleared: the line stays for another try.
    Station::SendOutcome outcome = station_.Send(InputText(), LogFieldValues());
    if (outcome == Station::SendOutcome::AskCnc) {
        if (CurrentPrompts().AskYesCancel(this, CncQuestionText()) != Answer::Yes) return;
        outcome = station_.Send(InputText(), LogFieldValues(), true);
    }
    if (outcome == Station::SendOutcome::NoDate) {
        // The fields keep what was typed; the date goes into the input line.
        CurrentPrompts().ShowValidationError(this, MissingDateText());
        inputEdit->setFocus();
        return;
    }
    if (outcome == Station::SendOutcome::Posted) ClearInput();
}

void MainWindow::onClearClicked() {
    ClearInput();
}

void MainWindow::onNowClicked() {
    if (state_.LogStyle == LogStyle::Fields) {
        SetInputText(UtcStamp(UtcForm::MonthDay));
        ReplaceText(utcStartEdit, UtcStamp(UtcForm::Time));
        ReplaceText(utcStopEdit, UtcStamp(UtcForm::Time));
        // The stop field is hidden while the blog is the target; the input line then keeps
        // the focus.
        if (utcStopEdit->isVisibleTo(centralWidget()))
            utcStopEdit->setFocus();
        else
            inputEdit->setFocus();
    } else {
        SetInputText(InputWithTimeStamp(inputEdit->text()));
        inputEdit->setFocus();
    }
}

void MainWindow::onInputDoubleClicked() {
    if (state_.LogStyle == LogStyle::Fields) SetInputText(UtcStamp(UtcForm::MonthDay));
}

void MainWindow::onUtcStartDoubleClicked() {
    ReplaceText(utcStartEdit, UtcStamp(UtcForm::Time));
}

void MainWindow::onUtcStopDoubleClicked() {
    ReplaceText(utcStopEdit, UtcStamp(UtcForm::Time));
}

void MainWindow::onLogChosen() {
    state_.InputTarget = InputTarget::Log;
    SetLabelBold(blogLabel, false);
    SetLabelBold(logLabel, true);
    SetInputColour(LogBandColour);
    ShowLogFields(state_.LogStyle);
    inputEdit->setFocus();
}

void MainWindow::onBlogChosen() {
    state_.InputTarget = InputTarget::Blog;
    SetLabelBold(blogLabel, true);
    SetLabelBold(logLabel, false);
    SetInputColour(BlogBandColour);
    ShowLogFields(LogStyle::FreeInput);
    inputEdit->setFocus();
}

void MainWindow::onColumnPressed() {
    inputEdit->setFocus();
    ResetGridCursor();
}

void MainWindow::onConnectionClicked() {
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
    inputEdit->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys and double-clicks

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainMenuBar && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QAction* action = mainMenuBar->actionAt(help->pos());
        if (action && !action->menu() && !action->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), action->toolTip(), mainMenuBar);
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
            for (QComboBox* list : {modeList, bandList}) {
                if (watched != list && watched != list->lineEdit()) continue;
                if (list->view()->isVisible()) break;
                watched->event(event);
                if (sendButton->isEnabled()) sendButton->click();
                return true;
            }
        }
        const QString text = TypedCharacters(key);
        if (text.isEmpty()) return QMainWindow::eventFilter(watched, event);
        bool passes = true;
        for (const QChar c : text) {
            if (watched == inputEdit)
                passes = passes && InputKeyPasses(state_.LogStyle, state_.InputTarget, c);
            else if (watched == utcStartEdit || watched == utcStopEdit)
                passes = passes && KeyPasses(FieldFilter::UtcTime, c);
            else if (watched == callsignEdit)
                passes = passes && KeyPasses(FieldFilter::Callsign, c);
            else if (watched == sentReportEdit || watched == receivedReportEdit)
                passes = passes && KeyPasses(FieldFilter::Report, c);
        }
        if (!passes) return true;  // the character is discarded
    } else if (event->type() == QEvent::FocusOut && watched == inputEdit) {
        // The input line keeps its selection visible when it loses the focus; QLineEdit drops
        // it, so it is put back once the focus has moved on.
        const int start = inputEdit->selectionStart();
        const int length = static_cast<int>(inputEdit->selectedText().size());
        if (start >= 0 && length > 0) {
            const QString text = inputEdit->text();
            QTimer::singleShot(0, this, [this, start, length, text] {
                if (!inputEdit->hasFocus() && !inputEdit->hasSelectedText() &&
                    inputEdit->text() == text)
                    inputEdit->setSelection(start, length);
            });
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == inputEdit) {
            Handled(&MainWindow::onInputDoubleClicked)();
            return state_.LogStyle == LogStyle::Fields;
        }
        if (watched == utcStartEdit) {
            Handled(&MainWindow::onUtcStartDoubleClicked)();
            return true;
        }
        if (watched == utcStopEdit) {
            Handled(&MainWindow::onUtcStopDoubleClicked)();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Send is the window's default button: Enter that no control took presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        sendButton->isEnabled()) {
        event->accept();
        sendButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace vakto
