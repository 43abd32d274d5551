#pragma once

#include <QString>

#include <memory>

// A place that keeps the page server's password between runs: the system keyring. The password
// is kept under the account name and the server host. No result or problem text ever holds the
// password.
namespace vakto {

struct KeptPassword {
    enum class Status {
        Found,        // password holds it
        NotFound,     // the keyring works but keeps none for this account and host
        Unavailable,  // no keyring service answers; problem says why
    };
    Status status = Status::Unavailable;
    QString password;
    QString problem;
};

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    virtual KeptPassword Read(const QString& account, const QString& host) = 0;
    // False, with the reason in problem, when the password could not be kept.
    virtual bool Write(const QString& account, const QString& host, const QString& password,
                       QString* problem) = 0;
    // Forgets the password; one that was not kept is no failure.
    virtual bool Remove(const QString& account, const QString& host, QString* problem) = 0;
};

// The keyring's service and entry names: service "Vakto", entry "account@host".
inline const QString KeyringService = QStringLiteral("Vakto");
QString KeyringEntry(const QString& account, const QString& host);

// The desktop's keyring through Qt's keychain library: the Secret Service (GNOME keyring,
// KeePassXC and others) or KWallet. The library's fallback to a plain-text file is never used.
// Each call waits at most waitMs for the keyring, which may first ask the user to unlock it.
std::unique_ptr<PasswordStore> MakeSystemKeyring(int waitMs = 60000);

}  // namespace vakto
