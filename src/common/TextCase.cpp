/*
 * Upper-cases a copy of a text one UTF-16 unit at a time, so both results keep the input's length.
 */
#include "common/TextCase.h"

namespace vakto {

QString UpperCaseLetters(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    return out;
}

QString UpperCaseText(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = c.toUpper();
    return out;
}

}  // namespace vakto
