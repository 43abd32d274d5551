#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vakto {

// What the command line and the environment ask for: the station's callsign, when given, and
// the server password, when the environment holds it.
struct StartupOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Error;
    QString call;                          // Run: the valid callsign as given; empty: not given
                                           // (the settings key "Call" or a dialog gives it)
    QString password;                      // from VAKTO_PASSWORD when passwordFromEnvironment
    bool passwordFromEnvironment = false;  // else the keyring or a dialog gives it
    bool inDataFolder = false;             // --in-data-folder: work in the user's data folder
    QString message;                       // Help, Version: for standard output; Error: for standard error
    int exitCode = 0;                      // Help, Version 0; Error 2
};

// 1 to 20 characters of letters, digits and "/".
bool IsValidStationCall(const QString& call);

// A callsign is written in capitals, however it was typed or given: its letters a to z in
// upper case, every other character as it is.
QString StationCallInCapitals(const QString& call);

// What an edit of the callsign keeps of a typed text: the letters (in capitals), digits and "/";
// refused names each other character left out, once.
struct CallFolding {
    QString call;
    QString refused;
};
CallFolding FoldStationCall(const QString& text);
// The words beside the edit when characters were left out.
QString RefusedCallCharactersHint(const QString& refused);

// args as QCoreApplication::arguments() gives them (the program name first).
// "--call CALL" (or "--call=CALL") else VAKTO_CALL; "--in-data-folder"; "--help" (or "-h");
// "--version". Read from the left: the first of --help, --version or a wrong word decides.
StartupOptions ParseStartupOptions(const QStringList& args, const QProcessEnvironment& env);

}  // namespace vakto
