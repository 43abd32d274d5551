#include "settings/StationIdentity.h"

#include "common/AnsiText.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "settings/IdentityKeys.h"

#include <utility>

namespace vakto {

QString UnsendablePasswordText() {
    return QStringLiteral("The password holds a character that cannot be sent to the page server: only "
                          "the characters of Windows-1252 (Western European letters, digits and signs) "
                          "can be.");
}

QString EmptyPasswordText() {
    return QStringLiteral("Type the password: an empty one cannot log in to the page server.");
}

QString ProvideStationCall(const StartupOptions& options, const QString& settingsPath,
                           IdentityPrompts& prompts) {
    if (!options.call.isEmpty()) return StationCallInCapitals(options.call);
    const QString stored = StationCallInCapitals(ReadCallKey(settingsPath));
    if (IsValidStationCall(stored)) return stored;

    const QString call = StationCallInCapitals(prompts.AskCall(nullptr, stored));
    if (call.isEmpty()) return QString();
    try {
        WriteCallKey(settingsPath, call);
    } catch (const VaktoError& error) {
        prompts.ShowWarning(nullptr, error.message() +
                                         QStringLiteral(".\nThe callsign %1 is used for this run "
                                                        "only.")
                                             .arg(call));
    }
    return call;
}

PasswordKeeper::PasswordKeeper(PasswordStore& store, IdentityPrompts& prompts, QString account,
                               QString host)
    : store_(store), prompts_(prompts), account_(std::move(account)), host_(std::move(host)) {}

bool PasswordKeeper::Provide(const StartupOptions& options, StationState& state) {
    if (options.passwordFromEnvironment) {
        state.ServerPassword = options.password;
        return true;
    }
    const KeptPassword kept = store_.Read(account_, host_);
    if (kept.status == KeptPassword::Status::Found) {
        if (IsAnsiText(kept.password)) {
            state.ServerPassword = kept.password;
            usingKept_ = true;
            return true;
        }
        prompts_.ShowWarning(nullptr, UnsendablePasswordText() +
                                          QStringLiteral("\nThe password kept in %1 is not used; type the "
                                                         "password.")
                                              .arg(platform::KeyringName()));
        return Ask(nullptr, state, QString());
    }
    if (kept.status == KeptPassword::Status::Unavailable)
        keyringProblem_ = kept.problem.isEmpty() ? QStringLiteral("no keyring service answered") : kept.problem;
    return Ask(nullptr, state, keyringProblem_);
}

bool PasswordKeeper::Ask(QWidget* parent, StationState& state, const QString& keyringProblem) {
    IdentityPrompts::PasswordAnswer answer = prompts_.AskPassword(parent, state.StationCall, keyringProblem);
    // A password the wire cannot carry is refused, never sent as "?", and so is an empty one: the
    // operator types it again.
    while (answer.accepted && (answer.password.isEmpty() || !IsAnsiText(answer.password))) {
        prompts_.ShowWarning(parent, answer.password.isEmpty() ? EmptyPasswordText() : UnsendablePasswordText());
        answer = prompts_.AskPassword(parent, state.StationCall, keyringProblem);
    }
    if (!answer.accepted) return false;
    state.ServerPassword = answer.password;
    usingKept_ = false;
    if (answer.remember && keyringProblem.isEmpty()) {
        QString problem;
        if (store_.Write(account_, host_, answer.password, &problem)) {
            usingKept_ = true;
        } else {
            prompts_.ShowWarning(parent, QStringLiteral("The password could not be kept in %1: %2.\n"
                                                        "It is used for this run only.")
                                             .arg(platform::KeyringName(), problem));
        }
    }
    return true;
}

bool PasswordKeeper::LogInRefused(QWidget* parent, StationState& state) {
    if (!usingKept_ || offered_) return false;
    offered_ = true;
    if (!prompts_.OfferToForget(parent)) return false;

    QString problem;
    if (!store_.Remove(account_, host_, &problem)) {
        prompts_.ShowWarning(parent, QStringLiteral("The password could not be removed from %1: %2.")
                                         .arg(platform::KeyringName(), problem));
        return false;
    }
    usingKept_ = false;
    // A new password may be refused again: then the offer comes once more.
    if (!Ask(parent, state, QString())) return false;
    offered_ = false;
    return true;
}

bool PasswordKeeper::AskAgain(QWidget* parent, StationState& state) {
    if (!Ask(parent, state, keyringProblem_)) return false;
    // A password newly kept in the keyring gets the offer to forget it once more, should it be
    // refused too. One not kept leaves the keyring as it is.
    if (usingKept_) offered_ = false;
    return true;
}

}  // namespace vakto
