#include "common/Transliteration.h"

namespace vakto {
namespace {

struct Letter {
    char16_t capital;
    char16_t small;
    const char* latin;  // as for the small letter
};

// GOST 7.79-2000 System B. Ц is "cz", or "c" before i, e, y and j (TransliteratedAt).
constexpr Letter Cyrillic[] = {
    {u'А', u'а', "a"},   {u'Б', u'б', "b"},   {u'В', u'в', "v"},   {u'Г', u'г', "g"},
    {u'Ѓ', u'ѓ', "g`"},  {u'Ґ', u'ґ', "g`"},  {u'Д', u'д', "d"},   {u'Е', u'е', "e"},
    {u'Ё', u'ё', "yo"},  {u'Є', u'є', "ye"},  {u'Ж', u'ж', "zh"},  {u'З', u'з', "z"},
    {u'Ѕ', u'ѕ', "z`"},  {u'И', u'и', "i"},   {u'Й', u'й', "j"},   {u'Ј', u'ј', "j"},
    {u'І', u'і', "i"},   {u'Ї', u'ї', "yi"},  {u'К', u'к', "k"},   {u'Ќ', u'ќ', "k`"},
    {u'Л', u'л', "l"},   {u'Љ', u'љ', "l`"},  {u'М', u'м', "m"},   {u'Н', u'н', "n"},
    {u'Њ', u'њ', "n`"},  {u'О', u'о', "o"},   {u'П', u'п', "p"},   {u'Р', u'р', "r"},
    {u'С', u'с', "s"},   {u'Т', u'т', "t"},   {u'У', u'у', "u"},   {u'Ў', u'ў', "u`"},
    {u'Ф', u'ф', "f"},   {u'Х', u'х', "x"},   {u'Ц', u'ц', "cz"},  {u'Ч', u'ч', "ch"},
    {u'Џ', u'џ', "dh"},  {u'Ш', u'ш', "sh"},  {u'Щ', u'щ', "shh"}, {u'Ъ', u'ъ', "``"},
    {u'Ы', u'ы', "y`"},  {u'Ь', u'ь', "`"},   {u'Э', u'э', "e`"},  {u'Ю', u'ю', "yu"},
    {u'Я', u'я', "ya"},  {u'Ѣ', u'ѣ', "ye"},  {u'Ѳ', u'ѳ', "fh"},  {u'Ѵ', u'ѵ', "yh"},
    {u'Ѫ', u'ѫ', "o`"},
};

// ISO 843, transcription: one letter each; the digraphs follow in TransliteratedAt.
constexpr Letter Greek[] = {
    {u'Α', u'α', "a"},  {u'Β', u'β', "v"}, {u'Γ', u'γ', "g"},  {u'Δ', u'δ', "d"},  {u'Ε', u'ε', "e"},
    {u'Ζ', u'ζ', "z"},  {u'Η', u'η', "i"}, {u'Θ', u'θ', "th"}, {u'Ι', u'ι', "i"},  {u'Κ', u'κ', "k"},
    {u'Λ', u'λ', "l"},  {u'Μ', u'μ', "m"}, {u'Ν', u'ν', "n"},  {u'Ξ', u'ξ', "x"},  {u'Ο', u'ο', "o"},
    {u'Π', u'π', "p"},  {u'Ρ', u'ρ', "r"}, {u'Σ', u'σ', "s"},  {u'Σ', u'ς', "s"},  {u'Τ', u'τ', "t"},
    {u'Υ', u'υ', "y"},  {u'Φ', u'φ', "f"}, {u'Χ', u'χ', "ch"}, {u'Ψ', u'ψ', "ps"}, {u'Ω', u'ω', "o"},
};

struct Found {
    const Letter* letter = nullptr;
    bool capital = false;
    bool greek = false;
    bool diaeresis = false;  // a Greek vowel with a diaeresis: no digraph with the vowel before it
};

// The letter at position at, an accented Greek vowel as its base letter.
Found Find(const QString& text, qsizetype at) {
    Found found;
    if (at < 0 || at >= text.size()) return found;
    char16_t c = text.at(at).unicode();
    if (c >= 0x0370 && c <= 0x03FF) {
        // Tonos and diaeresis: the base letter, the accents dropped.
        const QString base = QString(QChar(c)).normalized(QString::NormalizationForm_D);
        found.diaeresis = base.contains(QChar(0x0308));
        c = base.at(0).unicode();
        for (const Letter& l : Greek) {
            if (c == l.capital || c == l.small) {
                found.letter = &l;
                found.capital = c == l.capital;
                found.greek = true;
                return found;
            }
        }
        return found;
    }
    for (const Letter& l : Cyrillic) {
        if (c == l.capital || c == l.small) {
            found.letter = &l;
            found.capital = c == l.capital;
            return found;
        }
    }
    return found;
}

bool IsCapitalLetter(const QString& text, qsizetype at) {
    if (at < 0 || at >= text.size()) return false;
    const Found f = Find(text, at);
    if (f.letter != nullptr) return f.capital;
    return text.at(at).isUpper();
}

// The Latin form in the case of the letter it stands for: a capital keeps its capital on the
// first letter only, unless a capital letter stands next to it (a word in capitals).
QString InCase(const QString& latin, bool capital, const QString& text, qsizetype at, qsizetype length) {
    if (!capital || latin.isEmpty()) return latin;
    if (IsCapitalLetter(text, at + length) || IsCapitalLetter(text, at - 1)) return latin.toUpper();
    QString out = latin;
    for (QChar& c : out) {
        if (c.isLetter()) {
            c = c.toUpper();
            break;
        }
    }
    return out;
}

// Greek: the letter's small form, for the digraph rules.
char16_t Small(const Found& f) { return f.letter != nullptr ? f.letter->small : 0; }

bool VoicelessAfterUpsilon(char16_t c) {
    // αυ, ευ, ηυ are "af", "ef", "if" before these and at the end of a word.
    return c == u'θ' || c == u'κ' || c == u'ξ' || c == u'π' || c == u'σ' || c == u'ς' || c == u'τ' ||
           c == u'φ' || c == u'χ' || c == u'ψ';
}

}  // namespace

QString TransliteratedAt(const QString& text, qsizetype at, qsizetype& length) {
    length = 0;
    const Found here = Find(text, at);
    if (here.letter == nullptr) return {};
    length = 1;
    QString latin = QString::fromLatin1(here.letter->latin);
    if (!here.greek) {
        if (here.letter->small == u'ц') {
            // "c" before i, e, y and j, as the next letter comes out.
            qsizetype nextLength = 0;
            const QString next = TransliteratedAt(text, at + 1, nextLength).toLower();
            if (!next.isEmpty() && QStringLiteral("iejy").contains(next.at(0))) latin = QStringLiteral("c");
        }
        return InCase(latin, here.capital, text, at, length);
    }

    const Found next = Find(text, at + 1);
    const char16_t n = next.greek && !next.diaeresis ? Small(next) : 0;
    switch (here.letter->small) {
    case u'ο':
        // ου is "ou".
        if (n == u'υ') {
            length = 2;
            latin = QStringLiteral("ou");
        }
        break;
    case u'α':
    case u'ε':
    case u'η':
        // αυ, ευ, ηυ: "v" before a vowel or a voiced consonant, "f" before a voiceless one and
        // at the end of a word.
        if (n == u'υ') {
            length = 2;
            const Found after = Find(text, at + 2);
            const bool voiceless = after.letter == nullptr || !after.greek || VoicelessAfterUpsilon(Small(after));
            latin += voiceless ? QLatin1Char('f') : QLatin1Char('v');
        }
        break;
    case u'γ':
        // γ before γ, ξ and χ is "n" ("γκ" stays "gk").
        if (n == u'γ' || n == u'ξ' || n == u'χ') latin = QStringLiteral("n");
        break;
    default: break;
    }
    return InCase(latin, here.capital, text, at, length);
}

}  // namespace vakto
