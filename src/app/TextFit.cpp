#include "app/TextFit.h"

#include <QFontMetrics>
#include <QLabel>

namespace vakto {

QString ShownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) shown += caption.at(++i);
            continue;
        }
        shown += caption.at(i);
    }
    return shown;
}

int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

namespace {

bool AllFit(const QFont& font, const QStringList& texts, int room) {
    for (const QString& text : texts)
        if (TextWidth(font, text) > room) return false;
    return true;
}

}  // namespace

QFont FontThatFits(const QFont& designed, const QStringList& texts, int room,
                   qreal minimumPoints) {
    if (AllFit(designed, texts, room) || designed.pointSizeF() <= 0) return designed;
    QFont font = designed;
    for (qreal points = designed.pointSizeF() - 0.5; points > minimumPoints - 0.25;
         points -= 0.5) {
        font.setPointSizeF(points);
        if (AllFit(font, texts, room)) return font;
    }
    return font;
}

void SetFittedText(QLabel* label, const QFont& designed, const QString& text, int room) {
    const QFont font = FontThatFits(designed, {text}, room);
    label->setFont(font);
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= room) {
        label->setText(text);
        label->setToolTip(QString());
    } else {
        label->setText(metrics.elidedText(text, Qt::ElideRight, room));
        label->setToolTip(text);
    }
    label->adjustSize();
}

}  // namespace vakto
