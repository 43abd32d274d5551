#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the FTP client reads from the server, as pure functions on bytes: the lines of a reply
// (RFC 959, single or multi-line) with their limits, its code, and the ports of the EPSV and
// PASV replies. Nothing here touches a socket or waits.
namespace vakto {

// A reply of more than this many bytes or lines fails, as does a reply line (without its line
// end) longer than MaxReplyLine bytes.
inline constexpr qint64 MaxReplyBytes = 1024 * 1024;
inline constexpr int MaxReplyLines = 10000;
inline constexpr qsizetype MaxReplyLine = 16384;

// Why a reply cannot be read.
enum class FtpReplyFault {
    None,
    Malformed,     // the first line is no "123 text", "123-text" or "123"
    LineTooLong,   // a line of more than MaxReplyLine bytes
    TooLong,       // more than MaxReplyBytes bytes
    TooManyLines,  // more than MaxReplyLines lines
};

// The words of a fault in the client's trace ("malformed reply", ...).
const char* FtpReplyFaultText(FtpReplyFault fault);

// Reads one reply from the bytes of the control connection as they come. Take consumes the
// whole lines of the reply from the front of the buffer and leaves what follows the reply (the
// next one's bytes) in it; of a line not yet ended it consumes nothing.
class FtpReplyReader {
public:
    enum class Progress { NeedMore, Complete, Failed };

    // Whole lines from the front of pending, until the reply is complete, fails, or no whole
    // line is left. A fault is final: later calls return Failed and consume nothing.
    Progress Take(QByteArray& pending);

    // The reply code, once a well-formed first line was read; 0 before.
    int Code() const { return code_; }
    // The reply's first line without its line end (the only one the client keeps).
    const QByteArray& FirstLine() const { return firstLine_; }
    FtpReplyFault Fault() const { return fault_; }

private:
    // The next line out of pending; false when pending holds no whole line (or a limit is
    // passed: fault_ is set then).
    bool NextLine(QByteArray& pending, QByteArray& line);

    qint64 bytes_ = 0;
    int lines_ = 0;
    int code_ = 0;
    bool firstRead_ = false;
    bool complete_ = false;
    QByteArray firstLine_;
    FtpReplyFault fault_ = FtpReplyFault::None;
};

// The code of a reply's first line: "123", "123 text" or "123-text" (a multi-line reply's
// first); -1 for any other line.
int FtpReplyCode(const QByteArray& firstLine);

// The port of an EPSV reply: "229 text (|||port|)", any printable delimiter other than a digit
// in place of "|"; false when the line holds none (or port 0).
bool ParseEpsvPort(const QByteArray& line, quint16& port);

// The port of a PASV reply: "227 text h1,h2,h3,h4,p1,p2", the first six numbers of 0..255 that
// follow one another with commas; false when the line holds none (or port 0). The address is
// not returned: the data connection goes to the control connection's peer.
bool ParsePasvPort(const QByteArray& line, quint16& port);

// The argument of PORT for an IPv4 address and port: "h1,h2,h3,h4,p1,p2".
QString PortArgument(quint32 ipv4, quint16 port);

}  // namespace vakto
