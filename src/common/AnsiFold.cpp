#include "common/AnsiFold.h"

#include "common/AnsiText.h"
#include "common/Transliteration.h"

#include <QStringList>

namespace vakto {
namespace {

bool InCodePage(char32_t c) {
    if (c > 0xFFFF) return false;
    return IsAnsiText(QString(QChar(static_cast<char16_t>(c))));
}

// The letters whose base letter Unicode's decomposition does not give.
char16_t LetterWithoutDecomposition(char32_t c) {
    switch (c) {
    case U'ł': return u'l';
    case U'Ł': return u'L';
    case U'đ': return u'd';
    case U'Đ': return u'D';
    case U'ħ': return u'h';
    case U'Ħ': return u'H';
    case U'ı': return u'i';
    case U'ŧ': return u't';
    case U'Ŧ': return u'T';
    default: return 0;
    }
}

}  // namespace

AnsiFolding FoldForAnsi(const QString& text) {
    AnsiFolding out;
    if (IsAnsiText(text)) {
        out.text = text;
        return out;
    }
    const QString composed = text.normalized(QString::NormalizationForm_C);
    out.text.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size();) {
        char32_t c = composed.at(i).unicode();
        qsizetype width = 1;
        if (composed.at(i).isHighSurrogate() && i + 1 < composed.size() && composed.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(composed.at(i), composed.at(i + 1));
            width = 2;
        }
        const QString character = composed.mid(i, width);
        if (InCodePage(c)) {
            out.text += character;
            i += width;
            continue;
        }
        qsizetype letters = 0;
        const QString latin = TransliteratedAt(composed, i, letters);
        if (letters > 0) {
            out.text += latin;
            out.transliterated = true;
            i += letters;
            continue;
        }
        i += width;
        if (const char16_t plain = LetterWithoutDecomposition(c)) {
            out.text += QChar(plain);
            continue;
        }
        // A lone combining mark belongs to the letter before it, which stays.
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing) continue;
        // A letter with accents: its canonical decomposition starts with the base letter, the
        // marks follow. The base is taken when the code page has it.
        const QString decomposed = character.normalized(QString::NormalizationForm_D);
        if (decomposed != character && !decomposed.isEmpty()) {
            const char32_t base = decomposed.at(0).unicode();
            bool marksOnly = true;
            for (qsizetype k = 1; k < decomposed.size(); ++k) {
                const QChar::Category category = decomposed.at(k).category();
                if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
                    category != QChar::Mark_Enclosing)
                    marksOnly = false;
            }
            if (marksOnly && QChar::isLetter(base) && InCodePage(base)) {
                out.text += QChar(static_cast<char16_t>(base));
                continue;
            }
        }
        if (!out.refused.contains(character)) out.refused += character;
    }
    return out;
}

QString FoldingHint(const AnsiFolding& folding) {
    QStringList lines;
    if (folding.transliterated)
        lines << QStringLiteral("Cyrillic or Greek letters are written in Latin letters, as the page shows them");
    if (!folding.refused.isEmpty()) {
        const bool one = folding.refused.size() == 1 ||
                         (folding.refused.size() == 2 && folding.refused.at(0).isHighSurrogate());
        lines << QuoteEachCharacter(folding.refused) +
                     (one ? QStringLiteral(" was left out: it cannot be published")
                          : QStringLiteral(" were left out: they cannot be published"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString QuoteEachCharacter(const QString& characters) {
    QStringList quoted;
    for (qsizetype i = 0; i < characters.size();) {
        const qsizetype width = characters.at(i).isHighSurrogate() && i + 1 < characters.size() &&
                                        characters.at(i + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
        quoted << QLatin1Char('"') + characters.mid(i, width) + QLatin1Char('"');
        i += width;
    }
    return quoted.join(QStringLiteral(", "));
}

}  // namespace vakto
