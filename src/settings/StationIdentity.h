#pragma once

#include "settings/StartupOptions.h"
#include "common/StationState.h"
#include "settings/PasswordStore.h"

#include <QString>

class QWidget;

namespace vakto {

// The dialogs of the station's identity, behind an interface that tests can answer.
class IdentityPrompts {
public:
    struct PasswordAnswer {
        bool accepted = false;  // false: the operator cancelled
        QString password;
        bool remember = false;  // "Remember in the system keyring" was ticked
    };

    virtual ~IdentityPrompts() = default;
    // Asks for the callsign, the field filled with suggestion; only a valid callsign can be
    // confirmed. Empty when the operator cancelled.
    virtual QString AskCall(QWidget* parent, const QString& suggestion) = 0;
    // Asks for the server password. With keyringProblem empty the check box "Remember in the
    // system keyring" can be ticked; otherwise it is disabled and a hint says why.
    virtual PasswordAnswer AskPassword(QWidget* parent, const QString& call,
                                       const QString& keyringProblem) = 0;
    // After the server refused the kept password: Yes forgets it.
    virtual bool OfferToForget(QWidget* parent) = 0;
    virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
};

// The real dialogs.
IdentityPrompts& DialogIdentityPrompts();

// Why a password with a character outside Windows-1252 is refused.
QString UnsendablePasswordText();
// Why an empty password is refused: the page server would only refuse the log-in.
QString EmptyPasswordText();

// The callsign for the run: the command line's or VAKTO_CALL's, else the settings key "Call",
// else the one the operator types, which is then stored as "Call" (a file that cannot be
// written is reported and the call still used). Empty when the operator cancelled.
QString ProvideStationCall(const StartupOptions& options, const QString& settingsPath,
                           IdentityPrompts& prompts);

// The server password: from the environment, else from the system keyring, else typed by the
// operator and, when the box was ticked, kept in the keyring under the account name and the
// server host. It is never written to a file, logged or shown.
class PasswordKeeper {
public:
    PasswordKeeper(PasswordStore& store, IdentityPrompts& prompts, QString account, QString host);

    // Sets state.ServerPassword; false when the operator cancelled.
    bool Provide(const StartupOptions& options, StationState& state);

    // The server refused the password. When the password in use is the kept one, offers once
    // to forget it; after Yes it asks for the password again (Cancel keeps the old one). True
    // when a new password was typed.
    bool LogInRefused(QWidget* parent, StationState& state);

    // After a refused password, whatever its source: asks for it with the password dialog
    // (its check box as at start) and uses the one typed for the rest of the run. False when
    // the operator cancelled; the old password stays then.
    bool AskAgain(QWidget* parent, StationState& state);

    // The password in use is the one the keyring keeps.
    bool UsingKeptPassword() const { return usingKept_; }

private:
    // Asks and, when wanted, keeps the answer; false when the operator cancelled.
    bool Ask(QWidget* parent, StationState& state, const QString& keyringProblem);

    PasswordStore& store_;
    IdentityPrompts& prompts_;
    QString account_;
    QString host_;
    bool usingKept_ = false;
    bool offered_ = false;
    QString keyringProblem_;  // why the keyring cannot keep a password; empty: it can
};

}  // namespace vakto
