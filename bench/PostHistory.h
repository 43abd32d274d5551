#pragma once

#include <QByteArray>

// A history of n records, blog lines and contacts in turn, for the benchmarks of a post.
inline QByteArray MakeHistory(int n) {
    QByteArray bytes;
    bytes.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        const QByteArray time = QByteArray::number(1000 + i % 1400).rightJustified(4, '0');
        if (i % 2 == 0)
            bytes += "1;1;1;Good conditions on 2 m, record " + QByteArray::number(i) + ";" + time;
        else
            bytes += "1;2;1;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ;" + time;
        bytes += "\r\n";
    }
    return bytes;
}
