#include "adif/AdifModes.h"

#include "common/TextCase.h"

#include <QHash>

namespace vakto {
namespace {

// The submodes of ADIF 3.1.6's mode enumeration, each under its family.
struct Family {
    const char* mode;
    std::initializer_list<const char*> submodes;
};

const Family Families[] = {
    {"SSB", {"USB", "LSB"}},
    {"MFSK", {"FT4", "FST4", "FST4W", "JS8", "Q65", "JTMS", "FSQCALL", "MFSK4", "MFSK8", "MFSK11",
              "MFSK16", "MFSK22", "MFSK31", "MFSK32", "MFSK64", "MFSK64L", "MFSK128", "MFSK128L"}},
    {"PSK", {"PSK10", "PSK31", "PSK63", "PSK63F", "PSK63RC4", "PSK63RC5", "PSK63RC10", "PSK63RC20",
             "PSK63RC32", "PSK125", "PSK125RC4", "PSK125RC5", "PSK125RC10", "PSK125RC12",
             "PSK125RC16", "PSK250", "PSK250RC2", "PSK250RC3", "PSK250RC5", "PSK250RC6", "PSK250RC7",
             "PSK500", "PSK500RC2", "PSK500RC3", "PSK500RC4", "PSK800RC2", "PSK1000", "PSK1000RC2",
             "PSKAM10", "PSKAM31", "PSKAM50", "PSKFEC31", "QPSK31", "QPSK63", "QPSK125", "QPSK250",
             "QPSK500", "FSK31", "SIM31", "8PSK125", "8PSK125F", "8PSK125FL", "8PSK250", "8PSK250F",
             "8PSK250FL", "8PSK500", "8PSK500F", "8PSK1000", "8PSK1000F", "8PSK1200F"}},
    {"DIGITALVOICE", {"DSTAR", "DMR", "C4FM", "FREEDV", "M17"}},
    {"JT65", {"JT65A", "JT65B", "JT65B2", "JT65C", "JT65C2"}},
    {"JT9", {"JT9-1", "JT9-2", "JT9-5", "JT9-10", "JT9-30", "JT9A", "JT9B", "JT9C", "JT9D", "JT9E",
             "JT9E FAST", "JT9F", "JT9F FAST", "JT9G", "JT9G FAST", "JT9H", "JT9H FAST"}},
    {"JT4", {"JT4A", "JT4B", "JT4C", "JT4D", "JT4E", "JT4F", "JT4G"}},
    {"ISCAT", {"ISCAT-A", "ISCAT-B"}},
    {"QRA64", {"QRA64A", "QRA64B", "QRA64C", "QRA64D", "QRA64E"}},
    {"HELL", {"FMHELL", "FSKHELL", "FSKH105", "FSKH245", "HELL80", "HELLX5", "HELLX9", "HFSK",
              "PSKHELL", "SLOWHELL"}},
    {"OLIVIA", {"OLIVIA 4/125", "OLIVIA 4/250", "OLIVIA 8/250", "OLIVIA 8/500", "OLIVIA 16/500",
                "OLIVIA 16/1000", "OLIVIA 32/1000"}},
    {"RTTY", {"ASCI"}},
    {"CW", {"PCW"}},
    {"DOMINO", {"DOM-M", "DOM4", "DOM5", "DOM8", "DOM11", "DOM16", "DOM22", "DOM44", "DOM88",
                "DOMINOEX", "DOMINOF"}},
    {"THOR", {"THOR-M", "THOR4", "THOR5", "THOR8", "THOR11", "THOR16", "THOR22", "THOR25X4",
              "THOR50X1", "THOR50X2", "THOR100"}},
    {"THRB", {"THRBX", "THRBX1", "THRBX2", "THRBX4", "THROB1", "THROB2", "THROB4"}},
    {"TOR", {"AMTORFEC", "GTOR", "NAVTEX", "SITORB"}},
    {"ROS", {"ROS-EME", "ROS-HF", "ROS-MF"}},
    {"PAC", {"PAC2", "PAC3", "PAC4"}},
    {"PAX", {"PAX2"}},
    {"CHIP", {"CHIP64", "CHIP128"}},
    {"OPERA", {"OPERA-BEACON", "OPERA-QSO"}},
    {"DYNAMIC", {"VARA HF", "VARA SATELLITE", "VARA FM 1200", "VARA FM 9600"}},
};

const QHash<QString, QString>& FamilyOfSubmode() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Family& family : Families)
            for (const char* submode : family.submodes)
                t.insert(QString::fromLatin1(submode), QString::fromLatin1(family.mode));
        return t;
    }();
    return table;
}

QString Name(const QString& text) { return UpperCaseLetters(text.trimmed()); }

}  // namespace

QString AdifModeFamily(const QString& submode) { return FamilyOfSubmode().value(Name(submode)); }

AdifMode AdifModeOf(const QString& mode, const QString& submode) {
    AdifMode out{Name(mode), Name(submode)};
    if (!out.submode.isEmpty()) {
        if (out.mode.isEmpty()) out.mode = AdifModeFamily(out.submode);
        return out;
    }
    const QString family = AdifModeFamily(out.mode);
    if (!family.isEmpty()) out = AdifMode{family, out.mode};
    return out;
}

}  // namespace vakto
