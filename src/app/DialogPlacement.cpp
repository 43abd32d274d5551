#include "app/DialogPlacement.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace vakto {

void CentreOnOwner(QWidget* dialog) {
    QWidget* owner = dialog->parentWidget();
    if (owner == nullptr) return;
    const QRect frame = owner->window()->frameGeometry();
    dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

}  // namespace vakto
