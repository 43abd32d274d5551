#pragma once

class QWidget;

namespace vakto {

// Centres a dialog on the window of its parent; a dialog without a parent stays where it is.
void CentreOnOwner(QWidget* dialog);

}  // namespace vakto
