// A box runs an event loop of its own, so whatever is due runs while it is open: link outcomes,
// the keep-alive tick, contacts. The window opens a box for a failure of the core, or for a
// refused log-in, only once the core's step that reported it has ended, never inside it.
#include "FakeTransport.h"
#include "MainWindowFixture.h"

#include "common/TextFile.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

class OpenBox : public MainWindowTestBase {
protected:
    void SetUp() override {
        MainWindowTestBase::SetUp();
        prompts.nestedLoop = true;
        window = std::make_unique<MainWindow>(state, SettingsPath(), journal, FtpTimeouts{}, nullptr,
                                              [this](const StationState&) {
                                                  auto t = std::make_unique<FakeTransport>();
                                                  transport = t.get();
                                                  return t;
                                              });
        window->StartUp();
    }
    // Ends the running link operation as the link's thread would, and notes whether a box opened
    // before that step of the core was over.
    void FinishStep(Outcome outcome) {
        insideStep = true;
        transport->Finish(outcome);
        insideStep = false;
    }

    RecordingPrompts prompts;
    FakeTransport* transport = nullptr;
    bool insideStep = false;
    std::vector<bool> openedInsideStep;
};

TEST_F(OpenBox, AFailureOfTheCoreIsShownOnceItsStepHasEnded) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    // Records wait, and the history cannot be marked: the log-in's marking fails.
    WriteBytes(journal.OutgoingQueue(), "1;1;0;waiting\r\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal.HistoryFile()).constData(), 0600), 0);
    prompts.whileOpen = [this] { openedInsideStep.push_back(insideStep); };

    Button("connectionButton")->click();
    ASSERT_EQ(transport->operations, QStringList{"open secret"});
    FinishStep(Outcome::Done);
    EXPECT_EQ(prompts.Count(RecordingPrompts::Kind::Error), 0) << "the box opened inside the link's step";
    ASSERT_TRUE(QTest::qWaitFor([this] { return prompts.Count(RecordingPrompts::Kind::Error) == 1; }, 5000));
    EXPECT_TRUE(prompts.shown[0].text.contains(journal.HistoryFile())) << prompts.shown[0].text.toStdString();
    EXPECT_EQ(openedInsideStep, std::vector<bool>{false});
    // Nothing went up over records that could not be marked; the link's rules were kept.
    EXPECT_TRUE(transport->stored.isEmpty());
    EXPECT_FALSE(window->StationSession().Connected());
    EXPECT_TRUE(transport->refusedWhileBusy.isEmpty()) << transport->refusedWhileBusy.join(", ").toStdString();
#endif
}

TEST_F(OpenBox, ARefusedLogInIsHandledOnceItsStepHasEnded) {
    int handled = 0;
    window->SetLogInRefusedHandler([&] {
        openedInsideStep.push_back(insideStep);
        ++handled;
    });
    Button("connectionButton")->click();
    FinishStep(Outcome::LogInRefused);
    EXPECT_EQ(handled, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, 5000));
    EXPECT_EQ(openedInsideStep, std::vector<bool>{false});
    EXPECT_FALSE(window->StationSession().Connected());
}

}  // namespace
