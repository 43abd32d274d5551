#include "FormGeometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Name(const QWidget& widget) { return widget.objectName().toStdString(); }

std::string Describe(const QRect& r) {
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

QList<QWidget*> FormControls(const QWidget& container) {
    QList<QWidget*> controls;
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QString name = child->objectName();
        if (child->isWindow() || name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        if (!child->isVisibleTo(&container)) continue;
        controls << child;
    }
    return controls;
}

QRect DrawnRect(const QWidget& control) {
    QRect drawn = control.geometry();
    if (qobject_cast<const QRadioButton*>(&control) != nullptr || qobject_cast<const QCheckBox*>(&control) != nullptr)
        drawn.setWidth(qMin(drawn.width(), control.sizeHint().width()));
    return drawn;
}

void ExpectInsideAndApart(const QWidget& container) {
    const QList<QWidget*> controls = FormControls(container);
    const QRect area = container.rect();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget& control = *controls[i];
        EXPECT_FALSE(control.geometry().isEmpty()) << Name(control) << " has no size";
        EXPECT_TRUE(area.contains(control.geometry()))
            << Name(control) << " at " << Describe(control.geometry()) << " reaches outside "
            << Name(container) << " " << Describe(area);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget& other = *controls[j];
            EXPECT_FALSE(DrawnRect(control).intersects(DrawnRect(other)))
                << Name(control) << " " << Describe(DrawnRect(control)) << " overlaps " << Name(other) << " "
                << Describe(DrawnRect(other));
        }
        if (!FormControls(control).isEmpty()) ExpectInsideAndApart(control);
    }
}
