#pragma once

// Checks of a form's layout that hold whatever the exact places: every control lies wholly
// inside the form (or inside the panel it sits on) and no two controls overlap, so that nothing
// is cut off by an edge or hidden under another control.
#include <QList>
#include <QRect>

class QWidget;

// The controls directly on a form or panel: its child widgets that are shown with it and carry
// a name of the form. Qt's own inner parts (unnamed, or named "qt_...") and windows of their
// own, such as the dialogs a window owns, are no controls of it.
QList<QWidget*> FormControls(const QWidget& container);

// The part of a control that shows something, in its parent's coordinates: the whole control,
// except for a radio button or check box, which draws its mark and caption from its left edge
// and leaves the rest of a wider rectangle empty.
QRect DrawnRect(const QWidget& control);

// Checks, with a failure naming the controls, that every control of the container, and of every
// control holding controls of its own (a panel), lies wholly inside its parent, and that no two
// controls of one parent overlap.
void ExpectInsideAndApart(const QWidget& container);
