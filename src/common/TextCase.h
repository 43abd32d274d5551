#pragma once

#include <QString>

// The two upper-casings of the program's texts.
namespace vakto {

// Only the letters a to z become upper case: the rule of the posted texts (the C/NC check, the
// log line), of calls and locators from other programs, and of ADIF names.
QString UpperCaseLetters(const QString& text);
// Every letter in upper case, accented ones too ("\u00e9" becomes "\u00c9"), one character for
// one, so the text keeps its length and the cursor its place ("\u00df", which has no one-letter
// upper case, stays): the rule of every edit that shows its letters in upper case, the log fields
// and the information dialog's fields, as typed and as shown.
QString UpperCaseText(const QString& text);

}  // namespace vakto
