#include "app/InfoDialog.h"

#include "app/AnsiInput.h"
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
    // Letters in upper case as they are typed or pasted, and only what can be published.
    KeepToAnsi(edit, /*upperCase=*/true);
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

InfoDialog::InfoDialog(StationState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(state) {
    setWindowTitle(QStringLiteral("Change DX-pedition information"));
    setFixedSize(242, 157);

    callsignHeaderLabel = MakeLabel(this, QStringLiteral("Callsign: "), 8, 8);

    leftExtensionEdit = MakeUpperCaseEdit(this, CallExtensionLength, QStringLiteral("Optional DXCC extension"), 64, 6, 33, 21);
    leftSlashLabel = MakeLabel(this, QStringLiteral("/"), 104, 8);
    callsignLabel = MakeLabel(this, state_.StationCall, 112, 8);
    rightSlashLabel = MakeLabel(this, QStringLiteral("/"), 192, 8);
    rightExtensionEdit = MakeUpperCaseEdit(
        this, CallExtensionLength, QStringLiteral("Optional call extension like, /P, /3, /A and /MM etc."), 200, 6, 33,
        21);

    locatorLabel = MakeLabel(this, QStringLiteral("&Locator:"), 8, 34);
    locatorEdit = MakeUpperCaseEdit(this, StationLocatorLength, QStringLiteral("DX-pedition locator"), 64, 32, 57, 21);
    locatorLabel->setBuddy(locatorEdit);
    locatorEdit->installEventFilter(new LocatorKeyFilter(locatorEdit));

    startDateLabel = MakeLabel(this, QStringLiteral("&Start date:"), 8, 66);
    startDateLabel->setToolTip(QStringLiteral("Start date of DX-pedition [YYYY-MM-DD]"));
    startYearSpin = MakeSpin(this, FirstYear, LastYear, QStringLiteral("Year"), 64, 64, 65);
    startMonthSpin = MakeSpin(this, 1, 12, QStringLiteral("Month"), 136, 64, 49);
    startDaySpin = MakeSpin(this, 1, 31, QStringLiteral("Day"), 192, 64, 41);
    startDateLabel->setBuddy(startYearSpin);

    endDateLabel = MakeLabel(this, QStringLiteral("&End date:"), 8, 98);
    endDateLabel->setToolTip(QStringLiteral("End date of DX-pedition [YYYY-MM-DD]"));
    endYearSpin = MakeSpin(this, FirstYear, LastYear, QStringLiteral("Year"), 64, 96, 65);
    endMonthSpin = MakeSpin(this, 1, 12, QStringLiteral("Month"), 136, 96, 49);
    endDaySpin = MakeSpin(this, 1, 31, QStringLiteral("Day"), 192, 96, 41);
    endDateLabel->setBuddy(endYearSpin);

    okButton = MakeButton(this, QStringLiteral("&OK"), QStringLiteral("Confirm changes"), 80, 128,
                           75, 25);
    okButton->setDefault(true);
    cancelButton = MakeButton(this, QStringLiteral("&Cancel"), QStringLiteral("Cancel changes"), 160,
                               128, 75, 25);

    // The labels in front of the fields end before the fields start: the dialog's designed
    // font or, where that runs wider, a slightly smaller size of it.
    labelFont_ = FontThatFits(QFont(QStringLiteral("MS Sans Serif"), 8),
                              {ShownCaption(callsignHeaderLabel->text()),
                               ShownCaption(locatorLabel->text()),
                               ShownCaption(startDateLabel->text()),
                               ShownCaption(endDateLabel->text())},
                              FieldColumn - 8 - LabelGap);
    for (QLabel* label : {callsignHeaderLabel, leftSlashLabel, rightSlashLabel, locatorLabel,
                          startDateLabel, endDateLabel}) {
        label->setFont(labelFont_);
        label->adjustSize();
    }
    SetCallsignLabel();

    setObjectName(QStringLiteral("infoDialog"));
    const std::pair<QObject*, const char*> names[] = {
        {callsignHeaderLabel, "callsignHeaderLabel"}, {leftExtensionEdit, "leftExtensionEdit"},
        {leftSlashLabel, "leftSlashLabel"}, {callsignLabel, "callsignLabel"}, {rightSlashLabel, "rightSlashLabel"},
        {rightExtensionEdit, "rightExtensionEdit"}, {locatorLabel, "locatorLabel"}, {locatorEdit, "locatorEdit"},
        {startDateLabel, "startDateLabel"}, {startYearSpin, "startYearSpin"},
        {startMonthSpin, "startMonthSpin"}, {startDaySpin, "startDaySpin"},
        {endDateLabel, "endDateLabel"}, {endYearSpin, "endYearSpin"}, {endMonthSpin, "endMonthSpin"},
        {endDaySpin, "endDaySpin"}, {okButton, "okButton"},
        {cancelButton, "cancelButton"}};
    for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));

    connect(okButton, &QPushButton::clicked, this, [this] {
        if (AcceptIfValid()) accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int InfoDialog::ShowModal() {
    FillFields();
    leftExtensionEdit->setFocus();
    CentreOnOwner(this);
    return exec();
}

void InfoDialog::FillFields() {
    SetWholeText(leftExtensionEdit, CallExtensionLength, UpperCaseText(state_.LeftExt));
    SetCallsignLabel();
    SetWholeText(rightExtensionEdit, CallExtensionLength, UpperCaseText(state_.RightExt));
    SetWholeText(locatorEdit, StationLocatorLength, UpperCaseText(state_.Locator));

    // The date fields are filled in order; a part that is no number stops the filling there, so
    // that field and those after it keep the values they had.
    try {
        startYearSpin->setValue(DatePartOf(state_.StartDate, DateField::Year));
        startMonthSpin->setValue(DatePartOf(state_.StartDate, DateField::Month));
        startDaySpin->setValue(DatePartOf(state_.StartDate, DateField::Day));
        endYearSpin->setValue(DatePartOf(state_.EndDate, DateField::Year));
        endMonthSpin->setValue(DatePartOf(state_.EndDate, DateField::Month));
        endDaySpin->setValue(DatePartOf(state_.EndDate, DateField::Day));
    } catch (const VaktoError& error) {
        CurrentPrompts().ShowError(this, error.message());
    }
}

void InfoDialog::SetCallsignLabel() {
    // The callsign stands between the two "/" labels.
    SetFittedText(callsignLabel, labelFont_, state_.StationCall,
                  rightSlashLabel->x() - callsignLabel->x() - LabelGap);
}

bool InfoDialog::AcceptIfValid() {
    // A value still being typed into a spin field counts as entered.
    for (QSpinBox* spin : {startYearSpin, startMonthSpin, startDaySpin, endYearSpin,
                           endMonthSpin, endDaySpin})
        spin->interpretText();

    InformationFields fields;
    fields.leftExt = leftExtensionEdit->text();
    fields.rightExt = rightExtensionEdit->text();
    fields.locator = locatorEdit->text();
    fields.startYear = startYearSpin->value();
    fields.startMonth = startMonthSpin->value();
    fields.startDay = startDaySpin->value();
    fields.endYear = endYearSpin->value();
    fields.endMonth = endMonthSpin->value();
    fields.endDay = endDaySpin->value();
    const InformationCheck check = StoreInformation(state_, fields);
    if (check.field == InformationCheck::Field::None) return true;
    CurrentPrompts().ShowValidationError(this, check.message);
    if (check.field == InformationCheck::Field::Locator)
        locatorEdit->setFocus();
    else
        endYearSpin->setFocus();
    return false;
}

}  // namespace vakto
