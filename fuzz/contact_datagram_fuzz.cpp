// libFuzzer target: every byte sequence a logging program (or anything else on the network) may
// send to the contacts port. Reading must never crash, hang or read out of bounds, and whatever
// it calls a contact (logged, edited or deleted) must be one that can be posted: a call, a valid
// date and start time.
#include "intake/ContactDatagram.h"
#include "station/ContactEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vakto::DatagramReading reading = vakto::ReadContactDatagram(datagram);
    // A logged, edited or deleted contact comes with the contact; nothing else does.
    if (reading.kind == vakto::DatagramKind::Contact || reading.kind == vakto::DatagramKind::ContactReplaced ||
        reading.kind == vakto::DatagramKind::ContactDeleted) {
        if (!reading.contact) std::abort();
        const vakto::LoggedContact& c = *reading.contact;
        if (c.call.isEmpty() || !c.date.isValid() || !c.timeOn.isValid()) std::abort();
        // The contact as it would be posted and logged.
        const vakto::TypedContact typed = vakto::ContactAsTyped(c);
        if (typed.text.size() != 4) std::abort();
        (void)vakto::BuildLogLine(typed.text, typed.fields);
        (void)vakto::ContactAdifValues(c);
        (void)vakto::ContactKey(c);
    } else if (reading.contact) {
        std::abort();
    }
    return 0;
}
