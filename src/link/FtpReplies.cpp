/*
 * Turns the raw bytes of the control connection into replies and ports, and an address and port
 * into the argument of PORT. Take drives the reader: it pulls lines through NextLine, checks the
 * first with FtpReplyCode and, for a multi-line reply, reads on to the closing line. Limits are
 * checked on the way, and the first fault stays in fault_ and stops the reader. The port parsers
 * write their port only when they return true.
 */
#include "link/FtpReplies.h"

#include <algorithm>

namespace vakto {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* FtpReplyFaultText(FtpReplyFault fault) {
    switch (fault) {
    case FtpReplyFault::None: break;
    case FtpReplyFault::Malformed: return "malformed reply";
    case FtpReplyFault::LineTooLong: return "reply line too long";
    case FtpReplyFault::TooLong: return "reply too long";
    case FtpReplyFault::TooManyLines: return "reply has too many lines";
    }
    return "no fault";
}

bool FtpReplyReader::NextLine(QByteArray& pending, QByteArray& line) {
    const qsizetype end = pending.indexOf('\n');
    if (end >= 0) {
        // A whole line leaves the buffer, also when it passes a limit.
        line = pending.left(end);
        pending.remove(0, end + 1);
        // Line ends count too: "226 OK\r\n" adds 8 bytes, though the line handed out has 6.
        bytes_ += end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.size() > MaxReplyLine) fault_ = FtpReplyFault::LineTooLong;
        else if (bytes_ > MaxReplyBytes) fault_ = FtpReplyFault::TooLong;
        else if (++lines_ > MaxReplyLines) fault_ = FtpReplyFault::TooManyLines;
        return fault_ == FtpReplyFault::None;
    }
    // No line end yet: everything but a final CR already belongs to the line.
    if (pending.size() - (pending.endsWith('\r') ? 1 : 0) > MaxReplyLine) fault_ = FtpReplyFault::LineTooLong;
    else if (bytes_ + pending.size() > MaxReplyBytes) fault_ = FtpReplyFault::TooLong;
    // False means either that more bytes are needed or that a limit is passed; Take tells them
    // apart by fault_.
    return false;
}

// Nothing resets the reader, so each reply needs a fresh one: once complete, it returns Complete
// again and leaves the next reply in pending.
FtpReplyReader::Progress FtpReplyReader::Take(QByteArray& pending) {
    if (fault_ != FtpReplyFault::None) return Progress::Failed;
    if (complete_) return Progress::Complete;
    QByteArray line;
    while (NextLine(pending, line)) {
        if (!firstRead_) {
            firstRead_ = true;
            firstLine_ = line;
            const int code = FtpReplyCode(line);
            if (code < 0) {
                fault_ = FtpReplyFault::Malformed;
                return Progress::Failed;
            }
            code_ = code;
            // A multi-line reply ("123-" first) ends with a line "123 ..." or "123".
            if (line.size() > 3 && line[3] == '-') continue;
            complete_ = true;
            return Progress::Complete;
        }
        const QByteArray code = firstLine_.left(3);
        // After "211-Features", the lines "211-more" and "212 x" are still text; "211 End" or a
        // bare "211" ends the reply.
        if (line.startsWith(code + ' ') || line == code) {
            complete_ = true;
            return Progress::Complete;
        }
    }
    return fault_ != FtpReplyFault::None ? Progress::Failed : Progress::NeedMore;
}

int FtpReplyCode(const QByteArray& line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
        (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool ParseEpsvPort(const QByteArray& line, quint16& port) {
    const qsizetype open = line.indexOf('(', 4);
    // The shortest match, "(|||1|", takes six characters, so the reads up to open + 3 stay inside
    // the line.
    if (open < 0 || line.size() < open + 6) return false;
    const char delimiter = line[open + 1];
    if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter)) return false;
    if (line[open + 2] != delimiter || line[open + 3] != delimiter) return false;
    qsizetype i = open + 4;
    quint32 value = 0;
    int digits = 0;
    while (i < line.size() && IsDigit(line[i])) {
        value = value * 10 + static_cast<quint32>(line[i] - '0');
        // Five digits hold 65535 and keep value far from overflow; the range check below rejects
        // 65536 to 99999.
        if (++digits > 5) return false;
        ++i;
    }
    if (digits == 0 || i >= line.size() || line[i] != delimiter) return false;
    if (value == 0 || value > 65535) return false;
    port = static_cast<quint16>(value);
    return true;
}

bool ParsePasvPort(const QByteArray& line, quint16& port) {
    qsizetype i = 4;
    while (i < line.size()) {
        while (i < line.size() && !IsDigit(line[i])) ++i;
        quint32 numbers[6];
        int count = 0;
        qsizetype j = i;
        while (count < 6 && j < line.size() && IsDigit(line[j])) {
            quint32 value = 0;
            int digits = 0;
            // Four digits are enough to show that a number passes 255, and value cannot overflow.
            while (j < line.size() && IsDigit(line[j]) && digits < 4) {
                value = value * 10 + static_cast<quint32>(line[j] - '0');
                ++digits;
                ++j;
            }
            if (value > 255) break;
            numbers[count++] = value;
            if (count < 6) {
                if (j >= line.size() || line[j] != ',') break;
                ++j;
            }
        }
        if (count == 6) {
            const quint32 value = numbers[4] * 256 + numbers[5];
            if (value == 0) return false;
            port = static_cast<quint16>(value);
            return true;
        }
        // The search goes on where the run broke off: in "227 v2 (10,0,0,5,19,137)" the 2 has no
        // comma after it, so the next run starts at 10 and gives 19 * 256 + 137 = 5001.
        i = std::max(j, i + 1);
    }
    return false;
}

// High bytes come first: 0x7F000001 and port 5001 give "127,0,0,1,19,137".
QString PortArgument(quint32 ipv4, quint16 port) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg((ipv4 >> 24) & 0xFF)
        .arg((ipv4 >> 16) & 0xFF)
        .arg((ipv4 >> 8) & 0xFF)
        .arg(ipv4 & 0xFF)
        .arg(port >> 8)
        .arg(port & 0xFF);
}

}  // namespace vakto
