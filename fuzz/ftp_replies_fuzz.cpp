// Fuzz target of the FTP client's reply parsing: the bytes of a control connection, handed to
// the reply reader in pieces as a socket would deliver them, and every line of them to the code
// and the EPSV and PASV parsers. Built with libFuzzer (VAKTO_BUILD_FUZZ), and as a test that runs
// it over the seed corpus on every run.
#include "link/FtpReplies.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

// The readers of one control connection: replies one after another, as the client reads them.
void ReadReplies(const QByteArray& bytes, qsizetype piece) {
    QByteArray pending;
    qsizetype at = 0;
    vakto::FtpReplyReader reader;
    qint64 consumed = 0;
    for (;;) {
        const qsizetype before = pending.size();
        const vakto::FtpReplyReader::Progress progress = reader.Take(pending);
        // The reader takes whole lines from the front and never adds a byte.
        Require(pending.size() <= before);
        consumed += before - pending.size();
        // What it leaves is exactly what came and was not taken.
        const qsizetype received = std::min(at, bytes.size());
        Require(consumed <= received && pending == bytes.mid(consumed, received - consumed));
        if (progress == vakto::FtpReplyReader::Progress::Complete) {
            Require(reader.Code() >= 0 && reader.Code() <= 999);
            Require(vakto::FtpReplyCode(reader.FirstLine()) == reader.Code());
            Require(reader.FirstLine().size() <= vakto::MaxReplyLine);
            Require(reader.Fault() == vakto::FtpReplyFault::None);
            reader = vakto::FtpReplyReader();
            continue;
        }
        if (progress == vakto::FtpReplyReader::Progress::Failed) {
            Require(reader.Fault() != vakto::FtpReplyFault::None);
            // A fault is final: nothing more is taken.
            const QByteArray left = pending;
            Require(reader.Take(pending) == vakto::FtpReplyReader::Progress::Failed && pending == left);
            return;
        }
        // A line not yet ended stays whole, within the line limit.
        Require(!pending.contains('\n'));
        Require(pending.size() <= vakto::MaxReplyLine + 1);
        if (at >= bytes.size()) return;
        pending += bytes.mid(at, piece);
        at += piece;
    }
}

void ParseLines(const QByteArray& bytes) {
    for (const QByteArray& line : bytes.split('\n')) {
        const int code = vakto::FtpReplyCode(line);
        Require(code >= -1 && code <= 999);
        quint16 port = 0;
        if (vakto::ParseEpsvPort(line, port)) Require(port != 0);
        port = 0;
        if (vakto::ParsePasvPort(line, port)) Require(port != 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the connection delivers.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    ReadReplies(bytes, piece);
    ReadReplies(bytes, bytes.size() + 1);
    ParseLines(bytes);
    return 0;
}
