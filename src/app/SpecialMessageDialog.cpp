#include "app/SpecialMessageDialog.h"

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

TForm_SpecialDovazeMessage::TForm_SpecialDovazeMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Special Dovaze message"));
    setFixedSize(592, 78);

    // The warning is read whole: it spans the dialog between its margins, in the dialog's
    // designed font or, where that runs wider, a slightly smaller size of it.
    Label_Warning = new QLabel(this);
    Label_Warning->setTextFormat(Qt::PlainText);
    Label_Warning->move(8, 8);
    SetFittedText(Label_Warning, QFont(QStringLiteral("MS Sans Serif"), 8),
                  QStringLiteral("Send a special Dovaze message. Please use this message with "
                                 "care as it will send an e-mail to all subscribers."),
                  width() - 2 * 8);

    Label_Prompt = new QLabel(QStringLiteral(">"), this);
    Label_Prompt->setTextFormat(Qt::PlainText);
    QFont promptFont = Label_Prompt->font();
    promptFont.setBold(true);
    promptFont.setPixelSize(20);  // a bold ">" in a label 24 pixels high
    Label_Prompt->setFont(promptFont);
    // The bold sign is wider than 16 pixels; the label takes the room up to the edit field.
    Label_Prompt->setGeometry(8, 21, 22, 24);

    Edit_SpecialDovazeMessage = new QLineEdit(this);
    Edit_SpecialDovazeMessage->setToolTip(
        QStringLiteral("Text to be send in the special Dovaze message, e.g. DX-pedition is now on "
                       "the air for the first time"));
    Edit_SpecialDovazeMessage->setGeometry(32, 24, 555, 21);
    SetFieldColour(Edit_SpecialDovazeMessage, Qt::white);

    Button_OK = new QPushButton(QStringLiteral("&OK"), this);
    Button_OK->setToolTip(QStringLiteral("Press to send the message"));
    Button_OK->setGeometry(432, 48, 75, 25);
    Button_OK->setDefault(true);

    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setToolTip(QStringLiteral("Press to cancel sending the message"));
    Button2->setGeometry(512, 48, 75, 25);

    setObjectName(QStringLiteral("Form_SpecialDovazeMessage"));
    Label_Warning->setObjectName(QStringLiteral("Label_Warning"));
    Label_Prompt->setObjectName(QStringLiteral("Label_Prompt"));
    Edit_SpecialDovazeMessage->setObjectName(QStringLiteral("Edit_SpecialDovazeMessage"));
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button2->setObjectName(QStringLiteral("Button2"));  // Cancel

    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm_SpecialDovazeMessage::ShowSpecialModal() {
    FormActivate();
    Edit_SpecialDovazeMessage->setFocus();
    CentreOnOwner(this);
    return exec();
}

QString TForm_SpecialDovazeMessage::MessageText() const {
    return Edit_SpecialDovazeMessage->text();
}

void TForm_SpecialDovazeMessage::FormActivate() {
    SetFieldColour(Edit_SpecialDovazeMessage, BlogBandColour);
}

}  // namespace vakto
