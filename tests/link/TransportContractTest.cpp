// The rules every transport keeps, stated once and held against both the FTP transport (against
// the local page server) and the fake the station's tests run on: one operation at a time, so
// that one asked for while another runs is refused and never reports; no store and no keep-alive
// without an open connection; an open while one is open fails and leaves it; Close closes it
// and reports nothing.
#include "FakeTransport.h"
#include "LocalLink.h"
#include "PyFtpServer.h"
#include "TempDir.h"

#include "link/FtpTransport.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

enum class Kind { Ftp, Fake };

std::string Name(const ::testing::TestParamInfo<Kind>& info) { return info.param == Kind::Ftp ? "Ftp" : "Fake"; }

class TransportContract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Kind::Ftp) {
            ASSERT_TRUE(server_.Start(dir_.filePath("server"), "vakto", "pw")) << server_.ErrorOutput().toStdString();
            transport_ = std::make_unique<FtpTransport>(LocalLinkSettings(server_.Port(), {3000, 3000, 3000}));
        } else {
            auto fake = std::make_unique<FakeTransport>();
            fake->openOutcome = Outcome::Done;
            fake->storeOutcome = Outcome::Done;
            fake->keepAliveOutcome = Outcome::Done;
            fake_ = fake.get();
            transport_ = std::move(fake);
        }
        QObject::connect(transport_.get(), &Transport::Finished, [this](Outcome o) { outcomes_.push_back(o); });
    }

    Transport& transport() { return *transport_; }
    // Waits until n outcomes have been reported in all, then for whatever else is due now, and
    // returns them.
    std::vector<Outcome> Outcomes(std::size_t n) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcomes_.size() >= n; }, 20000)) << "only " << outcomes_.size();
        // A refused operation that reported would do so by now: the next operation's outcome
        // comes after it, and the caller asks for one more.
        return outcomes_;
    }
    // The names of the files that reached the server.
    QStringList Stored() const {
        if (fake_ != nullptr) return fake_->storedNames;
        return QDir(server_.InputDir()).entryList(QDir::Files);
    }

    QTemporaryDir dir_;
    PyFtpServer server_;
    std::unique_ptr<Transport> transport_;
    FakeTransport* fake_ = nullptr;
    std::vector<Outcome> outcomes_;
};

TEST_P(TransportContract, NoStoreAndNoKeepAliveWithoutAnOpenConnection) {
    transport().Store("1;1;0;a\r\n", "xx9abc_001.txt");
    EXPECT_TRUE(transport().Running());
    EXPECT_EQ(Outcomes(1), std::vector<Outcome>{Outcome::Failed});
    EXPECT_FALSE(transport().Running());
    EXPECT_EQ(transport().LastFailure().step, LinkFailure::Step::Upload);
    transport().KeepAlive();
    EXPECT_EQ(Outcomes(2), (std::vector<Outcome>{Outcome::Failed, Outcome::Failed}));
    EXPECT_EQ(transport().LastFailure().step, LinkFailure::Step::KeepAlive);
    EXPECT_TRUE(Stored().isEmpty());

    // Opened, then closed: a store fails again.
    transport().Open("pw");
    transport().Store("1;1;0;a\r\n", "xx9abc_001.txt");  // refused: the open runs
    transport().KeepAlive();                             // refused too
    ASSERT_EQ(Outcomes(3).back(), Outcome::Done);
    transport().Close();
    transport().Store("1;1;0;b\r\n", "xx9abc_002.txt");
    EXPECT_EQ(Outcomes(4), (std::vector<Outcome>{Outcome::Failed, Outcome::Failed, Outcome::Done, Outcome::Failed}))
        << "Close reports nothing, and the operations asked for during the open never ran";
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_P(TransportContract, OneOperationAtATime) {
    transport().Open("pw");
    ASSERT_EQ(Outcomes(1), std::vector<Outcome>{Outcome::Done});
    transport().Store("1;1;0;first\r\n", "xx9abc_001.txt");
    // While the store runs, none of these starts or reports.
    transport().Store("1;1;0;second\r\n", "xx9abc_002.txt");
    transport().KeepAlive();
    transport().Open("pw");
    EXPECT_TRUE(transport().Running());
    ASSERT_EQ(Outcomes(2).back(), Outcome::Done);
    EXPECT_FALSE(transport().Running());
    // The next operation's outcome is the next one reported.
    transport().KeepAlive();
    EXPECT_EQ(Outcomes(3), (std::vector<Outcome>{Outcome::Done, Outcome::Done, Outcome::Done}));
    EXPECT_EQ(Stored(), QStringList{"xx9abc_001.txt"});
}

TEST_P(TransportContract, AnOpenWhileOpenFailsAndLeavesTheConnection) {
    transport().Open("pw");
    ASSERT_EQ(Outcomes(1), std::vector<Outcome>{Outcome::Done});
    transport().Open("pw");
    EXPECT_EQ(Outcomes(2).back(), Outcome::Failed);
    EXPECT_EQ(transport().LastFailure().step, LinkFailure::Step::LogIn);
    EXPECT_EQ(transport().LastFailure().reason, LinkFailure::Reason::StillOpen);
    transport().Store("1;1;0;still up\r\n", "xx9abc_003.txt");
    EXPECT_EQ(Outcomes(3).back(), Outcome::Done);
    EXPECT_EQ(Stored(), QStringList{"xx9abc_003.txt"});
    // Closed, it opens again.
    transport().Close();
    transport().Open("pw");
    EXPECT_EQ(Outcomes(4).back(), Outcome::Done);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, TransportContract, ::testing::Values(Kind::Ftp, Kind::Fake), Name);

}  // namespace
