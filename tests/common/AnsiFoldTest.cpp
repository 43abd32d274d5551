// Letters that Windows-1252 lacks become their base letters; what has none is left out.
#include "common/AnsiFold.h"
#include "common/AnsiText.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(FoldForAnsi, LettersBecomeWhatTheCodePageCarries) {
    struct Case {
        const char* typed;     // UTF-8
        const char* folded;    // UTF-8
        const char* refused;   // UTF-8
    };
    const Case cases[] = {
        // Polish, Czech, Slovak, Hungarian, Slovenian, Croatian, Romanian.
        {"Dziękuję, łódź", "Dziekuje, lódz", ""},
        {"dvořák", "dvorák", ""},
        {"ŁĄCZNOŚĆ", "LACZNOSC", ""},
        {"ďakujem, ľúbim, ĺ, ŕ", "dakujem, lúbim, l, r", ""},
        {"Erdős Győző, Ő Ű ű", "Erdos Gyozo, O U u", ""},
        {"Đurđevac, čćžšđ", "Durdevac, ccžšd", ""},
        {"București, ș ț Ș Ț ş ţ ă î", "Bucuresti, s t S T s t a î", ""},
        // Letters without a decomposition of their own.
        {"ł Ł đ Đ ħ Ħ ı ŧ Ŧ İ", "l L d D h H i t T I", ""},
        // Letters the code page has stay as they are, and so do its other characters.
        {"é ü ß å ø Æ œ Š ž Ÿ € – “ ”", "é ü ß å ø Æ œ Š ž Ÿ € – “ ”", ""},
        {"plain ASCII 0123 ;:\"'\\", "plain ASCII 0123 ;:\"'\\", ""},
        // A letter typed as base and combining accent is one letter: composed when the code page
        // has it, else folded; a lone mark goes.
        {"e\u0301t\u0301e\u0328", "éte", ""},
        // Cyrillic and Greek are written in Latin letters.
        {"QRV Привет!", "QRV Privet!", ""},
        {"λ=2m", "l=2m", ""},
        // Nothing stands for CJK, symbols or emoji: left out and named once.
        {"73 ☺ de 😀 ☺", "73  de  ", "☺😀"},
        {"東京", "", "東京"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const AnsiFolding folded = FoldForAnsi(QString::fromUtf8(c.typed));
        EXPECT_EQ(folded.text, QString::fromUtf8(c.folded).normalized(QString::NormalizationForm_C));
        EXPECT_EQ(folded.refused, QString::fromUtf8(c.refused));
        EXPECT_TRUE(IsAnsiText(folded.text));
    }
}

// GOST 7.79-2000 System B for Cyrillic, ISO 843 (its transcription) for Greek: only ASCII comes
// out, capitals keep their case, and a letter of several Latin letters is whole.
TEST(FoldForAnsi, CyrillicAndGreekBecomeLatinLetters) {
    struct Case {
        const char* typed;   // UTF-8
        const char* folded;  // ASCII
    };
    const Case cases[] = {
        {"Привет из Праги 73", "Privet iz Pragi 73"},
        // Every letter of the Russian alphabet, small and capital.
        {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "abvgdeyozhzijklmnoprstufxczchshshh``y``e`yuya"},
        {"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "ABVGDEYOZHZIJKLMNOPRSTUFXCZCHSHSHH``Y``E`YUYA"},
        // A capital of several letters: its first in capitals, all of them within capitals.
        {"Щ", "Shh"},
        {"Щука", "Shhuka"},
        {"ЩУКА", "SHHUKA"},
        {"Жёлтый Юг", "Zhyolty`j Yug"},
        // Ц is "c" before i, e, y and j, else "cz".
        {"цирк цех цыган царь Цюрих", "cirk cex cy`gan czar` Cyurix"},
        {"Ц", "Cz"},
        // Ukrainian, Belarusian, Macedonian and Old Russian letters.
        {"Київ Єва ґанок", "Kiyiv Yeva g`anok"},
        {"Ўзбекістан", "U`zbekistan"},
        {"Ѓ Ѕ Ј Ќ Љ Њ Џ", "G` Z` J K` L` N` Dh"},
        {"Ѣ Ѳ Ѵ Ѫ", "Ye Fh Yh O`"},
        // Greek: digraphs, the nasal gamma, accents dropped, capitals.
        {"Αθήνα", "Athina"},
        {"Θεσσαλονίκη", "Thessaloniki"},
        {"ΘΕΣΣΑΛΟΝΙΚΗ", "THESSALONIKI"},
        {"Ουρανός ουζο", "Ouranos ouzo"},
        {"αυτό Ευρώπη ηύρα", "afto Evropi ivra"},
        {"άγγελος Αγκυρα σφιγξ έλεγχος", "angelos Agkyra sfinx elenchos"},
        {"ψυχή ξένος φως ωραίο", "psychi xenos fos oraio"},
        {"Αϋπνία προϊόν", "Aypnia proion"},
        {"ΧΑΡΗ Ψ", "CHARI Ps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const AnsiFolding folded = FoldForAnsi(QString::fromUtf8(c.typed));
        EXPECT_EQ(folded.text, QString::fromLatin1(c.folded));
        EXPECT_TRUE(folded.refused.isEmpty());
        EXPECT_TRUE(folded.transliterated);
        for (QChar ch : folded.text) EXPECT_LT(ch.unicode(), 128) << "only ASCII";
    }
    EXPECT_FALSE(FoldForAnsi(QStringLiteral("Dzi\u0119kuj\u0119")).transliterated);
}

TEST(FoldForAnsi, TheHintNamesEachCharacterLeftOutOnceQuotedAndSaysWhenTextWasTransliterated) {
    struct Case {
        const char* typed;  // UTF-8
        const char* hint;   // UTF-8
    };
    const Case cases[] = {
        {"plain", ""},
        {"Привет", "Cyrillic or Greek letters are written in Latin letters, as the page shows them"},
        {"73 \xE2\x98\xBA", "\"\xE2\x98\xBA\" was left out: it cannot be published"},
        {"73 \xE2\x98\xBA de \xF0\x9F\x98\x80 \xE2\x98\xBA \xE2\x99\xA5",
         "\"\xE2\x98\xBA\", \"\xF0\x9F\x98\x80\", \"\xE2\x99\xA5\" were left out: they cannot be published"},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\" was left out: it cannot be published"},
        {"Привет \xE6\x9D\xB1",
         "Cyrillic or Greek letters are written in Latin letters, as the page shows them\n"
         "\"\xE6\x9D\xB1\" was left out: it cannot be published"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FoldingHint(FoldForAnsi(QString::fromUtf8(c.typed))), QString::fromUtf8(c.hint));
    }
}
