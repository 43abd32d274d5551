#include "app/IdentityDialogs.h"

#include "platform/Platform.h"
#include "settings/StartupOptions.h"
#include "settings/StationIdentity.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace vakto {

namespace {

// The callsign's edit: letters in capitals, digits and "/"; any other character is left out and
// the hint beside the edit says which and why.
class CallValidator : public QValidator {
public:
    CallValidator(QLabel* hint, QObject* parent) : QValidator(parent), hint_(hint) {}
    State validate(QString& input, int& pos) const override {
        const CallFolding folded = FoldStationCall(input);
        if (folded.call == input) return Acceptable;
        pos = static_cast<int>(qMin(FoldStationCall(input.left(pos)).call.size(), folded.call.size()));
        input = folded.call;
        if (!folded.refused.isEmpty()) {
            // Queued: the edit is done with its change when the words appear.
            QPointer<QLabel> hint = hint_;
            QMetaObject::invokeMethod(
                hint_,
                [hint, text = RefusedCallCharactersHint(folded.refused)] {
                    if (!hint) return;
                    hint->setText(text);
                    hint->setVisible(true);
                },
                Qt::QueuedConnection);
        }
        return Acceptable;
    }

private:
    QLabel* hint_;
};

}  // namespace

CallDialog::CallDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CallDialog"));
    setWindowTitle(QStringLiteral("Vakto"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("The DX-pedition's callsign (1 to 20 letters, digits "
                                            "and \"/\").\nIt is kept in the settings file as Call."),
                             this);
    layout->addWidget(label);
    callEdit = new QLineEdit(this);
    callEdit->setObjectName(QStringLiteral("callEdit"));
    callEdit->setMaxLength(20);
    label->setBuddy(callEdit);
    layout->addWidget(callEdit);
    callHintLabel = new QLabel(this);
    callHintLabel->setObjectName(QStringLiteral("callHintLabel"));
    callHintLabel->setTextFormat(Qt::PlainText);
    callHintLabel->setWordWrap(true);
    callHintLabel->setVisible(false);
    layout->addWidget(callHintLabel);
    callEdit->setValidator(new CallValidator(callHintLabel, callEdit));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (IsValidStationCall(Call())) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(callEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

void CallDialog::SetCall(const QString& call) {
    // A stored value is shown as it is (in capitals), for the operator to mend.
    callEdit->setValidator(nullptr);
    callEdit->setText(StationCallInCapitals(call));
    callEdit->setValidator(new CallValidator(callHintLabel, callEdit));
}

QString CallDialog::Call() const { return StationCallInCapitals(callEdit->text().trimmed()); }

void CallDialog::UpdateOk() {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(IsValidStationCall(Call()));
}

PasswordDialog::PasswordDialog(const QString& call, const QString& keyringProblem, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Vakto"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(call.isEmpty() ? QStringLiteral("Server password")
                                            : QStringLiteral("Server password for %1").arg(call),
                             this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    label->setBuddy(passwordEdit);
    layout->addWidget(passwordEdit);

    rememberCheck = new QCheckBox(QStringLiteral("Remember in %1").arg(platform::KeyringName()), this);
    rememberCheck->setObjectName(QStringLiteral("rememberCheck"));
    layout->addWidget(rememberCheck);
    if (!keyringProblem.isEmpty()) {
        rememberCheck->setEnabled(false);
        keyringHintLabel = new QLabel(
            QStringLiteral("No system keyring service (Secret Service or KWallet) is available, "
                           "so the password cannot be remembered."),
            this);
        keyringHintLabel->setObjectName(QStringLiteral("keyringHintLabel"));
        keyringHintLabel->setWordWrap(true);
        keyringHintLabel->setTextFormat(Qt::PlainText);
        keyringHintLabel->setToolTip(keyringProblem);
        rememberCheck->setToolTip(keyringProblem);
        layout->addWidget(keyringHintLabel);
    }

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);
    // An empty password is refused here, in words beside the field; the dialog stays open.
    emptyHintLabel = new QLabel(this);
    emptyHintLabel->setObjectName(QStringLiteral("emptyHintLabel"));
    emptyHintLabel->setTextFormat(Qt::PlainText);
    emptyHintLabel->setWordWrap(true);
    emptyHintLabel->setVisible(false);
    layout->insertWidget(layout->indexOf(passwordEdit) + 1, emptyHintLabel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (passwordEdit->text().isEmpty()) {
            emptyHintLabel->setText(EmptyPasswordText());
            emptyHintLabel->setVisible(true);
            passwordEdit->setAccessibleDescription(EmptyPasswordText());
            passwordEdit->setFocus();
            return;
        }
        accept();
    });
    connect(passwordEdit, &QLineEdit::textChanged, this, [this] {
        if (!passwordEdit->text().isEmpty()) emptyHintLabel->setVisible(false);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    passwordEdit->setFocus();
}

QString PasswordDialog::TakePassword() {
    const QString password = passwordEdit->text();
    passwordEdit->clear();
    return password;
}

bool PasswordDialog::Remember() const {
    return rememberCheck->isEnabled() && rememberCheck->isChecked();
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
                                       "in %1.\n\nForget the kept password and type it again?")
                            .arg(platform::KeyringName()),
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
