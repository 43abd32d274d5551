#include "intake/PendingContactsFile.h"

#include "common/TextFile.h"
#include "intake/IntakeLog.h"

#include <QStringList>

namespace vakto {
namespace {

// The longest line a datagram gives: base64 of MaxPendingDatagramBytes.
constexpr qsizetype MaxLineChars = (MaxPendingDatagramBytes + 2) / 3 * 4;

// Thrown by the line visitor to stop reading a file that holds more than is ever written.
struct EnoughRead {};

}  // namespace

void SavePendingContacts(const QString& path, const QList<QByteArray>& datagrams) {
    if (datagrams.isEmpty()) {
        DeleteFileIfExists(path);
        return;
    }
    QStringList lines;
    lines.reserve(datagrams.size());
    for (const QByteArray& datagram : datagrams) lines << QString::fromLatin1(datagram.toBase64());
    WriteTextLines(path, lines);
}

QList<QByteArray> LoadPendingContacts(const QString& path) {
    QList<QByteArray> datagrams;
    if (!FileExists(path)) return datagrams;
    qsizetype lineNumber = 0;
    qsizetype bytes = 0;
    const auto skip = [&](const char* why) {
        qCDebug(lcIntake) << "kept contact line" << lineNumber << "of" << path << "skipped:" << why;
    };
    try {
        // A line longer than any datagram gives is handed on cut to more than that: skipped
        // without holding it whole.
        ForEachTextLine(
            path,
            [&](const QString& line) {
                ++lineNumber;
                if (line.isEmpty()) return;
                if (line.size() > MaxLineChars) return skip("longer than any datagram");
                // Written with its padding: a line of another length was cut short.
                if (line.size() % 4 != 0) return skip("not base64");
                // Base64 is ASCII: any other character makes the line none.
                for (const QChar c : line)
                    if (c.unicode() > 0x7f) return skip("not base64");
                auto decoded = QByteArray::fromBase64Encoding(line.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded || decoded.decoded.isEmpty()) return skip("not base64");
                if (datagrams.size() >= MaxPendingFileDatagrams ||
                    bytes + decoded.decoded.size() > MaxPendingFileBytes) {
                    qCDebug(lcIntake) << "kept contacts of" << path << "read up to line" << lineNumber - 1
                                      << ": the rest is more than a run ever leaves";
                    throw EnoughRead{};
                }
                bytes += decoded.decoded.size();
                datagrams.append(std::move(decoded.decoded));
            },
            MaxLineChars + 2);
    } catch (const EnoughRead&) {
    }
    return datagrams;
}

}  // namespace vakto
