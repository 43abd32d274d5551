#include "ShownPixels.h"

#include <QApplication>
#include <QBackingStore>
#include <QScreen>
#include <QWidget>

QImage ShownPixels(QWidget& window) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // On the offscreen platform the window's backing store is the image the screen shows.
    if (QBackingStore* store = window.backingStore())
        if (const auto* image = dynamic_cast<const QImage*>(store->paintDevice()))
            return image->copy();
    return window.screen()->grabWindow(window.winId()).toImage();
}
