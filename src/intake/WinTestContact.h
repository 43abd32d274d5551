#pragma once

#include "intake/ContactDatagram.h"

#include <QByteArrayView>

// Win-Test's logged and edited contacts, read from its frames (see WinTestFrame.h):
//   ADDQSO: "from" "to" "StationName" time freq mode band radio runStation flags uniqueId serial
//           "Call" "RstSent" "RstRcvd" "Grid" "Misc" "Misc2" qtcSerial "County" "Precedence"
//           "Operator" logId
//   UPDQSO: "from" "to" <the old contact's identifying values> <the new contact as in ADDQSO>
// time is UTC in seconds since 1970, freq in units of 100 Hz, mode 0 CW and 1 SSB, band an index.
// A contact is identified by its station name, log id and unique id: they make its logger id.
namespace vakto {

// The fields of a contact in the ADDQSO order.
inline constexpr int WinTestContactFields = 21;

// Reads one Win-Test datagram: ADDQSO gives a Contact (resent when it is addressed to one
// station), UPDQSO a ContactReplaced, any other frame is Ignored, and a frame that does not read
// or has no usable contact is Malformed. Deletions have no known form: none is ever read.
DatagramReading ReadWinTestDatagram(QByteArrayView datagram);

// The logger id of a Win-Test contact: "station@logId#uniqueId", its station name's bytes that
// are not letters, digits, "-", "_" or "." written as %XX.
QString WinTestContactId(const QByteArray& stationName, const QByteArray& logId, const QByteArray& uniqueId);

// The ADIF band name of a Win-Test band index above 30 MHz (10 is 6M, 12 is 2M ...); empty for
// the HF bands and for the indexes not known for certain.
QString WinTestBand(int index);

}  // namespace vakto
