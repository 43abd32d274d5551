// What the window tells of the link: the connection button's and the outgoing status's hints, as
// tooltips and as the descriptions a screen reader reads.
#include "MainWindowFixture.h"

using namespace vakto;

namespace {

class ConnectionHints : public MainWindowTestBase {
protected:
    QString ButtonHint() { return Button("connectionButton")->toolTip(); }
    QString OutgoingHint() { return Label("outgoingStatus")->toolTip(); }
    void Post(const QString& text) {
        QTest::keyClicks(Edit("inputEdit"), text);
        QTest::keyClick(Edit("inputEdit"), Qt::Key_Return);
    }
    void Click() { QTest::mouseClick(Button("connectionButton"), Qt::LeftButton); }
};

}  // namespace

TEST_F(ConnectionHints, TheHintsNameTheStateTheFailureAndWhatWaits) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, {}, QStringLiteral("other password")));
    Start();
    ShowActive();
    EXPECT_EQ(ButtonHint(), "Not connected\nClick to log in");
    EXPECT_EQ(Button("connectionButton")->accessibleDescription(), ButtonHint());
    EXPECT_EQ(OutgoingHint(), "Nothing waits to go up\nNo upload confirmed in this run yet");
    EXPECT_EQ(Label("outgoingStatus")->accessibleDescription(), OutgoingHint());

    Post(QStringLiteral("waiting"));
    Post(QStringLiteral("and waiting"));
    EXPECT_EQ(OutgoingHint(), "2 records wait to go up\nNo upload confirmed in this run yet");
    EXPECT_EQ(Label("outgoingStatus")->text(), QStringLiteral("Outgoing pending")) << "the panel's own text stays";

    // The page server refuses the password: the hint says so, with the time; no box.
    Click();
    EXPECT_EQ(ButtonHint(), "Logging in to 127.0.0.1\nClick to give the log-in up");
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(ButtonHint(), "Log-in refused by the page server (reply 530) at 12:34 UTC: check the password\n"
                            "Click to type the password again");
    EXPECT_EQ(Button("connectionButton")->accessibleDescription(), ButtonHint());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(ButtonHint().contains(state.ServerPassword));
}
