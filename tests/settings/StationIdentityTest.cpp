#include "settings/StationIdentity.h"

#include "settings/IdentityKeys.h"

#include "TempDir.h"

#include <deque>
#include <map>

using namespace vakto;

namespace {

// A keyring in memory; it can be made unavailable or made to fail its writes.
class FakeKeyring : public PasswordStore {
public:
    KeptPassword Read(const QString& account, const QString& host) override {
        calls << "read " + KeyringEntry(account, host);
        KeptPassword result;
        if (!available) {
            result.status = KeptPassword::Status::Unavailable;
            result.problem = "The name org.freedesktop.secrets was not provided";
            return result;
        }
        const auto it = kept.find(KeyringEntry(account, host));
        result.status = it == kept.end() ? KeptPassword::Status::NotFound : KeptPassword::Status::Found;
        if (it != kept.end()) result.password = it->second;
        return result;
    }
    bool Write(const QString& account, const QString& host, const QString& password,
               QString* problem) override {
        calls << "write " + KeyringEntry(account, host);
        if (!available || failWrites) {
            *problem = "the collection is locked";
            return false;
        }
        kept[KeyringEntry(account, host)] = password;
        return true;
    }
    bool Remove(const QString& account, const QString& host, QString* problem) override {
        calls << "remove " + KeyringEntry(account, host);
        if (!available) {
            *problem = "gone";
            return false;
        }
        kept.erase(KeyringEntry(account, host));
        return true;
    }

    bool available = true;
    bool failWrites = false;
    std::map<QString, QString> kept;
    QStringList calls;
};

// Answers the identity dialogs from queues and records what was asked and shown.
class FakeIdentityPrompts : public IdentityPrompts {
public:
    QString AskCall(QWidget*, const QString& suggestion) override {
        asked << "call [" + suggestion + "]";
        return Next(calls);
    }
    PasswordAnswer AskPassword(QWidget*, const QString& call, const QString& keyringProblem) override {
        asked << "password for " + call + (keyringProblem.isEmpty() ? "" : " (no keyring)");
        problems << keyringProblem;
        if (passwords.empty()) return {};
        PasswordAnswer a = passwords.front();
        passwords.pop_front();
        return a;
    }
    bool OfferToForget(QWidget*) override {
        asked << "forget?";
        return Next(forgetAnswers);
    }
    void ShowWarning(QWidget*, const QString& text) override { warnings << text; }

    std::deque<QString> calls;
    std::deque<PasswordAnswer> passwords;
    std::deque<bool> forgetAnswers;
    QStringList asked, problems, warnings;

private:
    template <class T>
    static T Next(std::deque<T>& queue) {
        if (queue.empty()) return T();
        T v = queue.front();
        queue.pop_front();
        return v;
    }
};

IdentityPrompts::PasswordAnswer Typed(const QString& password, bool remember) {
    return {true, password, remember};
}

StartupOptions Options(const QString& call = QString()) {
    StartupOptions o;
    o.action = StartupOptions::Action::Run;
    o.call = call;
    return o;
}

const QString Entry = "vakto@ftp.example.org";

class Passwords : public ::testing::Test {
protected:
    FakeKeyring keyring;
    FakeIdentityPrompts prompts;
    PasswordKeeper keeper{keyring, prompts, "vakto", "ftp.example.org"};
    StationState state;
    void SetUp() override { state.StationCall = "QX7K"; }
};

TEST_F(Passwords, TheEnvironmentsPasswordLeavesTheKeyringAlone) {
    StartupOptions o = Options("QX7K");
    o.password = "from env";
    o.passwordFromEnvironment = true;
    ASSERT_TRUE(keeper.Provide(o, state));
    EXPECT_EQ(state.ServerPassword, "from env");
    EXPECT_TRUE(keyring.calls.isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(Passwords, AKeptPasswordIsTakenWithoutAsking) {
    keyring.kept[Entry] = "kept pw";
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "kept pw");
    EXPECT_TRUE(keeper.UsingKeptPassword());
    EXPECT_EQ(keyring.calls, QStringList{"read " + Entry});
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(Passwords, APasswordTheWireCannotCarryIsRefusedNeverSentAsQuestionMarks) {
    // Typed: refused with a word, then asked again; the next one that can be sent is taken.
    prompts.passwords = {Typed(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"), true),
                         Typed(QStringLiteral("gr\u00fc\u00df 42"), true)};
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, QStringLiteral("gr\u00fc\u00df 42")) << "Windows-1252 letters are fine";
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0], UnsendablePasswordText());
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(keyring.kept[Entry], QStringLiteral("gr\u00fc\u00df 42")) << "only the accepted one is kept";

    // Kept in the keyring (by another program, say): not used, and the operator is asked.
    FakeKeyring other;
    other.kept[Entry] = QStringLiteral("\U0001F4E1 dish");
    FakeIdentityPrompts asked;
    asked.passwords = {Typed("plain", false)};
    PasswordKeeper keeper2(other, asked, "vakto", "ftp.example.org");
    StationState s;
    ASSERT_TRUE(keeper2.Provide(Options(), s));
    EXPECT_EQ(s.ServerPassword, "plain");
    EXPECT_FALSE(keeper2.UsingKeptPassword());
    ASSERT_EQ(asked.warnings.size(), 1);
    EXPECT_TRUE(asked.warnings[0].startsWith(UnsendablePasswordText()));

    // Cancelled after the refusal: the start ends.
    FakeIdentityPrompts cancelled;
    cancelled.passwords = {Typed(QStringLiteral("\u0436"), false)};
    PasswordKeeper keeper3(keyring, cancelled, "vakto", "other.example.org");
    StationState c;
    EXPECT_FALSE(keeper3.Provide(Options(), c));
    EXPECT_TRUE(c.ServerPassword.isEmpty());
}

TEST_F(Passwords, AnEmptyPasswordIsRefusedWithAWordAndAskedForAgain) {
    prompts.passwords = {Typed(QString(), true), Typed("pw", false)};
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "pw");
    EXPECT_EQ(prompts.warnings, QStringList{EmptyPasswordText()});
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_FALSE(keyring.kept.contains(Entry)) << "the empty one is never kept";
}

TEST_F(Passwords, ATypedPasswordIsKeptOnlyWhenTheBoxIsTicked) {
    prompts.passwords = {Typed("typed pw", false)};
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    EXPECT_EQ(prompts.asked, QStringList{"password for QX7K"});
    EXPECT_EQ(prompts.problems, QStringList{""}) << "the box can be ticked";
    EXPECT_EQ(keyring.calls, QStringList{"read " + Entry});
    EXPECT_FALSE(keeper.UsingKeptPassword());

    PasswordKeeper second(keyring, prompts, "vakto", "ftp.example.org");
    prompts.passwords = {Typed("typed pw", true)};
    ASSERT_TRUE(second.Provide(Options(), state));
    EXPECT_EQ(keyring.kept[Entry], "typed pw");
    EXPECT_TRUE(second.UsingKeptPassword());

    // The next start takes it from there.
    PasswordKeeper third(keyring, prompts, "vakto", "ftp.example.org");
    state.ServerPassword.clear();
    ASSERT_TRUE(third.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    EXPECT_EQ(prompts.asked.size(), 2) << "no third question";
}

TEST_F(Passwords, WithoutAKeyringTheBoxIsDisabledAndNothingIsWritten) {
    keyring.available = false;
    prompts.passwords = {Typed("typed pw", true)};  // a ticked box would not count
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    EXPECT_EQ(prompts.asked, QStringList{"password for QX7K (no keyring)"});
    EXPECT_TRUE(prompts.problems.at(0).contains("org.freedesktop.secrets"));
    EXPECT_EQ(keyring.calls, QStringList{"read " + Entry});
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST_F(Passwords, AFailedKeepIsReportedAndThePasswordStillUsed) {
    keyring.failWrites = true;
    prompts.passwords = {Typed("typed pw", true)};
    ASSERT_TRUE(keeper.Provide(Options(), state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.at(0).contains("the collection is locked"));
    EXPECT_FALSE(prompts.warnings.at(0).contains("typed pw")) << "the password is never shown";
    EXPECT_FALSE(keeper.UsingKeptPassword());
}

TEST_F(Passwords, CancelEndsTheStart) {
    EXPECT_FALSE(keeper.Provide(Options(), state));
    EXPECT_TRUE(state.ServerPassword.isEmpty());
    EXPECT_EQ(keyring.calls, QStringList{"read " + Entry});
}

TEST_F(Passwords, ARefusedKeptPasswordCanBeForgottenAndTypedAgain) {
    keyring.kept[Entry] = "old pw";
    ASSERT_TRUE(keeper.Provide(Options(), state));

    prompts.forgetAnswers = {true};
    prompts.passwords = {Typed("new pw", true)};
    keeper.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked, (QStringList{"forget?", "password for QX7K"}));
    EXPECT_EQ(keyring.calls, (QStringList{"read " + Entry, "remove " + Entry, "write " + Entry}));
    EXPECT_EQ(state.ServerPassword, "new pw");
    EXPECT_EQ(keyring.kept[Entry], "new pw");

    // The new kept one refused as well: the offer comes again; No keeps it.
    prompts.forgetAnswers = {false};
    keeper.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(keyring.kept[Entry], "new pw");
    // Only once for the same password: no more questions at every log-in.
    keeper.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked.size(), 3);
}

TEST_F(Passwords, ForgottenThenCancelledKeepsTheRunsPasswordButNotInTheKeyring) {
    keyring.kept[Entry] = "old pw";
    ASSERT_TRUE(keeper.Provide(Options(), state));
    prompts.forgetAnswers = {true};
    keeper.LogInRefused(nullptr, state);
    EXPECT_TRUE(keyring.kept.empty());
    EXPECT_EQ(state.ServerPassword, "old pw");
    EXPECT_FALSE(keeper.UsingKeptPassword());
    keeper.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked, (QStringList{"forget?", "password for QX7K"}));
}

TEST_F(Passwords, ARefusedPasswordThatIsNotKeptOffersNothing) {
    StartupOptions o = Options();
    o.password = "env pw";
    o.passwordFromEnvironment = true;
    ASSERT_TRUE(keeper.Provide(o, state));
    keeper.LogInRefused(nullptr, state);

    PasswordKeeper typed(keyring, prompts, "vakto", "ftp.example.org");
    prompts.passwords = {Typed("typed", false)};
    ASSERT_TRUE(typed.Provide(Options(), state));
    typed.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked, QStringList{"password for QX7K"});
    EXPECT_FALSE(keyring.calls.contains("remove " + Entry));
}

TEST_F(Passwords, ARefusedPasswordCanBeTypedAgainWhateverItsSource) {
    // Kept in the keyring and refused; the offer to forget it answered No: typed again, the new
    // one is used for the run and the kept one stays.
    keyring.kept[Entry] = "kept pw";
    ASSERT_TRUE(keeper.Provide(Options(), state));
    prompts.forgetAnswers = {false};
    EXPECT_FALSE(keeper.LogInRefused(nullptr, state));
    prompts.passwords = {Typed("typed pw", false)};
    ASSERT_TRUE(keeper.AskAgain(nullptr, state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    EXPECT_EQ(keyring.kept[Entry], "kept pw");
    EXPECT_FALSE(keeper.UsingKeptPassword());
    EXPECT_EQ(prompts.asked, (QStringList{"forget?", "password for QX7K"}));
    EXPECT_EQ(prompts.problems.last(), "") << "the box can be ticked";
    // Refused again: a password not kept brings no offer; Cancel keeps the one in use.
    EXPECT_FALSE(keeper.LogInRefused(nullptr, state));
    EXPECT_FALSE(keeper.AskAgain(nullptr, state));
    EXPECT_EQ(state.ServerPassword, "typed pw");
    // Typed with the box ticked: kept, and should it be refused the offer comes once more.
    prompts.passwords = {Typed("kept anew", true)};
    ASSERT_TRUE(keeper.AskAgain(nullptr, state));
    EXPECT_EQ(keyring.kept[Entry], "kept anew");
    prompts.forgetAnswers = {false};
    keeper.LogInRefused(nullptr, state);
    EXPECT_EQ(prompts.asked.filter("forget?").size(), 2);

    // From the environment: the dialog asks all the same.
    PasswordKeeper fromEnvironment(keyring, prompts, "vakto", "ftp.example.org");
    StartupOptions o = Options();
    o.password = "env pw";
    o.passwordFromEnvironment = true;
    StationState other;
    other.StationCall = "QX7K";
    ASSERT_TRUE(fromEnvironment.Provide(o, other));
    prompts.passwords = {Typed("typed for env", false)};
    ASSERT_TRUE(fromEnvironment.AskAgain(nullptr, other));
    EXPECT_EQ(other.ServerPassword, "typed for env");

    // Without a keyring at start: the box stays disabled, nothing is written.
    FakeKeyring none;
    none.available = false;
    PasswordKeeper noKeyring(none, prompts, "vakto", "ftp.example.org");
    prompts.passwords = {Typed("first", true), Typed("second", true)};
    ASSERT_TRUE(noKeyring.Provide(Options(), other));
    ASSERT_TRUE(noKeyring.AskAgain(nullptr, other));
    EXPECT_EQ(other.ServerPassword, "second");
    EXPECT_TRUE(prompts.problems.last().contains("org.freedesktop.secrets"));
    EXPECT_FALSE(none.calls.contains("write " + Entry));
}

class Callsign : public InTempDir {
protected:
    FakeIdentityPrompts prompts;
};

TEST_F(Callsign, TheCallComesFromTheCommandLineTheSettingsOrTheOperatorOnce) {
    struct Case {
        const char* name;
        std::optional<QByteArray> settings;  // none: no settings file
        QString given;                       // on the command line or in the environment
        QStringList typed;                   // the operator's answers (none left: Cancel)
        QString call;
        QStringList asked;
        std::optional<QByteArray> settingsAfter;
        bool nextStartAsks;
    } const cases[] = {
        {"the command line or environment wins, and is not stored", QByteArray("[Vakto]\r\nCall=QY4TT\r\n"), "QX7K",
         {}, "QX7K", {}, QByteArray("[Vakto]\r\nCall=QY4TT\r\n"), false},
        {"the settings key is used without asking", QByteArray("[Vakto]\r\nHost=h\r\nCall = SV5/DL1ABC/P \r\n"), "", {},
         "SV5/DL1ABC/P", {}, QByteArray("[Vakto]\r\nHost=h\r\nCall = SV5/DL1ABC/P \r\n"), false},
        {"without any, the call is asked once and stored", QByteArray("[Vakto]\r\nHost=h\r\nBand=2\r\n"), "", {"QX7K"},
         "QX7K", {"call []"}, QByteArray("[Vakto]\r\nHost=h\r\nBand=2\r\nCall=QX7K\r\n"), false},
        {"an invalid stored call is offered for correction", QByteArray("[Vakto]\r\nCall=QX 7K\r\n"), "", {"QX7K"},
         "QX7K", {"call [QX 7K]"}, QByteArray("[Vakto]\r\nCall=QX7K\r\n"), false},
        {"a stored call in small letters is used in capitals", QByteArray("[Vakto]\r\nCall=ok1xyz/p\r\n"), "", {},
         "OK1XYZ/P", {}, QByteArray("[Vakto]\r\nCall=ok1xyz/p\r\n"), false},
        {"a call typed in small letters is used and stored in capitals", QByteArray("[Vakto]\r\n"), "",
         {"ok1xyz/p"}, "OK1XYZ/P", {"call []"}, QByteArray("[Vakto]\r\nCall=OK1XYZ/P\r\n"), false},
        {"cancel gives no call and stores nothing", std::nullopt, "", {}, "", {"call []"}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("vakto.ini"));
        if (c.settings) WriteBytes(path("vakto.ini"), *c.settings);
        FakeIdentityPrompts asking;
        for (const QString& call : c.typed) asking.calls.push_back(call);
        const StartupOptions options = Options(c.given);
        EXPECT_EQ(ProvideStationCall(options, path("vakto.ini"), asking), c.call);
        EXPECT_EQ(asking.asked, c.asked);
        if (c.settingsAfter) {
            EXPECT_EQ(ReadBytes(path("vakto.ini")), *c.settingsAfter);
        } else {
            EXPECT_FALSE(QFile::exists(path("vakto.ini")));
        }
        // The next start gives the same call, and asks only when nothing was stored.
        EXPECT_EQ(ProvideStationCall(options, path("vakto.ini"), asking), c.call);
        EXPECT_EQ(asking.asked.size(), c.asked.size() * (c.nextStartAsks ? 2 : 1));
    }
}

TEST_F(Callsign, ACallThatCannotBeStoredIsReportedAndStillUsed) {
    WriteBytes(path("blocker"), "x");
    prompts.calls = {"QX7K"};
    EXPECT_EQ(ProvideStationCall(Options(), path("blocker/vakto.ini"), prompts), "QX7K");
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.at(0).contains("Unable to write to " + path("blocker/vakto.ini")));
}

}  // namespace
