#include "adif/Bands.h"

#include "common/TextCase.h"

#include <iterator>

namespace vakto {
namespace {

struct Band {
    const char* name;  // ADIF band name, upper case
    quint64 lowHz;
    quint64 highHz;
};

// The ADIF band list with its edges.
constexpr quint64 MHz = 1000000;
const Band AdifBands[] = {
    {"6M", 50 * MHz, 54 * MHz},
    {"4M", 70 * MHz, 71 * MHz},
    {"2M", 144 * MHz, 148 * MHz},
    {"1.25M", 222 * MHz, 225 * MHz},
    {"70CM", 420 * MHz, 450 * MHz},
    {"33CM", 902 * MHz, 928 * MHz},
    {"23CM", 1240 * MHz, 1300 * MHz},
    {"13CM", 2300 * MHz, 2450 * MHz},
    {"9CM", 3300 * MHz, 3500 * MHz},
    {"6CM", 5650 * MHz, 5925 * MHz},
    {"3CM", 10000 * MHz, 10500 * MHz},
    {"1.25CM", 24000 * MHz, 24250 * MHz},
    {"6MM", 47000 * MHz, 47200 * MHz},
    {"2190M", 135700, 137800},
    {"630M", 472000, 479000},
    {"560M", 501000, 504000},
    {"160M", 1800000, 2000000},
    {"80M", 3500000, 4000000},
    {"60M", 5060000, 5450000},
    {"40M", 7000000, 7300000},
    {"30M", 10100000, 10150000},
    {"20M", 14000000, 14350000},
    {"17M", 18068000, 18168000},
    {"15M", 21000000, 21450000},
    {"12M", 24890000, 24990000},
    {"10M", 28000000, 29700000},
    {"8M", 40 * MHz, 45 * MHz},
    {"5M", 54000001, 69900000},
    {"4MM", 75500 * MHz, 81000 * MHz},
    {"2.5MM", 119980 * MHz, 123000 * MHz},
    {"2MM", 134000 * MHz, 149000 * MHz},
    {"1MM", 241000 * MHz, 250000 * MHz},
    {"SUBMM", 300000 * MHz, 7500000 * MHz},
};
// The band list of the log fields, in its order, with each item's ADIF band. The settings file
// stores an index into it, so items are only ever added at its end.
struct BandItem {
    const char* item;
    const char* adifName;
};
const BandItem BandList[] = {
    {"50 MHz", "6M"},     {"70 MHz", "4M"},      {"144 MHz", "2M"},     {"220 MHz", "1.25M"},
    {"432 MHz", "70CM"},  {"902 MHz", "33CM"},   {"1,3 GHz", "23CM"},   {"2,3 GHz", "13CM"},
    {"3,4 GHz", "9CM"},   {"5,7 GHz", "6CM"},    {"10 GHz", "3CM"},     {"24 GHz", "1.25CM"},
    {"47 GHz", "6MM"},    {"76 GHz", "4MM"},     {"122 GHz", "2.5MM"},  {"134 GHz", "2MM"},
    {"241 GHz", "1MM"},
};
constexpr int BandListSize = static_cast<int>(std::size(BandList));

}  // namespace

QString AdifBandName(int index) {
    if (index < 0 || index >= BandListSize) return {};
    return QString::fromLatin1(BandList[index].adifName);
}

QStringList BandListItems() {
    QStringList items;
    for (const BandItem& band : BandList) items << QString::fromLatin1(band.item);
    return items;
}

int BandListIndex(const QString& adifBand) {
    for (int i = 0; i < BandListSize; ++i)
        if (adifBand == QLatin1String(BandList[i].adifName)) return i;
    return -1;
}

QString AdifBandOfFrequency(quint64 hz) {
    for (const Band& band : AdifBands)
        if (hz >= band.lowHz && hz <= band.highHz) return QString::fromLatin1(band.name);
    return {};
}

QString KnownAdifBand(const QString& name) {
    const QString upper = UpperCaseLetters(name.trimmed());
    for (const Band& band : AdifBands)
        if (upper == QLatin1String(band.name)) return upper;
    return {};
}

QString AdifMegahertz(quint64 hz) {
    if (hz == 0) return {};
    QString text = QString::number(hz / MHz);
    const quint64 fraction = hz % MHz;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(6, u'0');
        while (digits.endsWith(u'0')) digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

quint64 HertzOfMegahertzText(QStringView text) {
    text = text.trimmed();
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.left(dot);
    QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    // Whole megahertz up to 7,500,000 (the top of the ADIF band list); the fraction is cut at
    // whole hertz.
    if (whole.isEmpty() || whole.size() > 7) return 0;
    if (fraction.size() > 6) fraction = fraction.left(6);
    quint64 hz = 0;
    for (QChar c : whole) {
        if (c < u'0' || c > u'9') return 0;
        hz = hz * 10 + (c.unicode() - u'0');
    }
    hz *= MHz;
    quint64 scale = MHz / 10;
    for (QChar c : fraction) {
        if (c < u'0' || c > u'9') return 0;
        hz += (c.unicode() - u'0') * scale;
        scale /= 10;
    }
    // Digits past the sixth must still be digits.
    for (QChar c : text.mid(dot < 0 ? text.size() : dot + 1 + fraction.size()))
        if (c < u'0' || c > u'9') return 0;
    return hz;
}

QStringList ModeListItems() {
    // The settings file stores an index: items are only ever added at the end.
    return {QStringLiteral("SSB"),    QStringLiteral("CW"),   QStringLiteral("FM"),  QStringLiteral("FSK441"),
            QStringLiteral("JT6M"),   QStringLiteral("JT65"), QStringLiteral("FT8"), QStringLiteral("FT4"),
            QStringLiteral("MSK144"), QStringLiteral("Q65"),  QStringLiteral("JT4")};
}

}  // namespace vakto
