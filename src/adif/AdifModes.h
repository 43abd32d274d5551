#pragma once

#include <QString>

// ADIF 3's names of a mode: the family in MODE and, for a variant of a family, the variant in
// SUBMODE ("FT4" is MODE MFSK, SUBMODE FT4; "USB" is MODE SSB, SUBMODE USB).
namespace vakto {

struct AdifMode {
    QString mode;
    QString submode;  // empty when the mode is no variant
};

// The family of an ADIF submode in any case ("ft4" gives "MFSK"); empty when the name is no
// submode (FT8, CW, an unknown name, a family itself).
QString AdifModeFamily(const QString& submode);

// MODE and SUBMODE, upper case, of a mode as a program sends it, with the submode it gave if
// any. A submode alone in the mode moves to SUBMODE under its family; a mode that is none
// (FT8, MSK144, CW, FM, an unknown name) stays in MODE as received; a mode with a submode given
// stays as given, an empty mode then taking the submode's family. Blanks at the ends are dropped.
AdifMode AdifModeOf(const QString& mode, const QString& submode = QString());

}  // namespace vakto
