// The server password in the Windows Credential Manager, through the program's keyring: the
// entry it writes, reads back, replaces and removes, as Windows itself lists it, and nothing
// written anywhere else (the plain-text fallback, which would use the registry, stays off).
#include "settings/PasswordStore.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

using namespace vakto;

namespace {

const QString Account = QStringLiteral("vakto");
const QString Host = QStringLiteral("ftp.credential-test.example");

// The generic credential Windows keeps under the entry's name; empty when there is none.
struct Credential {
    bool found = false;
    DWORD error = 0;
    DWORD type = 0;
    DWORD persist = 0;
    QByteArray blob;
};

Credential Look(const QString& name) {
    Credential result;
    PCREDENTIALW credential = nullptr;
    if (!::CredReadW(reinterpret_cast<const wchar_t*>(name.utf16()), CRED_TYPE_GENERIC, 0, &credential)) {
        result.error = ::GetLastError();
        return result;
    }
    result.found = true;
    result.type = credential->Type;
    result.persist = credential->Persist;
    result.blob = QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob),
                             static_cast<qsizetype>(credential->CredentialBlobSize));
    ::CredFree(credential);
    return result;
}

bool RegistryKeyExists(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

}  // namespace

TEST(CredentialManager, TheEntryIsWrittenReadReplacedAndRemoved) {
    const QString entry = KeyringEntry(Account, Host);
    ASSERT_EQ(entry, QStringLiteral("vakto@ftp.credential-test.example"));
    const std::unique_ptr<PasswordStore> keyring = MakeSystemKeyring(20000);
    QString problem;
    ASSERT_TRUE(keyring->Remove(Account, Host, &problem)) << problem.toStdString();

    // None kept: the keyring answers, and says so.
    KeptPassword kept = keyring->Read(Account, Host);
    EXPECT_EQ(kept.status, KeptPassword::Status::NotFound) << kept.problem.toStdString();
    EXPECT_FALSE(Look(entry).found);

    const QString password = QStringLiteral("s3cr;et pw\u00e9 \u010d");
    ASSERT_TRUE(keyring->Write(Account, Host, password, &problem)) << problem.toStdString();
    Credential credential = Look(entry);
    ASSERT_TRUE(credential.found) << "error " << credential.error;
    EXPECT_EQ(credential.type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(credential.blob, password.toUtf8());
    kept = keyring->Read(Account, Host);
    EXPECT_EQ(kept.status, KeptPassword::Status::Found) << kept.problem.toStdString();
    EXPECT_EQ(kept.password, password);

    // Another host is another entry.
    EXPECT_EQ(keyring->Read(Account, QStringLiteral("ftp.other.example")).status, KeptPassword::Status::NotFound);

    // A new password replaces the old one in the same entry.
    ASSERT_TRUE(keyring->Write(Account, Host, QStringLiteral("second"), &problem)) << problem.toStdString();
    EXPECT_EQ(Look(entry).blob, QByteArray("second"));
    EXPECT_EQ(keyring->Read(Account, Host).password, QStringLiteral("second"));

    // Nothing went to the registry, where a plain-text fallback would keep it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\Vakto"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\vakto"));

    ASSERT_TRUE(keyring->Remove(Account, Host, &problem)) << problem.toStdString();
    credential = Look(entry);
    EXPECT_FALSE(credential.found);
    EXPECT_EQ(credential.error, static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(keyring->Read(Account, Host).status, KeptPassword::Status::NotFound);
    // Removing what is not there is no failure.
    EXPECT_TRUE(keyring->Remove(Account, Host, &problem)) << problem.toStdString();
}
