#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vakto {

// The special message dialog: one line that the page server mails to the page's subscribers.
// Created once and reused; the text stays in the field between openings, sent or cancelled.
class TForm_SpecialDovazeMessage : public QDialog {
    Q_OBJECT

public:
    explicit TForm_SpecialDovazeMessage(QWidget* parent = nullptr);

    // Runs FormActivate, centres the dialog on its parent and runs it modally.
    // Returns QDialog::Accepted or QDialog::Rejected.
    int ShowSpecialModal();
    QString MessageText() const;

private:
    // Each opening: the edit field takes the blog band colour.
    void FormActivate();

    // The controls, named as in the form; the names are also their object names.
    QLabel* Label_Warning = nullptr;
    QLabel* Label_Prompt = nullptr;
    QLineEdit* Edit_SpecialDovazeMessage = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button2 = nullptr;  // Cancel
};

}  // namespace vakto
