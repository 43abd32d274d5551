#pragma once

#include "common/VaktoError.h"

#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace vakto {

enum class Answer { Yes, No, Cancel };

// The program's message boxes, behind an interface that tests can replace to answer them.
class Prompts {
public:
    virtual ~Prompts() = default;
    // Yes, No and Cancel; warning: the warning icon and No the default button (the deletions),
    // else the confirmation icon and Yes the default.
    virtual Answer AskYesNoCancel(QWidget* parent, bool warning, const QString& text) = 0;
    // Warning icon, Yes and Cancel, Yes the default, Escape answers Cancel.
    virtual Answer AskYesCancel(QWidget* parent, const QString& text) = 0;
    // The error box for an unexpected failure: the text with a full stop added when it has
    // none, the application title as caption, the stop icon and one OK button.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A validation error such as "Invalid locator!": error icon, one OK button, text as is.
    virtual void ShowValidationError(QWidget* parent, const QString& text) = 0;
};

// The prompts in use; the QMessageBox ones unless a test installed others.
Prompts& CurrentPrompts();
// Installs prompts (not owned); nullptr brings back the QMessageBox ones.
void SetPrompts(Prompts* prompts);

// The caption of the error box.
inline constexpr const char* ApplicationTitle = "Dovaze by QX7K";
// The error box's text: a full stop is added when the text does not end in one.
QString ErrorBoxText(const QString& text);

// Runs an event handler; a failure escaping it ends the handler and is shown in the error box,
// so that nothing crosses the event loop and the program goes on with the next event.
template <class F>
void RunHandler(QWidget* parent, F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const VaktoError& error) {
        CurrentPrompts().ShowError(parent, error.message());
    } catch (const std::exception& error) {
        CurrentPrompts().ShowError(parent, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        CurrentPrompts().ShowError(parent, QStringLiteral("Unknown failure"));
    }
}

}  // namespace vakto
