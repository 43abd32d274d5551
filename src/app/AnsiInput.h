#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// The edits whose text is published take only what Windows-1252 carries: a letter it lacks
// becomes its base letter as it is typed, pasted or dropped, and a character that has none is
// left out, with a short hint beside the edit. What the edit shows is what the page gets.
namespace vakto {

class AnsiInputValidator : public QValidator {
    Q_OBJECT

public:
    // upperCase: letters are also shown and kept in upper case.
    explicit AnsiInputValidator(QObject* parent = nullptr, bool upperCase = false)
        : QValidator(parent), upperCase_(upperCase) {}
    State validate(QString& input, int& pos) const override;

signals:
    // Characters were left out of the edit's text, or written in Latin letters: the hint that
    // says so (queued: the edit is done with its change).
    void Refused(const QString& hint);

private:
    bool upperCase_;
};

// Gives the edit the validator and shows the hint beside it when characters are left out.
void KeepToAnsi(QLineEdit* edit, bool upperCase = false);

}  // namespace vakto
