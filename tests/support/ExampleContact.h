#pragma once

#include "station/TextRules.h"

// The contact the composer tests share: 1234-1240 XX9ABC 59/57 SSB on 144 MHz from JO01AB.
inline vakto::LogFields ExampleContact() {
    vakto::LogFields f;
    f.utcStart = QStringLiteral("1234");
    f.utcStop = QStringLiteral("1240");
    f.callsign = QStringLiteral("XX9ABC");
    f.sentReport = QStringLiteral("59");
    f.receivedReport = QStringLiteral("57");
    f.mode = QStringLiteral("SSB");
    f.band = QStringLiteral("144 MHz");
    f.bandIndex = 2;
    f.locator = QStringLiteral("JO01AB");
    return f;
}
