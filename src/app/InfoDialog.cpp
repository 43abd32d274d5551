#include "app/InfoDialog.h"

#include "app/DialogPlacement.h"
#include "app/Prompts.h"
#include "app/TextFit.h"
#include "app/TypedKeys.h"
#include "common/VaktoError.h"
#include "station/TextRules.h"
#include "settings/StationInfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace vakto {

namespace {

constexpr int ExtensionLength = 3;
constexpr int LocatorLength = 8;

// Shows letters in upper case as they are typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = UpperCaseText(input);
        return Acceptable;
    }
};

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* MakeUpperCaseEdit(QWidget* parent, int maxLength, const QString& hint, int x, int y,
                             int width, int height) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setValidator(new UpperCaseValidator(edit));
    edit->setToolTip(hint);
    edit->setGeometry(x, y, width, height);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& hint, int x, int y,
                        int width, int height) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(hint);
    button->setGeometry(x, y, width, height);
    return button;
}

// Drops the characters that may not be typed into the locator field, control characters such
// as Ctrl+V included. Editing keys (backspace, arrows, Delete) and Enter and Esc for the dialog's
// buttons type nothing and pass on.
class LocatorKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            for (QChar c : TypedCharacters(static_cast<QKeyEvent*>(event)))
                if (!LocatorKeyPasses(c)) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The length limit of a field only stops typing: a longer stored value (possible only through
// the settings file) is shown and kept whole.
void SetWholeText(QLineEdit* edit, int limit, const QString& text) {
    edit->setMaxLength(qMax(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

QSpinBox* MakeSpin(QWidget* parent, int min, int max, const QString& hint, int x, int y,
                   int width) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setToolTip(hint);
    spin->setGeometry(x, y, width, 22);
    return spin;
}

}  // namespace

TForm_Info::TForm_Info(StationState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(state) {
    setWindowTitle(QStringLiteral("Change DX-pedition information"));
    setFixedSize(242, 157);

    Label_CallsignHeader = MakeLabel(this, QStringLiteral("Callsign: "), 8, 8);

    Edit_LE = MakeUpperCaseEdit(this, ExtensionLength, QStringLiteral("Optional DXCC extention"), 64, 6, 33, 21);
    Label_LEShash = MakeLabel(this, QStringLiteral("/"), 104, 8);
    Label_Callsign = MakeLabel(this, state_.StationCall, 112, 8);
    Label1 = MakeLabel(this, QStringLiteral("/"), 192, 8);
    Edit_RE = MakeUpperCaseEdit(
        this, ExtensionLength, QStringLiteral("Optional call extention like, /P, /3, /A and /MM etc."), 200, 6, 33,
        21);

    Label_locator = MakeLabel(this, QStringLiteral("&Locator:"), 8, 34);
    Edit_Locator = MakeUpperCaseEdit(this, LocatorLength, QStringLiteral("DX-pedition locator"), 64, 32, 57, 21);
    Label_locator->setBuddy(Edit_Locator);
    Edit_Locator->installEventFilter(new LocatorKeyFilter(Edit_Locator));

    Label_StartDate = MakeLabel(this, QStringLiteral("&Start date:"), 8, 66);
    Label_StartDate->setToolTip(QStringLiteral("Start date of DX-pedition [YYYY-MM-DD]"));
    SpinEdit_StartY = MakeSpin(this, FirstYear, LastYear, QStringLiteral("Year"), 64, 64, 65);
    SpinEdit_StartM = MakeSpin(this, 1, 12, QStringLiteral("Month"), 136, 64, 49);
    SpinEdit_StartD = MakeSpin(this, 1, 31, QStringLiteral("Day"), 192, 64, 41);
    Label_StartDate->setBuddy(SpinEdit_StartY);

    Label5 = MakeLabel(this, QStringLiteral("&End date:"), 8, 98);
    Label5->setToolTip(QStringLiteral("End date of DX-pedition [YYYY-MM-DD]"));
    SpinEdit_EndY = MakeSpin(this, FirstYear, LastYear, QStringLiteral("Year"), 64, 96, 65);
    SpinEdit_EndM = MakeSpin(this, 1, 12, QStringLiteral("Month"), 136, 96, 49);
    SpinEdit_EndD = MakeSpin(this, 1, 31, QStringLiteral("Day"), 192, 96, 41);
    Label5->setBuddy(SpinEdit_EndY);

    Button_OK = MakeButton(this, QStringLiteral("&OK"), QStringLiteral("Confirm changes"), 80, 128,
                           75, 25);
    Button_OK->setDefault(true);
    Button_Cancel = MakeButton(this, QStringLiteral("&Cancel"), QStringLiteral("Cancel changes"), 160,
                               128, 75, 25);

    // The labels in front of the fields end before the fields start: the dialog's designed
    // font or, where that runs wider, a slightly smaller size of it.
    labelFont_ = FontThatFits(QFont(QStringLiteral("MS Sans Serif"), 8),
                              {ShownCaption(Label_CallsignHeader->text()),
                               ShownCaption(Label_locator->text()),
                               ShownCaption(Label_StartDate->text()),
                               ShownCaption(Label5->text())},
                              FieldColumn - 8 - LabelGap);
    for (QLabel* label : {Label_CallsignHeader, Label_LEShash, Label1, Label_locator,
                          Label_StartDate, Label5}) {
        label->setFont(labelFont_);
        label->adjustSize();
    }
    SetCallsignLabel();

    setObjectName(QStringLiteral("Form_Info"));
    const std::pair<QObject*, const char*> names[] = {
        {Label_CallsignHeader, "Label_CallsignHeader"}, {Edit_LE, "Edit_LE"},
        {Label_LEShash, "Label_LEShash"}, {Label_Callsign, "Label_Callsign"}, {Label1, "Label1"},
        {Edit_RE, "Edit_RE"}, {Label_locator, "Label_locator"}, {Edit_Locator, "Edit_Locator"},
        {Label_StartDate, "Label_StartDate"}, {SpinEdit_StartY, "SpinEdit_StartY"},
        {SpinEdit_StartM, "SpinEdit_StartM"}, {SpinEdit_StartD, "SpinEdit_StartD"},
        {Label5, "Label5"}, {SpinEdit_EndY, "SpinEdit_EndY"}, {SpinEdit_EndM, "SpinEdit_EndM"},
        {SpinEdit_EndD, "SpinEdit_EndD"}, {Button_OK, "Button_OK"},
        {Button_Cancel, "Button_Cancel"}};
    for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));

    connect(Button_OK, &QPushButton::clicked, this, [this] {
        if (Button_OKClick()) accept();
    });
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm_Info::ShowInfoModal() {
    FormActivate();
    Edit_LE->setFocus();
    CentreOnOwner(this);
    return exec();
}

void TForm_Info::FormActivate() {
    SetWholeText(Edit_LE, ExtensionLength, UpperCaseText(state_.LeftExt));
    SetCallsignLabel();
    SetWholeText(Edit_RE, ExtensionLength, UpperCaseText(state_.RightExt));
    SetWholeText(Edit_Locator, LocatorLength, UpperCaseText(state_.Locator));

    // The date fields are filled in order; a part that is no number stops the filling there, so
    // that field and those after it keep the values they had.
    try {
        SpinEdit_StartY->setValue(DatePartOf(state_.StartDate, DateField::Year));
        SpinEdit_StartM->setValue(DatePartOf(state_.StartDate, DateField::Month));
        SpinEdit_StartD->setValue(DatePartOf(state_.StartDate, DateField::Day));
        SpinEdit_EndY->setValue(DatePartOf(state_.EndDate, DateField::Year));
        SpinEdit_EndM->setValue(DatePartOf(state_.EndDate, DateField::Month));
        SpinEdit_EndD->setValue(DatePartOf(state_.EndDate, DateField::Day));
    } catch (const VaktoError& error) {
        CurrentPrompts().ShowError(this, error.message());
    }
}

void TForm_Info::SetCallsignLabel() {
    // The callsign stands between the two "/" labels.
    SetFittedText(Label_Callsign, labelFont_, state_.StationCall,
                  Label1->x() - Label_Callsign->x() - LabelGap);
}

bool TForm_Info::Button_OKClick() {
    // A value still being typed into a spin field counts as entered.
    for (QSpinBox* spin : {SpinEdit_StartY, SpinEdit_StartM, SpinEdit_StartD, SpinEdit_EndY,
                           SpinEdit_EndM, SpinEdit_EndD})
        spin->interpretText();

    const QString locator = Edit_Locator->text();
    if (IsValidLocator(locator) <= 0) {
        CurrentPrompts().ShowValidationError(this, QStringLiteral("Invalid locator!"));
        Edit_Locator->setFocus();
        return false;
    }
    const QString start =
        DateText(SpinEdit_StartY->value(), SpinEdit_StartM->value(), SpinEdit_StartD->value());
    const QString end =
        DateText(SpinEdit_EndY->value(), SpinEdit_EndM->value(), SpinEdit_EndD->value());
    if (QString::compare(end, start, Qt::CaseSensitive) < 0) {
        CurrentPrompts().ShowValidationError(this, QStringLiteral("End date before start date!"));
        SpinEdit_EndY->setFocus();
        return false;
    }
    // Every check passed: only now does anything reach the station state.
    state_.Locator = locator;
    state_.LeftExt = Edit_LE->text();
    state_.RightExt = Edit_RE->text();
    state_.StartDate = start;
    state_.EndDate = end;
    return true;
}

}  // namespace vakto
