#include "app/ControlStyle.h"

#include <QColor>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vakto {

QFont FixedFont(int points, bool bold) {
    QFont font(FixedFontFamily, points);
    if (bold) font.setBold(true);
    return font;
}

void ShowHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setAccessibleDescription(hint);
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QRect& rect) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(FixedFont(10));
    button->setToolTip(hint);
    button->setGeometry(rect);
    button->setAutoDefault(true);
    return button;
}

}  // namespace vakto
