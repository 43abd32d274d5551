#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The bands and modes of the log fields' lists, and the ADIF band list with its edges.
namespace vakto {

// ADIF band name for an index of the band list ("2M" for 2); empty outside the list.
QString AdifBandName(int index);
// The items of the band list of the log fields, in their order ("50 MHz" ... "241 GHz").
QStringList BandListItems();
// Index in the band list of an ADIF band name in upper case ("2M" gives 2); -1 when the list
// has no item for it.
int BandListIndex(const QString& adifBand);
// ADIF band name, upper case, of a frequency in Hz ("2M" for 144300000); empty outside every band.
QString AdifBandOfFrequency(quint64 hz);
// An ADIF band name in any case, upper-cased when it is one ("2m" gives "2M"), else empty.
QString KnownAdifBand(const QString& name);
// A frequency in Hz as ADIF's FREQ value in MHz ("144.174", "50"); empty for 0.
QString AdifMegahertz(quint64 hz);
// A decimal text in MHz ("144.174", "1296") in Hz; 0 when it is not such a number.
quint64 HertzOfMegahertzText(QStringView text);

// The items of the mode list of the log fields, in their order ("SSB" ... "JT65", then today's
// "FT8" ... "JT4").
QStringList ModeListItems();

}  // namespace vakto
