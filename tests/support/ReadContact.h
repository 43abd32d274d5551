#pragma once

#include "intake/ContactDatagram.h"

#include <gtest/gtest.h>

// The contact a datagram announces; the test fails when the datagram gives none.
inline vakto::LoggedContact ReadContact(const QByteArray& datagram) {
    const vakto::DatagramReading r = vakto::ReadContactDatagram(datagram);
    EXPECT_EQ(r.kind, vakto::DatagramKind::Contact) << r.reason.toStdString();
    return r.contact.value_or(vakto::LoggedContact{});
}
