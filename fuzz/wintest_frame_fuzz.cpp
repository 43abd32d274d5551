// libFuzzer target: every byte sequence that may reach Win-Test's port. The first byte chooses
// how the rest is sent: as it is, or with its checksum byte added (and a NUL after it), so that
// the fuzzer reaches the fields behind the checksum. Reading must never crash, hang or read out
// of bounds; a frame that reads must account for its bytes, and whatever is taken as a contact
// must be one that can be posted.
#include "intake/WinTestContact.h"
#include "intake/WinTestFrame.h"
#include "station/ContactEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int how = data[0] % 3;
    QByteArray datagram(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (how > 0) datagram += static_cast<char>(vakto::WinTestChecksum(datagram));
    if (how == 2) datagram += '\0';

    QString why;
    const std::optional<vakto::WinTestFrame> frame = vakto::ReadWinTestFrame(datagram, &why);
    if (frame) {
        if (!why.isEmpty() || frame->type.isEmpty()) std::abort();
        // No field holds more bytes than the frame had.
        qsizetype bytes = frame->type.size();
        for (const vakto::WinTestField& f : frame->fields) bytes += f.bytes.size();
        if (bytes > datagram.size()) std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }

    const vakto::DatagramReading reading = vakto::ReadWinTestDatagram(datagram);
    const bool taken = reading.kind == vakto::DatagramKind::Contact || reading.kind == vakto::DatagramKind::ContactReplaced;
    if (taken != reading.contact.has_value()) std::abort();
    if (reading.kind == vakto::DatagramKind::ContactDeleted) std::abort();  // no deletion is ever guessed
    if (taken) {
        if (!frame) std::abort();
        const vakto::LoggedContact& c = *reading.contact;
        if (c.call.isEmpty() || !c.date.isValid() || !c.timeOn.isValid() || c.loggerId.isEmpty()) std::abort();
        if (reading.logger != vakto::ContactLogger::WinTest) std::abort();
        const vakto::TypedContact typed = vakto::ContactAsTyped(c);
        if (typed.text.size() != 4) std::abort();
        (void)vakto::BuildLogLine(typed.text, typed.fields);
        (void)vakto::ContactAdifValues(c);
        (void)vakto::ContactKey(c);
    }
    return 0;
}
