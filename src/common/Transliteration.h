#pragma once

#include <QString>

// Cyrillic and Greek letters in Latin letters that need only ASCII, so that a line typed in
// Russian, Ukrainian, Bulgarian or Greek can be published on a page that takes Windows-1252:
// Cyrillic by GOST 7.79-2000 System B (the letters common to Russian take its Russian values:
// "Щ" gives "Shh", "ы" gives "y`", "ь" gives "`"), Greek by the transcription of ISO 843
// (ELOT 743: "θ" gives "th", "ου" gives "ou", "γγ" gives "ng", "γκ" gives "gk"), accents dropped.
//
// A letter whose Latin form has more than one letter keeps its capital on the first ("Щука"
// gives "Shhuka"), or is all in capitals within a word in capitals ("ЩУКА" gives "SHHUKA").
namespace vakto {

// When text holds a Cyrillic or Greek letter at position at: its Latin form, and in length the
// characters it stands for (two for a Greek digraph such as "ου"). Empty, and length 0, for any
// other character.
QString TransliteratedAt(const QString& text, qsizetype at, qsizetype& length);

}  // namespace vakto
