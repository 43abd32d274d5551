#include "settings/StartupOptions.h"

#include "common/AnsiFold.h"
#include "common/AnsiText.h"
#include "common/UtcStamp.h"
#include "platform/Platform.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace vakto {

namespace {

const QString CallVariable = QStringLiteral("VAKTO_CALL");
const QString PasswordVariable = QStringLiteral("VAKTO_PASSWORD");
constexpr int MaximumCallLength = 20;

QString UsageText() {
    return QStringLiteral(
        "Usage: vakto [--call CALL] [--in-data-folder]\n"
        "\n"
        "Publishes a DX-pedition's blog lines and contacts to its Dovaze page.\n"
        "\n"
        "Options:\n"
        "  --call CALL       the station's callsign: 1 to 20 letters, digits and \"/\"\n"
        "                    (without it, VAKTO_CALL, else the settings key Call; without\n"
        "                    any, the program asks once and stores it as Call)\n"
        "  --in-data-folder  keep the journal files in the user's data folder (made when\n"
        "                    missing) instead of the current folder; the menu entry uses it\n"
        "  --help            show this text and exit\n"
        "  --version         show the program's version and exit\n"
        "\n"
        "Environment:\n"
        "  VAKTO_CALL      the station's callsign when --call is not given\n"
        "  VAKTO_PASSWORD  the page server's password; without it the program takes it from\n"
        "                  %1, else asks for it\n")
        .arg(platform::KeyringName());
}

// A command-line value as it may be shown in a message: control characters become "?".
QString Printable(const QString& text) {
    QString shown;
    for (QChar c : text) shown += c.isPrint() ? c : QLatin1Char('?');
    return shown;
}

StartupOptions Failure(const QString& message) {
    StartupOptions result;
    result.action = StartupOptions::Action::Error;
    result.message = QStringLiteral("vakto: ") + message +
                     QStringLiteral("\nTry 'vakto --help' for more information.\n");
    result.exitCode = 2;
    return result;
}

}  // namespace

bool IsValidStationCall(const QString& call) {
    if (call.isEmpty() || call.size() > MaximumCallLength) return false;
    for (QChar c : call) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        const bool digit = u >= u'0' && u <= u'9';
        if (!letter && !digit && u != u'/') return false;
    }
    return true;
}

QString StationCallInCapitals(const QString& call) {
    QString capitals = call;
    for (QChar& c : capitals)
        if (c >= u'a' && c <= u'z') c = QChar(static_cast<char16_t>(c.unicode() - u'a' + u'A'));
    return capitals;
}

CallFolding FoldStationCall(const QString& text) {
    CallFolding out;
    const QString capitals = StationCallInCapitals(text);
    for (qsizetype i = 0; i < capitals.size();) {
        // A character outside the basic plane is one character, named whole.
        const qsizetype width =
            capitals.at(i).isHighSurrogate() && i + 1 < capitals.size() && capitals.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = capitals.mid(i, width);
        i += width;
        const char16_t u = character.at(0).unicode();
        if (width == 1 && ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/'))
            out.call += character;
        else if (!out.refused.contains(character))
            out.refused += character;
    }
    return out;
}

QString RefusedCallCharactersHint(const QString& refused) {
    return QuoteEachCharacter(refused) +
           (refused.size() == 1 ? QStringLiteral(" was left out") : QStringLiteral(" were left out")) +
           QStringLiteral(": a callsign holds only letters, digits and \"/\"");
}

StartupOptions ParseStartupOptions(const QStringList& args, const QProcessEnvironment& env) {
    // Qt's parser recognises the options; the program keeps its own texts and exit codes, and
    // reads the words from the left, one at a time, so that the first of --help, --version or a
    // fault decides, whatever follows.
    const QCommandLineOption callOption(QStringLiteral("call"), QString(), QStringLiteral("CALL"));
    const QCommandLineOption inDataFolderOption(QStringLiteral("in-data-folder"));
    const QCommandLineOption helpOption(QStringLiteral("help"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    QCommandLineParser parser;
    parser.addOptions({callOption, inDataFolderOption, helpOption, versionOption});

    const QString program = args.value(0, QStringLiteral("vakto"));
    bool callGiven = false;
    bool inDataFolder = false;
    QString call;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // "-h" is the one short spelling of --help. A word that sets no option ("--", which ends
        // Qt's options, and "-", which Qt takes as an argument, among them) is an unknown option
        // or an argument, which the program does not take.
        const QString word = arg == QLatin1String("-h") ? QStringLiteral("--help") : arg;
        bool read = parser.parse({program, word});
        if (!read && parser.isSet(callOption) && parser.values(callOption).isEmpty()) {
            // --call takes the next word as its callsign, whatever it looks like.
            if (i + 1 >= args.size()) return Failure(QStringLiteral("--call needs a callsign."));
            read = parser.parse({program, word, args.at(++i)});
        }
        if (read && parser.isSet(helpOption)) {
            StartupOptions result;
            result.action = StartupOptions::Action::Help;
            result.message = UsageText();
            return result;
        }
        if (read && parser.isSet(versionOption)) {
            StartupOptions result;
            result.action = StartupOptions::Action::Version;
            result.message = QStringLiteral("Vakto ") + VersionText() + QLatin1Char('\n');
            return result;
        }
        if (read && parser.isSet(inDataFolderOption)) {
            inDataFolder = true;
        } else if (read && parser.isSet(callOption)) {
            call = parser.value(callOption);
            callGiven = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return Failure(QStringLiteral("unknown option \"%1\".").arg(Printable(arg)));
        } else {
            return Failure(QStringLiteral("unexpected argument \"%1\".").arg(Printable(arg)));
        }
    }

    const bool callFromEnvironment = !callGiven && !env.value(CallVariable).isEmpty();
    if (callFromEnvironment) call = env.value(CallVariable);
    call = StationCallInCapitals(call);
    if ((callGiven || callFromEnvironment) && !IsValidStationCall(call))
        return Failure(QStringLiteral("invalid station callsign \"%1\" (from %2): a callsign is 1 to "
                                      "20 letters, digits and \"/\".")
                           .arg(Printable(call), callGiven ? QStringLiteral("--call")
                                                           : CallVariable));

    StartupOptions result;
    result.action = StartupOptions::Action::Run;
    result.call = call;
    result.inDataFolder = inDataFolder;
    result.exitCode = 0;
    const QString password = env.value(PasswordVariable);
    // The wire carries Windows-1252: a character outside it would go out as "?", and a server
    // whose password is that would let the log-in through with the wrong one.
    if (!password.isEmpty() && !IsAnsiText(password))
        return Failure(QStringLiteral("the password in %1 holds a character that cannot be sent to the "
                                      "page server (only Windows-1252 characters can).")
                           .arg(PasswordVariable));
    if (!password.isEmpty()) {
        result.password = password;
        result.passwordFromEnvironment = true;
    }
    return result;
}

}  // namespace vakto
