#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace vakto {

// Asks once for the station's callsign; OK is enabled only for a valid one (1 to 20 letters,
// digits and "/"). Letters are shown and taken in capitals; any other character typed is left
// out, and words beside the edit say which and why.
class CallDialog : public QDialog {
    Q_OBJECT

public:
    explicit CallDialog(QWidget* parent = nullptr);
    void SetCall(const QString& call);
    QString Call() const;

private:
    // The controls; the names are also their object names.
    QLineEdit* callEdit = nullptr;
    QLabel* callHintLabel = nullptr;  // why a typed character was left out
    QDialogButtonBox* buttons = nullptr;

    void UpdateOk();
};

// Asks for the server password, with the check box "Remember in the system keyring" ("Remember
// in the Windows Credential Manager" on Windows). Without a keyring service the box is disabled
// and a hint below it says why.
class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    // keyringProblem empty: the keyring can be used.
    PasswordDialog(const QString& call, const QString& keyringProblem, QWidget* parent = nullptr);
    // The typed password; the field is cleared by TakePassword so that it is held only once.
    QString TakePassword();
    bool Remember() const;

private:
    // The controls; the names are also their object names.
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* rememberCheck = nullptr;
    QLabel* keyringHintLabel = nullptr;  // nullptr when the keyring can be used
    QLabel* emptyHintLabel = nullptr;    // shown when OK is pressed with an empty field
    QDialogButtonBox* buttons = nullptr;
};

}  // namespace vakto
