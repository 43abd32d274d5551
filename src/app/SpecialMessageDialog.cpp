#include "app/SpecialMessageDialog.h"

#include "app/AnsiInput.h"
#include "app/Colours.h"
#include "app/DialogPlacement.h"
#include "app/TextFit.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace vakto {

namespace {

void SetFieldColour(QLineEdit* edit, const QColor& colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

}  // namespace

SpecialMessageDialog::SpecialMessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Special Dovaze message"));
    setFixedSize(592, 78);

    // The warning is read whole: it spans the dialog between its margins, in the dialog's
    // designed font or, where that runs wider, a slightly smaller size of it.
    warningLabel = new QLabel(this);
    warningLabel->setTextFormat(Qt::PlainText);
    warningLabel->move(8, 8);
    SetFittedText(warningLabel, QFont(QStringLiteral("MS Sans Serif"), 8),
                  QStringLiteral("Send a special Dovaze message. Please use this message with "
                                 "care as it will send an e-mail to all subscribers."),
                  width() - 2 * 8);

    promptLabel = new QLabel(QStringLiteral(">"), this);
    promptLabel->setTextFormat(Qt::PlainText);
    QFont promptFont = promptLabel->font();
    promptFont.setBold(true);
    promptFont.setPixelSize(20);  // a bold ">" in a label 24 pixels high
    promptLabel->setFont(promptFont);
    // The bold sign is wider than 16 pixels; the label takes the room up to the edit field.
    promptLabel->setGeometry(8, 21, 22, 24);

    messageEdit = new QLineEdit(this);
    messageEdit->setToolTip(
        QStringLiteral("Text to be send in the special Dovaze message, e.g. DX-pedition is now on "
                       "the air for the first time"));
    messageEdit->setGeometry(32, 24, 555, 21);
    KeepToAnsi(messageEdit);
    SetFieldColour(messageEdit, Qt::white);

    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setToolTip(QStringLiteral("Press to send the message"));
    okButton->setGeometry(432, 48, 75, 25);
    okButton->setDefault(true);

    cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setToolTip(QStringLiteral("Press to cancel sending the message"));
    cancelButton->setGeometry(512, 48, 75, 25);

    setObjectName(QStringLiteral("specialMessageDialog"));
    warningLabel->setObjectName(QStringLiteral("warningLabel"));
    promptLabel->setObjectName(QStringLiteral("promptLabel"));
    messageEdit->setObjectName(QStringLiteral("messageEdit"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));  // Cancel

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int SpecialMessageDialog::ShowModal() {
    FillFields();
    messageEdit->setFocus();
    CentreOnOwner(this);
    return exec();
}

QString SpecialMessageDialog::MessageText() const {
    return messageEdit->text();
}

void SpecialMessageDialog::FillFields() {
    SetFieldColour(messageEdit, BlogBandColour);
}

}  // namespace vakto
