#include "app/ProgramIcon.h"

namespace vakto {

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vakto/icons/vakto-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace vakto
