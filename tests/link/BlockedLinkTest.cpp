// A server or security setting that cannot be used as it stands blocks the link for the run:
// a connect sends nothing, counts as a failed log-in, and so marks the waiting records delayed.
#include "FakeTransport.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "link/PageServerLink.h"

#include <gtest/gtest.h>

using namespace vakto;

namespace {

class BlockedLinkTest : public InTempDir {};

TEST_F(BlockedLinkTest, ABlockedConnectSendsNothingAndMarksTheWaitingRecordsDelayed) {
    StationState state;
    state.ServerPassword = "pw";
    state.ConnectionBlocked = QStringList{"TLS=1 cannot be used: the setting \"Passive\" cannot be read"};
    FakeTransport transport;
    PageServerLink link(state, journal, transport);
    QStringList failures;
    std::vector<LinkState> shown;
    QObject::connect(&link, &PageServerLink::JournalFailure, [&](const QString& m) { failures << m; });
    QObject::connect(&link, &PageServerLink::StateChanged, [&](LinkState s) { shown.push_back(s); });
    WriteBytes(journal.HistoryFile(), "1;1;1;older;1100\r\n1;1;1;waiting;1200\r\n1;0;3;180;1201\r\n1;2;1;OK1ABC 59;1202\r\n");
    WriteBytes(journal.OutgoingQueue(), "1;1;1;waiting\r\n1;0;3;180\r\n1;2;1;OK1ABC 59\r\n");

    link.Connect();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), QByteArray("1;1;0;waiting\r\n1;0;3;180\r\n1;2;0;OK1ABC 59\r\n"));
    EXPECT_EQ(ReadBytes(journal.HistoryFile()),
              QByteArray("1;1;1;older;1100\r\n1;1;0;waiting;1200\r\n1;0;3;180;1201\r\n1;2;0;OK1ABC 59;1202\r\n"));
    EXPECT_FALSE(link.Connected());
    EXPECT_FALSE(link.Busy());
    EXPECT_EQ(transport.operations.filter(QRegularExpression("^(open|store|noop)")), QStringList());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(shown.empty() || shown.back() == LinkState::Disconnected);
}

}  // namespace
