#include "app/AnsiInput.h"

#include "common/AnsiFold.h"
#include "common/TextCase.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPoint>
#include <QToolTip>

namespace vakto {

QValidator::State AnsiInputValidator::validate(QString& input, int& pos) const {
    AnsiFolding folded = FoldForAnsi(input);
    if (upperCase_) folded.text = UpperCaseText(folded.text);
    if (folded.text == input) return Acceptable;
    // The cursor stays after what was typed before it.
    pos = static_cast<int>(qMin(FoldForAnsi(input.left(pos)).text.size(), folded.text.size()));
    input = folded.text;
    const QString hint = FoldingHint(folded);
    if (!hint.isEmpty()) {
        auto* self = const_cast<AnsiInputValidator*>(this);
        QMetaObject::invokeMethod(self, [self, hint] { emit self->Refused(hint); }, Qt::QueuedConnection);
    }
    return Acceptable;
}

void KeepToAnsi(QLineEdit* edit, bool upperCase) {
    auto* validator = new AnsiInputValidator(edit, upperCase);
    edit->setValidator(validator);
    QObject::connect(validator, &AnsiInputValidator::Refused, edit, [edit](const QString& hint) {
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), hint, edit);
    });
}

}  // namespace vakto
