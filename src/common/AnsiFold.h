#pragma once

#include <QString>

// What the operator types is what the page shows: a letter that Windows-1252 cannot carry
// becomes the letter it is built on ("ę" gives "e", "ł" gives "l"), as Windows' own conversion
// to the code page does, instead of the "?" the files would get.
namespace vakto {

struct AnsiFolding {
    QString text;     // the text as it can be published: every character in Windows-1252
    QString refused;  // the characters left out because no letter of the code page stands for them, each once
    bool transliterated = false;  // Cyrillic or Greek letters became Latin ones
};

// Composes the text first (a letter with a combining accent is one letter), then keeps every
// character of Windows-1252, takes the base letter of any other letter that has one (Unicode's
// canonical decomposition, and ł, đ, ħ, ı, ŧ with their capitals, which have none), drops a lone
// combining mark, writes Cyrillic and Greek letters in Latin letters (common/Transliteration.h),
// and leaves out everything else (symbols, emoji), naming it in refused.
AnsiFolding FoldForAnsi(const QString& text);

// What a hint beside an edit says of a folding: that Cyrillic or Greek letters were written in
// Latin ones, and each character left out, once, quoted; empty when neither happened.
QString FoldingHint(const AnsiFolding& folding);

// Each character of the text in double quotes, separated by commas: "ж", "€", "#". A character
// outside the basic plane (an emoji) is one character.
QString QuoteEachCharacter(const QString& characters);

}  // namespace vakto
