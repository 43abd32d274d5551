#include "app/IdentityDialogs.h"

#include "settings/StartupOptions.h"
#include "settings/StationIdentity.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vakto {

CallDialog::CallDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CallDialog"));
    setWindowTitle(QStringLiteral("Vakto"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("The DX-pedition's callsign (1 to 20 letters, digits "
                                            "and \"/\").\nIt is kept in the settings file as Call."),
                             this);
    layout->addWidget(label);
    Edit_Call = new QLineEdit(this);
    Edit_Call->setObjectName(QStringLiteral("Edit_Call"));
    Edit_Call->setMaxLength(20);
    Edit_Call->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9/]{0,20}")), Edit_Call));
    label->setBuddy(Edit_Call);
    layout->addWidget(Edit_Call);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        if (IsValidStationCall(Call())) accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Edit_Call, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

void CallDialog::SetCall(const QString& call) { Edit_Call->setText(call); }

QString CallDialog::Call() const { return Edit_Call->text().trimmed(); }

void CallDialog::UpdateOk() {
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(IsValidStationCall(Call()));
}

PasswordDialog::PasswordDialog(const QString& call, const QString& keyringProblem, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Vakto"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(call.isEmpty() ? QStringLiteral("Server password")
                                            : QStringLiteral("Server password for ") + call,
                             this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    Edit_Password = new QLineEdit(this);
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    label->setBuddy(Edit_Password);
    layout->addWidget(Edit_Password);

    CheckBox_Remember = new QCheckBox(QStringLiteral("Remember in the system keyring"), this);
    CheckBox_Remember->setObjectName(QStringLiteral("CheckBox_Remember"));
    layout->addWidget(CheckBox_Remember);
    if (!keyringProblem.isEmpty()) {
        CheckBox_Remember->setEnabled(false);
        Label_KeyringHint = new QLabel(
            QStringLiteral("No system keyring service (Secret Service or KWallet) is available, "
                           "so the password cannot be remembered."),
            this);
        Label_KeyringHint->setObjectName(QStringLiteral("Label_KeyringHint"));
        Label_KeyringHint->setWordWrap(true);
        Label_KeyringHint->setTextFormat(Qt::PlainText);
        Label_KeyringHint->setToolTip(keyringProblem);
        CheckBox_Remember->setToolTip(keyringProblem);
        layout->addWidget(Label_KeyringHint);
    }

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Edit_Password->setFocus();
}

QString PasswordDialog::TakePassword() {
    const QString password = Edit_Password->text();
    Edit_Password->clear();
    return password;
}

bool PasswordDialog::Remember() const {
    return CheckBox_Remember->isEnabled() && CheckBox_Remember->isChecked();
}

namespace {

class Dialogs : public IdentityPrompts {
public:
    QString AskCall(QWidget* parent, const QString& suggestion) override {
        CallDialog dialog(parent);
        dialog.SetCall(suggestion);
        return dialog.exec() == QDialog::Accepted ? dialog.Call() : QString();
    }

    PasswordAnswer AskPassword(QWidget* parent, const QString& call,
                               const QString& keyringProblem) override {
        PasswordDialog dialog(call, keyringProblem, parent);
        PasswordAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted;
        answer.password = dialog.TakePassword();
        if (!answer.accepted) answer.password.clear();
        answer.remember = answer.accepted && dialog.Remember();
        return answer;
    }

    bool OfferToForget(QWidget* parent) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                        QStringLiteral("The page server refused the log-in with the password kept "
                                       "in the system keyring.\n\nForget the kept password and "
                                       "type it again?"),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    void ShowWarning(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                        parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

}  // namespace

IdentityPrompts& DialogIdentityPrompts() {
    static Dialogs dialogs;
    return dialogs;
}

}  // namespace vakto
