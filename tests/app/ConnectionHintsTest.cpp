// What the window tells of the link: the connection button's and the outgoing status's hints, as
// tooltips and as the descriptions a screen reader reads, and the password typed again in the
// password dialog after the page server refused it, whatever the password's source.
#include "MainWindowFixture.h"
#include "ScriptedFtpServer.h"

#include "app/IdentityDialogs.h"
#include "settings/PasswordStore.h"
#include "settings/StartupOptions.h"
#include "settings/StationIdentity.h"

#include <QCheckBox>

#include <functional>

using namespace vakto;

namespace {

// A keyring that keeps nothing and can keep a password.
class EmptyKeyring : public PasswordStore {
public:
    KeptPassword Read(const QString&, const QString&) override {
        KeptPassword kept;
        kept.status = KeptPassword::Status::NotFound;
        return kept;
    }
    bool Write(const QString&, const QString&, const QString& password, QString*) override {
        written << password;
        return true;
    }
    bool Remove(const QString&, const QString&, QString*) override { return true; }
    QStringList written;
};

// A keyring that keeps one password, until it is forgotten.
class KeepingKeyring : public PasswordStore {
public:
    explicit KeepingKeyring(QString password) : kept(std::move(password)) {}
    KeptPassword Read(const QString&, const QString&) override {
        KeptPassword k;
        k.status = kept.isEmpty() ? KeptPassword::Status::NotFound : KeptPassword::Status::Found;
        k.password = kept;
        return k;
    }
    bool Write(const QString&, const QString&, const QString& password, QString*) override {
        kept = password;
        return true;
    }
    bool Remove(const QString&, const QString&, QString*) override {
        kept.clear();
        return true;
    }
    QString kept;
};

// The operator's answers: Yes to forgetting the kept password, then the password typed.
class AnsweringPrompts : public IdentityPrompts {
public:
    QString AskCall(QWidget*, const QString&) override { return {}; }
    PasswordAnswer AskPassword(QWidget*, const QString&, const QString&) override {
        ++asked;
        return {true, typed, false};
    }
    bool OfferToForget(QWidget*) override { return true; }
    void ShowWarning(QWidget*, const QString&) override {}
    QString typed;
    int asked = 0;
};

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

// Runs the action on the password dialog once it is the modal window; gives up after about
// five seconds and closes whatever modal window is open.
void WhenPasswordDialogOpens(std::function<void(PasswordDialog&)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        if (auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            ADD_FAILURE() << "the password dialog did not open";
        }
    });
    timer->start();
}

void TypeAndAccept(PasswordDialog& dialog, const QString& password) {
    QTest::keyClicks(Find<QLineEdit>(dialog, "passwordEdit"), password);
    dialog.accept();
}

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

TEST_F(ConnectionHints, TurningAutoConnectOnAfterAFailurePlansALogInAndTheHintSaysWhen) {
    WriteSettings("Host=127.0.0.1\r\nPort=" + QByteArray::number(UnusedLocalPort()) + "\r\n");
    Start();
    ShowActive();
    Post(QStringLiteral("waiting"));
    Click();
    ASSERT_TRUE(LinkIdle());
    const QString failure = QStringLiteral("127.0.0.1 refused the connection at 12:34 UTC: no page server answers there");
    // With Auto connect off the hint says what it would do.
    const QString wouldRetry = QStringLiteral("\nWith Setup, Auto connect on, Vakto would log in again by itself");
    EXPECT_EQ(ButtonHint(), failure + wouldRetry + "\nClick to log in");

    Item("autoConnectAction")->trigger();
    ASSERT_TRUE(Item("autoConnectAction")->isChecked());
    EXPECT_EQ(ButtonHint(), failure + "\nNext attempt at 12:34:30 UTC\nClick to log in");
    Item("autoConnectAction")->trigger();
    EXPECT_EQ(ButtonHint(), failure + wouldRetry + "\nClick to log in");
    EXPECT_TRUE(prompts.shown.empty()) << "no box for a network failure";
}

// The kept password is refused; the operator forgets it and types the right one: that logs in at
// once, as a click would, and what waited goes up without another click.
TEST_F(ConnectionHints, APasswordTypedAfterARefusedLogInLogsInAtOnce) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, {}, QStringLiteral("right one")));
    KeepingKeyring keyring(QStringLiteral("wrong one"));
    AnsweringPrompts answers;
    answers.typed = QStringLiteral("right one");
    PasswordKeeper passwords(keyring, answers, QStringLiteral("vakto"), QStringLiteral("127.0.0.1"));
    StartupOptions options;
    options.action = StartupOptions::Action::Run;
    ASSERT_TRUE(passwords.Provide(options, state));
    ASSERT_EQ(state.ServerPassword, QStringLiteral("wrong one"));
    Start();
    // As the program wires it.
    window->SetLogInRefusedHandler([&] {
        if (passwords.LogInRefused(window.get(), state)) window->StationSession().PasswordChanged();
    });
    ShowActive();
    Post(QStringLiteral("waiting"));
    Click();
    QTRY_COMPARE_WITH_TIMEOUT(answers.asked, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->StationSession().Connected(), 10000);
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER")).size(), 2) << "one click, two log-ins";
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue())) << "what waited went up";
    EXPECT_EQ(ButtonHint(), "Logged in since 12:34 UTC\nClick to disconnect");
}

TEST_F(ConnectionHints, ARefusedPasswordIsTypedAgainInThePasswordDialogAndUsedForTheRun) {
    PyFtpServer server;
    ASSERT_TRUE(StartPageServerWithSettings(server, {}, QStringLiteral("right one")));
    // The password comes from VAKTO_PASSWORD and is wrong.
    EmptyKeyring keyring;
    PasswordKeeper passwords(keyring, DialogIdentityPrompts(), QStringLiteral("vakto"), QStringLiteral("127.0.0.1"));
    StartupOptions options;
    options.action = StartupOptions::Action::Run;
    options.password = QStringLiteral("wrong one");
    options.passwordFromEnvironment = true;
    ASSERT_TRUE(passwords.Provide(options, state));
    Start();
    window->SetPasswordPrompt([&] { return passwords.AskAgain(window.get(), state); });
    ShowActive();
    Post(QStringLiteral("waiting"));

    // Before any refusal a click logs in at once, without asking.
    Click();
    ASSERT_TRUE(LinkIdle());
    ASSERT_FALSE(window->StationSession().Connected());
    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER")).size(), 1);

    // After the refusal the click asks; Cancel logs nothing in, and the next click asks again.
    WhenPasswordDialogOpens([](PasswordDialog& dialog) { dialog.reject(); });
    Click();
    ASSERT_TRUE(LinkIdle());
    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER")).size(), 1);
    EXPECT_EQ(state.ServerPassword, QStringLiteral("wrong one"));

    bool rememberOffered = false;
    WhenPasswordDialogOpens([&](PasswordDialog& dialog) {
        rememberOffered = Find<QCheckBox>(dialog, "rememberCheck")->isEnabled();
        TypeAndAccept(dialog, QStringLiteral("right one"));
    });
    Click();
    ASSERT_TRUE(LinkIdle());
    ASSERT_TRUE(window->StationSession().Connected()) << server.ErrorOutput().toStdString();
    EXPECT_TRUE(rememberOffered);
    EXPECT_TRUE(keyring.written.isEmpty()) << "not kept unless the box is ticked";
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue())) << "what waited went up";
    EXPECT_EQ(ButtonHint(), "Logged in since 12:34 UTC\nClick to disconnect");
    EXPECT_EQ(OutgoingHint(), "Nothing waits to go up\nLast upload confirmed at 12:34 UTC");

    // The typed one holds for the rest of the run: disconnected, a click logs in without asking.
    prompts.QueueAnswer(vakto::Answer::Yes);
    Click();
    ASSERT_FALSE(window->StationSession().Connected());
    Click();
    ASSERT_TRUE(LinkIdle());
    EXPECT_TRUE(window->StationSession().Connected());
    EXPECT_EQ(state.ServerPassword, QStringLiteral("right one"));
    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER")).size(), 3);
}
