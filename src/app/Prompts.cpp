#include "app/Prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace vakto {

namespace {

// The message boxes themselves.
class MessageBoxPrompts : public Prompts {
public:
    Answer AskYesNoCancel(QWidget* parent, bool warning, const QString& text) override {
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question,
                        warning ? QStringLiteral("Warning") : QStringLiteral("Confirmation"), text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        // The warning box asks before a deletion: Enter answers No, and only Alt+Y or a click
        // deletes.
        box.setDefaultButton(warning ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Yes:
                return Answer::Yes;
            case QMessageBox::No:
                return Answer::No;
            default:
                return Answer::Cancel;
        }
    }

    Answer AskYesCancel(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                        QMessageBox::Yes | QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
    }

    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle),
                        ErrorBoxText(text), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    void ShowValidationError(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                        parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

MessageBoxPrompts& MessageBoxes() {
    static MessageBoxPrompts prompts;
    return prompts;
}

Prompts* installed = nullptr;

}  // namespace

Prompts& CurrentPrompts() { return installed != nullptr ? *installed : MessageBoxes(); }

void SetPrompts(Prompts* prompts) { installed = prompts; }

QString ErrorBoxText(const QString& text) {
    if (text.endsWith(QLatin1Char('.'))) return text;
    return text + QLatin1Char('.');
}

}  // namespace vakto
