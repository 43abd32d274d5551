#include "app/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QShortcutEvent>

namespace vakto {
namespace {

class ImmediateAccessKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut || !watched->isWidgetType()) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr) return false;
        // An access key that two buttons of a window share only moves the focus between them,
        // as Qt does it.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
        // The button acts now, before the keys typed after its access key. A radio button keeps
        // the focus where it was: its handler puts it on the input line when the choice
        // changes, and a choice that does not change leaves the typing where it went.
        if (button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

void MakeAccessKeysImmediate() {
    static QPointer<ImmediateAccessKeys> installed;
    if (installed || qApp == nullptr) return;
    installed = new ImmediateAccessKeys(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace vakto
