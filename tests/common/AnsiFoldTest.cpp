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
        // Nothing stands for Cyrillic, Greek, CJK, symbols or emoji: left out and named once.
        {"QRV Привет!", "QRV !", "Привет"},
        {"73 ☺ de 😀 ☺", "73  de  ", "☺😀"},
        {"λ=2m", "=2m", "λ"},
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
