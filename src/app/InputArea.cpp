#include "app/InputArea.h"

#include "adif/Bands.h"
#include "app/AnsiInput.h"
#include "app/Colours.h"
#include "app/ControlStyle.h"
#include "app/Prompts.h"
#include "app/TextFit.h"
#include "app/TypedKeys.h"
#include "app/WindowLayout.h"
#include "common/TextCase.h"
#include "common/UtcStamp.h"
#include "settings/StationInfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include <initializer_list>
#include <iterator>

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

InputArea::InputArea(const StationState& state, QWidget* client)
    : QObject(client), state_(state), client_(client) {
    BuildControls();
    ConnectControls();
}

template <class F>
void InputArea::Handle(F&& body) {
    RunHandler(client_->window(), std::forward<F>(body));
}

void InputArea::BuildControls() {
    QWidget* client = client_;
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

    blogRadio_ = radio("blogRadio", QStringLiteral("&Blog"),
                       QStringLiteral("Input goes to the blog"), QRect(9, 410, 56, 21));
    blogRadio_->setChecked(true);
    logRadio_ = radio("logRadio", QStringLiteral("&Log"),
                      QStringLiteral("Input goes to the log"), QRect(64, 410, 48, 21));
    clearButton_ = MakeButton(client, "clearButton", QStringLiteral("&Clear"),
                              QStringLiteral("Clear input line"), QRect(112, 406, 57, 25));
    nowButton_ = MakeButton(client, "nowButton", QStringLiteral("&Now"),
                            QStringLiteral("Insert now time in the input (UTC)"),
                            QRect(176, 406, 57, 25));

    modeList_ = combo("modeList", QStringLiteral("TX and RX modes combined"),
                      ModeListItems(), 0, QRect(360, 408, 73, 24));
    bandList_ = combo("bandList", QStringLiteral("Band"),
                      BandListItems(), 2, QRect(444, 408, 75, 24));
    FitListFonts({modeList_, bandList_}, FixedFont(10));

    // The prompt sign fills the room before the input line, in the designed size or the
    // largest that fits there.
    constexpr int PromptWidth = 16;
    promptLabel_ = new QLabel(QStringLiteral(">"), client);
    promptLabel_->setObjectName(QStringLiteral("promptLabel"));
    promptLabel_->setTextFormat(Qt::PlainText);
    promptLabel_->setFont(FontThatFits(FixedFont(16), {QStringLiteral(">")}, PromptWidth));
    promptLabel_->setGeometry(QRect(8, 430, PromptWidth, 25));

    inputEdit_ = edit("inputEdit", QStringLiteral("Vakto information"), QRect(24, 433, 495, 21),
                      255, false);
    SetInputColour(Olive);
    promptLabel_->setBuddy(inputEdit_);
    utcStartEdit_ = edit("utcStartEdit", QStringLiteral("UTC Start"), QRect(72, 433, 45, 21), 4,
                         true);
    utcStopEdit_ = edit("utcStopEdit", QStringLiteral("UTC Stop"), QRect(120, 433, 45, 21), 4,
                        true);
    callsignEdit_ = edit("callsignEdit", QStringLiteral("Callsign"), QRect(168, 433, 125, 21),
                         0, true);
    sentReportEdit_ = edit("sentReportEdit", QStringLiteral("Sent report"),
                           QRect(296, 433, 35, 21), 3, true);
    receivedReportEdit_ = edit("receivedReportEdit", QStringLiteral("Received report"),
                               QRect(336, 433, 35, 21), 3, true);
    locatorEdit_ = edit("locatorEdit", QStringLiteral("Locator (max 6 chars)"),
                        QRect(376, 433, 75, 21), ContactLocatorLength, true);
    qsoInfoEdit_ = edit("qsoInfoEdit", QStringLiteral("Additional QSO info"),
                        QRect(456, 433, 65, 21), 0, true);

    sendButton_ = MakeButton(client, "sendButton", QStringLiteral("&Send"),
                             QStringLiteral("Send input to outgoing buffer"), QRect(527, 433, 59, 21));
    sendButton_->setDefault(true);

    QWidget* order[] = {inputEdit_,     utcStartEdit_, utcStopEdit_, callsignEdit_,
                        sentReportEdit_, receivedReportEdit_, locatorEdit_, qsoInfoEdit_,
                        modeList_,      bandList_,     logRadio_,    blogRadio_,
                        sendButton_,    clearButton_,  nowButton_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void InputArea::ConnectControls() {
    connect(sendButton_, &QPushButton::clicked, this, &InputArea::SendClicked);
    connect(clearButton_, &QPushButton::clicked, this, [this] { Handle([this] { ClearInput(); }); });
    connect(nowButton_, &QPushButton::clicked, this, [this] { Handle([this] { NowClicked(); }); });
    // The target changes when the choice changes, not on a click on the chosen button.
    connect(blogRadio_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) emit TargetChosen(InputTarget::Blog);
    });
    connect(logRadio_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) emit TargetChosen(InputTarget::Log);
    });

    for (QLineEdit* edit : {inputEdit_, utcStartEdit_, utcStopEdit_, callsignEdit_,
                            sentReportEdit_, receivedReportEdit_})
        edit->installEventFilter(this);
    for (QLineEdit* edit : {callsignEdit_, sentReportEdit_, receivedReportEdit_, locatorEdit_})
        MakeUpperCase(edit);
    // What the input line and the fields show is what is published.
    for (QLineEdit* edit : {inputEdit_, utcStartEdit_, utcStopEdit_, callsignEdit_, sentReportEdit_,
                            receivedReportEdit_, locatorEdit_, qsoInfoEdit_, modeList_->lineEdit(),
                            bandList_->lineEdit()})
        KeepToAnsi(edit);
    // Enter in the Mode and Band lists presses Send (eventFilter).
    for (QComboBox* list : {modeList_, bandList_}) {
        list->installEventFilter(this);
        list->lineEdit()->installEventFilter(this);
    }
    // A longer text set while a shorter limit was in force keeps the edit's limit up until the
    // text is short enough again.
    connect(inputEdit_, &QLineEdit::textChanged, this, [this] { ApplyInputLimit(); });
}

// ---------------------------------------------------------------------------------------------
// The input as Send reads it

QString InputArea::InputText() const { return inputEdit_->text(); }

LogFields InputArea::LogFieldValues() const {
    LogFields fields;
    fields.utcStart = utcStartEdit_->text();
    fields.utcStop = utcStopEdit_->text();
    fields.callsign = callsignEdit_->text();
    fields.sentReport = sentReportEdit_->text();
    fields.receivedReport = receivedReportEdit_->text();
    fields.mode = modeList_->currentText();
    fields.band = bandList_->currentText();
    fields.bandIndex = BandIndex();
    fields.locator = locatorEdit_->text();
    fields.qsoInfo = qsoInfoEdit_->text();
    return fields;
}

void InputArea::ClearInput() {
    inputEdit_->clear();
    if (state_.InputTarget == InputTarget::Log) {
        for (QLineEdit* edit : {utcStartEdit_, utcStopEdit_, callsignEdit_, sentReportEdit_,
                                receivedReportEdit_, locatorEdit_, qsoInfoEdit_})
            edit->clear();
    }
    inputEdit_->setFocus();
}

void InputArea::FocusInput() { inputEdit_->setFocus(); }

// ---------------------------------------------------------------------------------------------
// What the area shows

void InputArea::ShowLogFields(LogStyle logStyle) {
    const bool on = logStyle != LogStyle::FreeInput;
    inputEdit_->resize(on ? 45 : 497, inputEdit_->height());
    inputLimit_ = on ? 4 : NoLimit;
    ApplyInputLimit();
    inputEdit_->setToolTip(on ? QStringLiteral("Logged MMDD") : QStringLiteral("Vakto information"));
    for (QWidget* field : {static_cast<QWidget*>(utcStartEdit_), static_cast<QWidget*>(utcStopEdit_),
                           static_cast<QWidget*>(callsignEdit_),
                           static_cast<QWidget*>(sentReportEdit_),
                           static_cast<QWidget*>(receivedReportEdit_),
                           static_cast<QWidget*>(modeList_), static_cast<QWidget*>(bandList_),
                           static_cast<QWidget*>(locatorEdit_), static_cast<QWidget*>(qsoInfoEdit_)})
        field->setVisible(on);
}

void InputArea::ShowTarget(InputTarget target, LogStyle logStyle) {
    const bool log = target == InputTarget::Log;
    SetInputColour(log ? LogBandColour : BlogBandColour);
    ShowLogFields(log ? logStyle : LogStyle::FreeInput);
    inputEdit_->setFocus();
}

bool InputArea::LogChosen() const { return logRadio_->isChecked(); }

void InputArea::ApplyInputLimit() {
    // QLineEdit cuts its text to a smaller limit; a limit must only stop further typing.
    const int limit = qMax(inputLimit_, static_cast<int>(inputEdit_->text().size()));
    if (inputEdit_->maxLength() != limit) inputEdit_->setMaxLength(limit);
}

void InputArea::SetInputText(const QString& text) {
    if (text.size() > inputEdit_->maxLength()) inputEdit_->setMaxLength(text.size());
    ReplaceText(inputEdit_, text);
}

void InputArea::ReplaceText(QLineEdit* edit, const QString& text) {
    // An edit of the field's own, not a new text: Ctrl+Z brings back what it replaced, as after
    // any typing. A plain setText would forget the field's undo steps.
    edit->selectAll();
    edit->insert(text);
}

void InputArea::SetInputColour(const QColor& colour) {
    QPalette palette = inputEdit_->palette();
    palette.setColor(QPalette::Base, colour);
    inputEdit_->setPalette(palette);
}

int InputArea::ModeIndex() const { return SelectedIndex(modeList_); }
void InputArea::SetModeIndex(int index) { SelectIndex(modeList_, index); }
int InputArea::BandIndex() const { return SelectedIndex(bandList_); }
void InputArea::SetBandIndex(int index) { SelectIndex(bandList_, index); }

void InputArea::PlaceRows(const BottomStrip& strip) {
    auto top = [](QWidget* widget, int y) { widget->move(widget->x(), y); };
    top(blogRadio_, strip.radioTop);
    top(logRadio_, strip.radioTop);
    top(clearButton_, strip.clearNowTop);
    top(nowButton_, strip.clearNowTop);
    top(modeList_, strip.statusTop);
    top(bandList_, strip.statusTop);
    top(promptLabel_, strip.promptTop);
    for (QWidget* widget : {static_cast<QWidget*>(inputEdit_), static_cast<QWidget*>(utcStartEdit_),
                            static_cast<QWidget*>(utcStopEdit_), static_cast<QWidget*>(callsignEdit_),
                            static_cast<QWidget*>(sentReportEdit_),
                            static_cast<QWidget*>(receivedReportEdit_),
                            static_cast<QWidget*>(locatorEdit_), static_cast<QWidget*>(qsoInfoEdit_),
                            static_cast<QWidget*>(sendButton_)})
        top(widget, strip.inputTop);
}

bool InputArea::PressSend() {
    if (!sendButton_->isEnabled()) return false;
    sendButton_->click();
    return true;
}

QWidget* InputArea::LastInTabOrder() const { return nowButton_; }

// ---------------------------------------------------------------------------------------------
// Now and the double-clicks

void InputArea::NowClicked() {
    if (state_.LogStyle == LogStyle::Fields) {
        SetInputText(UtcStamp(UtcForm::MonthDay));
        ReplaceText(utcStartEdit_, UtcStamp(UtcForm::Time));
        ReplaceText(utcStopEdit_, UtcStamp(UtcForm::Time));
        // The stop field is hidden while the blog is the target; the input line then keeps
        // the focus.
        if (utcStopEdit_->isVisibleTo(client_))
            utcStopEdit_->setFocus();
        else
            inputEdit_->setFocus();
    } else {
        SetInputText(InputWithTimeStamp(inputEdit_->text()));
        inputEdit_->setFocus();
    }
}

void InputArea::InputDoubleClicked() {
    if (state_.LogStyle == LogStyle::Fields) SetInputText(UtcStamp(UtcForm::MonthDay));
}

void InputArea::UtcStartDoubleClicked() { ReplaceText(utcStartEdit_, UtcStamp(UtcForm::Time)); }

void InputArea::UtcStopDoubleClicked() { ReplaceText(utcStopEdit_, UtcStamp(UtcForm::Time)); }

// ---------------------------------------------------------------------------------------------
// Keys and double-clicks

bool InputArea::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the Mode or Band list presses Send whether or not the item was changed.
            // The list takes the key first (a typed item is matched to the list's items). While
            // the drop-down is open the key goes to it and chooses an item instead.
            for (QComboBox* list : {modeList_, bandList_}) {
                if (watched != list && watched != list->lineEdit()) continue;
                if (list->view()->isVisible()) break;
                watched->event(event);
                PressSend();
                return true;
            }
        }
        const QString text = TypedCharacters(key);
        if (text.isEmpty()) return QObject::eventFilter(watched, event);
        bool passes = true;
        for (const QChar c : text) {
            if (watched == inputEdit_)
                passes = passes && InputKeyPasses(state_.LogStyle, state_.InputTarget, c);
            else if (watched == utcStartEdit_ || watched == utcStopEdit_)
                passes = passes && KeyPasses(FieldFilter::UtcTime, c);
            else if (watched == callsignEdit_)
                passes = passes && KeyPasses(FieldFilter::Callsign, c);
            else if (watched == sentReportEdit_ || watched == receivedReportEdit_)
                passes = passes && KeyPasses(FieldFilter::Report, c);
        }
        if (!passes) return true;  // the character is discarded
    } else if (event->type() == QEvent::FocusOut && watched == inputEdit_) {
        // The input line keeps its selection visible when it loses the focus; QLineEdit drops
        // it, so it is put back once the focus has moved on.
        const int start = inputEdit_->selectionStart();
        const int length = static_cast<int>(inputEdit_->selectedText().size());
        if (start >= 0 && length > 0) {
            const QString text = inputEdit_->text();
            QTimer::singleShot(0, this, [this, start, length, text] {
                if (!inputEdit_->hasFocus() && !inputEdit_->hasSelectedText() &&
                    inputEdit_->text() == text)
                    inputEdit_->setSelection(start, length);
            });
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == inputEdit_) {
            Handle([this] { InputDoubleClicked(); });
            return state_.LogStyle == LogStyle::Fields;
        }
        if (watched == utcStartEdit_) {
            Handle([this] { UtcStartDoubleClicked(); });
            return true;
        }
        if (watched == utcStopEdit_) {
            Handle([this] { UtcStopDoubleClicked(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vakto
