#pragma once

#include <QIcon>

namespace vakto {

// Vakto's icon at every size built into the program: the windows' icon in the title bar, the
// task bar and the window switcher.
QIcon ProgramIcon();

}  // namespace vakto
