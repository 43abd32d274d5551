#pragma once

#include <QImage>

class QWidget;

// What the screen shows of a window: the pixels it was last given, not a fresh rendering, in
// device pixels (the image's device pixel ratio is the window's). Events waiting to be handled,
// a paint among them, are handled first. A window grab on the offscreen platform cuts a window
// drawn at a device pixel ratio above 1 to its size in logical pixels; this does not.
QImage ShownPixels(QWidget& window);
