#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QWidget;

namespace vakto {

// What the command line and the environment ask for: the station's callsign and, when the
// environment holds it, the server password.
struct StartupOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Error;
    QString call;                          // Run: the valid callsign as given
    QString password;                      // from VAKTO_PASSWORD when passwordFromEnvironment
    bool passwordFromEnvironment = false;  // else the caller asks (AskPassword)
    QString message;                       // Help, Version: for standard output; Error: for standard error
    int exitCode = 0;                      // Help, Version 0; Error 2
};

// 1 to 20 characters of letters, digits and "/".
bool IsValidStationCall(const QString& call);

// args as QCoreApplication::arguments() gives them (the program name first).
// "--call CALL" (or "--call=CALL") else VAKTO_CALL; "--help"; "--version".
StartupOptions ParseStartupOptions(const QStringList& args, const QProcessEnvironment& env);

// Asks for the server password in a password-echo input box ("Server password for CALL").
// ok: false when the operator cancelled. The password is only returned, never kept or shown.
QString AskPassword(QWidget* parent, const QString& call, bool* ok);
// The same without a call in the prompt.
QString AskPassword(QWidget* parent, bool* ok);

}  // namespace vakto
