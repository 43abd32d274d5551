#include "platform/SignalCloser.h"
#include "settings/StartupOptions.h"
#include "common/UtcStamp.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace vakto;
using Action = StartupOptions::Action;

namespace {

QProcessEnvironment Env(std::initializer_list<std::pair<QString, QString>> values) {
    QProcessEnvironment env;
    for (const auto& [name, value] : values) env.insert(name, value);
    return env;
}

QStringList parseMessages;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    parseMessages << message;
}

// Reading the command line says nothing by itself: what it has to say is in the result.
StartupOptions Parse(QStringList args, const QProcessEnvironment& env = QProcessEnvironment()) {
    args.prepend("vakto");
    parseMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    StartupOptions result = ParseStartupOptions(args, env);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(parseMessages.isEmpty()) << parseMessages.join('\n').toStdString();
    return result;
}

TEST(StartupOptions, ValidCallsRun) {
    struct Case {
        QStringList args;
        QProcessEnvironment env;
        const char* call;
    };
    const Case cases[] = {
        {{"--call", "QX7K"}, {}, "QX7K"},
        // In capitals however given.
        {{"--call", "ab1cd/p"}, {}, "AB1CD/P"},
        {{"--call=ok1xyz/P"}, {}, "OK1XYZ/P"},
        {{}, Env({{"VAKTO_CALL", "ok1xyz/p"}}), "OK1XYZ/P"},
        {{"--call=SV5/DL1ABC/P"}, {}, "SV5/DL1ABC/P"},
        {{"--call", "A"}, {}, "A"},
        {{"--call", "ABCDEFGHIJ0123456789"}, {}, "ABCDEFGHIJ0123456789"},  // 20 characters
        {{}, Env({{"VAKTO_CALL", "QY4TT"}}), "QY4TT"},
        {{"--call", "QX7K"}, Env({{"VAKTO_CALL", "QY4TT"}}), "QX7K"},  // the option wins
        {{"--call", "QX7K"}, Env({{"VAKTO_CALL", "not valid"}}), "QX7K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = Parse(c.args, c.env);
        EXPECT_EQ(o.action, Action::Run);
        EXPECT_EQ(o.call, c.call);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_FALSE(o.passwordFromEnvironment);
        EXPECT_TRUE(o.password.isEmpty());
    }
}

TEST(StartupOptions, WithoutACallTheProgramRunsAndLooksFurther) {
    // The settings key "Call" or the callsign dialog gives it then.
    for (const QProcessEnvironment& env : {QProcessEnvironment(), Env({{"VAKTO_CALL", ""}})}) {
        const StartupOptions o = Parse({}, env);
        EXPECT_EQ(o.action, Action::Run);
        EXPECT_TRUE(o.call.isEmpty());
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_FALSE(o.inDataFolder);
    }
}

TEST(StartupOptions, InDataFolder) {
    StartupOptions o = Parse({"--in-data-folder"});
    EXPECT_EQ(o.action, Action::Run);
    EXPECT_TRUE(o.inDataFolder);
    o = Parse({"--call", "QX7K", "--in-data-folder"});
    EXPECT_TRUE(o.inDataFolder);
    EXPECT_EQ(o.call, "QX7K");
    EXPECT_FALSE(Parse({"--call", "QX7K"}).inDataFolder);
    EXPECT_EQ(Parse({"--in-data-folder=x"}).action, Action::Error);
}

TEST(StartupOptions, InvalidCallsAreErrorsWithExitStatusTwo) {
    struct Case {
        QStringList args;
        QProcessEnvironment env;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--call"}, {}, "--call"},
        {{"--call", ""}, {}, "invalid"},
        {{"--call", "ABCDEFGHIJ0123456789K"}, {}, "invalid"},  // 21 characters
        {{"--call", "A B"}, {}, "invalid"},
        {{"--call", "X;Y"}, {}, "invalid"},
        {{"--call", "X\r\nY"}, {}, "invalid"},
        {{"--call", "QX7K-1"}, {}, "invalid"},
        {{"--call", QString::fromUtf8("Q\xc3\x96" "7K")}, {}, "invalid"},  // no letters beyond ASCII
        {{}, Env({{"VAKTO_CALL", "X.Y"}}), "VAKTO_CALL"},
        {{"--calls", "QX7K"}, {}, "--calls"},
        {{"--call", "QX7K", "extra"}, {}, "extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = Parse(c.args, c.env);
        EXPECT_EQ(o.action, Action::Error);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.call.isEmpty());
        EXPECT_TRUE(o.message.contains(c.mentions)) << o.message.toStdString();
        EXPECT_FALSE(o.message.contains('\r')) << "control characters are not echoed";
    }
}

TEST(StartupOptions, HelpAndVersion) {
    StartupOptions o = Parse({"--help"});
    EXPECT_EQ(o.action, Action::Help);
    EXPECT_EQ(o.exitCode, 0);
    for (const char* word : {"--call", "VAKTO_CALL", "VAKTO_PASSWORD", "--version", "Call",
#ifdef Q_OS_WIN
                             "--in-data-folder", "Credential Manager"})
#else
                             "--in-data-folder", "keyring"})
#endif
        EXPECT_TRUE(o.message.contains(word)) << word;

    o = Parse({"--call", "bad call", "--help"});
    EXPECT_EQ(o.action, Action::Help) << "help is given even with a bad call";

    o = Parse({"--version"});
    EXPECT_EQ(o.action, Action::Version);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.message.trimmed(), "Vakto " + VersionText());
    EXPECT_TRUE(o.message.startsWith("Vakto 1."));
}

TEST(StartupOptions, AWrongCommandLineSaysWhatIsWrongWithExitStatusTwo) {
    struct Case {
        QStringList args;
        const char* says;  // the first line of the message
    };
    const Case cases[] = {
        {{"--bogus"}, "vakto: unknown option \"--bogus\"."},
        {{"--calls=QX7K"}, "vakto: unknown option \"--calls=QX7K\"."},
        {{"--call"}, "vakto: --call needs a callsign."},
        {{"--in-data-folder", "--call"}, "vakto: --call needs a callsign."},
        {{"extra"}, "vakto: unexpected argument \"extra\"."},
        {{""}, "vakto: unexpected argument \"\"."},
        // The program takes no arguments, so "--" and "-" are options it does not know.
        {{"--"}, "vakto: unknown option \"--\"."},
        {{"--", "--help"}, "vakto: unknown option \"--\"."},
        {{"-"}, "vakto: unknown option \"-\"."},
        // Only the spellings of the usage text: no single-dash words, no abbreviations, no
        // values for switches.
        {{"-call", "QX7K"}, "vakto: unknown option \"-call\"."},
        {{"-in-data-folder"}, "vakto: unknown option \"-in-data-folder\"."},
        {{"--h"}, "vakto: unknown option \"--h\"."},
        {{"-hh"}, "vakto: unknown option \"-hh\"."},
        {{"-help"}, "vakto: unknown option \"-help\"."},
        {{"-v"}, "vakto: unknown option \"-v\"."},
        {{"--in-data-folder=yes"}, "vakto: unknown option \"--in-data-folder=yes\"."},
        {{"--help=x"}, "vakto: unknown option \"--help=x\"."},
        {{"--version=1"}, "vakto: unknown option \"--version=1\"."},
        {{"-h=x"}, "vakto: unknown option \"-h=x\"."},
        {{"--bo\tgus"}, "vakto: unknown option \"--bo?gus\"."},
        // Read from the left: the first fault ends it, whatever follows.
        {{"--bogus", "--help"}, "vakto: unknown option \"--bogus\"."},
        {{"extra", "--version"}, "vakto: unexpected argument \"extra\"."},
        {{"--call", "QX7K", "--bogus", "--call"}, "vakto: unknown option \"--bogus\"."},
        // The word after --call is its value, whatever it looks like.
        {{"--call", "--help"}, "vakto: invalid station callsign \"--HELP\" (from --call): a callsign is 1 to 20 "
                               "letters, digits and \"/\"."},
        {{"--call="}, "vakto: invalid station callsign \"\" (from --call): a callsign is 1 to 20 letters, "
                      "digits and \"/\"."},
        // The last --call counts.
        {{"--call", "QX7K", "--call=bad call"}, "vakto: invalid station callsign \"BAD CALL\" (from --call): a "
                                                "callsign is 1 to 20 letters, digits and \"/\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = Parse(c.args, Env({{"VAKTO_PASSWORD", "s3cret"}}));
        EXPECT_EQ(o.action, Action::Error);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.message, QString::fromUtf8(c.says) + "\nTry 'vakto --help' for more information.\n");
        EXPECT_FALSE(o.inDataFolder);
        EXPECT_TRUE(o.password.isEmpty());
    }
}

TEST(StartupOptions, TheFirstOfHelpVersionOrAFaultDecides) {
    struct Case {
        QStringList args;
        QProcessEnvironment env;
        Action action;
    };
    const QProcessEnvironment badCall = Env({{"VAKTO_CALL", "not valid"}});
    const QProcessEnvironment badPassword =
        Env({{"VAKTO_PASSWORD", QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")}});
    const Case cases[] = {
        {{"-h"}, {}, Action::Help},
        {{"--help", "--bogus"}, {}, Action::Help},
        {{"--help", "--version"}, {}, Action::Help},
        {{"--version", "--help"}, {}, Action::Version},
        {{"--version", "extra"}, {}, Action::Version},
        {{"--in-data-folder", "--call", "QX7K", "--version"}, {}, Action::Version},
        {{"--call=bad call", "-h"}, {}, Action::Help},
        // The environment is read only for a run.
        {{"--help"}, badCall, Action::Help},
        {{"--version"}, badPassword, Action::Version},
        {{}, badCall, Action::Error},
        {{}, badPassword, Action::Error},
        {{"--call", "bad call", "--call", "QX7K"}, {}, Action::Run},
        {{"--in-data-folder", "--call=QX7K", "--in-data-folder"}, {}, Action::Run},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = Parse(c.args, c.env);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.exitCode, c.action == Action::Error ? 2 : 0);
        if (c.action == Action::Help) {
            EXPECT_TRUE(o.message.startsWith("Usage: vakto [--call CALL] [--in-data-folder]\n"));
        } else if (c.action == Action::Version) {
            EXPECT_EQ(o.message, "Vakto " + VersionText() + "\n");
        } else if (c.action == Action::Run) {
            EXPECT_EQ(o.call, "QX7K");
        }
    }
}

TEST(StartupOptions, PasswordComesFromTheEnvironmentWhenSet) {
    StartupOptions o = Parse({"--call", "QX7K"}, Env({{"VAKTO_PASSWORD", "s3cr;et pw"}}));
    EXPECT_EQ(o.action, Action::Run);
    EXPECT_TRUE(o.passwordFromEnvironment);
    EXPECT_EQ(o.password, "s3cr;et pw");
    EXPECT_FALSE(o.message.contains("s3cr")) << "the password is never shown";

    o = Parse({}, Env({{"VAKTO_CALL", "QX7K"}, {"VAKTO_PASSWORD", ""}}));
    EXPECT_EQ(o.action, Action::Run);
    EXPECT_FALSE(o.passwordFromEnvironment) << "an empty password is asked for";

    // A password the wire cannot carry ends the start with a word and exit status 2.
    o = Parse({"--call", "QX7K"}, Env({{"VAKTO_PASSWORD", QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")}}));
    EXPECT_EQ(o.action, Action::Error);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(o.message.contains("VAKTO_PASSWORD holds a character that cannot be sent")) << o.message.toStdString();
    EXPECT_TRUE(o.password.isEmpty());

    o = Parse({"--call", "bad call"}, Env({{"VAKTO_PASSWORD", "s3cret"}}));
    EXPECT_EQ(o.action, Action::Error);
    EXPECT_TRUE(o.password.isEmpty());
    EXPECT_FALSE(o.message.contains("s3cret"));
}

TEST(SignalCloser, ASignalBecomesACallOnTheEventLoop) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "raises POSIX signals (SIGHUP, sigaction), which Windows does not have";
#else
    int calls = 0;
    {
        SignalCloser closer([&] { ++calls; });
        ASSERT_TRUE(closer.IsActive());
        SignalCloser second([&] { calls += 100; });
        EXPECT_FALSE(second.IsActive()) << "one closer at a time";

        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1) << "signals that arrive together close once";
        EXPECT_EQ(closer.LastSignal(), SIGTERM);

        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 1; }, 5000));
        EXPECT_EQ(closer.LastSignal(), SIGINT);
    }
    // Removed again: the handlers in place before are back.
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    SignalCloser again([&] { ++calls; });
    EXPECT_TRUE(again.IsActive()) << "a new closer can be made after the first is gone";
#endif
}

}  // namespace
