#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vakto {

// The special message dialog: one line that the page server mails to the page's subscribers.
// Created once and reused; the text stays in the field between openings, sent or cancelled.
class SpecialMessageDialog : public QDialog {
    Q_OBJECT

public:
    explicit SpecialMessageDialog(QWidget* parent = nullptr);

    // Runs FillFields, centres the dialog on its parent and runs it modally.
    // Returns QDialog::Accepted or QDialog::Rejected.
    int ShowModal();
    QString MessageText() const;

private:
    // Each opening: the edit field takes the blog band colour.
    void FillFields();

    // The controls, named as in the form; the names are also their object names.
    QLabel* warningLabel = nullptr;
    QLabel* promptLabel = nullptr;
    QLineEdit* messageEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;  // Cancel
};

}  // namespace vakto
