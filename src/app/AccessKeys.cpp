#include "app/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace vakto {
namespace {

class ImmediateAccessKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = event->type() == QEvent::Shortcut ? qobject_cast<QAbstractButton*>(watched) : nullptr;
        if (button == nullptr) return false;
        // The button acts now, before the keys typed after its access key. A radio button keeps
        // the focus where it was: its handler puts it on the input line when the choice
        // changes, and a choice that does not change leaves the typing where it went.
        button->click();
        return true;
    }
};

}  // namespace

void MakeAccessKeysImmediate() {
    static ImmediateAccessKeys* const filter = [] {
        auto* made = new ImmediateAccessKeys(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    Q_UNUSED(filter);
}

}  // namespace vakto
