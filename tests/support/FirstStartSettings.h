#pragma once

// The settings file as the program writes it, shared by the tests of the settings and of the
// window: the keys of every save in their order, and the whole file a first start writes.
#include "Fakes.h"

#include <QByteArray>
#include <QStringList>

namespace vakto {

// The keys every save writes, in their order after the lines already in the file: the fifteen
// keys of the original program, then NetworkContacts.
inline QStringList SavedSettingsKeys() {
    return {"LeftExt", "RightExt", "Locator", "StartDate", "EndDate", "MsgCount", "AutoConnect", "FontSize",
            "LogStyle", "Left",    "Top",     "Height",    "CNCCheck", "Mode",    "Band",     "NetworkContacts"};
}

// The file a first start writes: the section, the lines a file held before (linesBefore, with
// their line ends), then every saved key with its first-start value; the window's place and list
// selections come from the window.
inline QByteArray FirstStartSettingsFile(const FakeWindow& window = {}, const QByteArray& linesBefore = {}) {
    return "[Vakto]\r\n" + linesBefore +
           "LeftExt=\r\n"
           "RightExt=\r\n"
           "Locator=\r\n"
           "StartDate=\r\n"
           "EndDate=\r\n"
           "MsgCount=0\r\n"
           "AutoConnect=0\r\n"
           "FontSize=0\r\n"
           "LogStyle=0\r\n"
           "Left=" + QByteArray::number(window.left) + "\r\n"
           "Top=" + QByteArray::number(window.top) + "\r\n"
           "Height=" + QByteArray::number(window.height) + "\r\n"
           "CNCCheck=0\r\n"
           "Mode=" + QByteArray::number(window.mode) + "\r\n"
           "Band=" + QByteArray::number(window.band) + "\r\n"
           "NetworkContacts=0\r\n";
}

}  // namespace vakto
