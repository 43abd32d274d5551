#pragma once

#include <QString>
#include <stdexcept>

namespace vakto {

// An unexpected failure (a file that cannot be read or written). It ends the current event
// handler; the window shows its text in the error box.
class VaktoError : public std::runtime_error {
public:
    explicit VaktoError(const QString& message, const QString& reason = QString())
        : std::runtime_error(message.toStdString()), message_(message), reason_(reason) {}
    const QString& message() const { return message_; }
    // The system's reason alone ("No space left on device"), when the failure came with one.
    const QString& reason() const { return reason_; }

private:
    QString message_;
    QString reason_;
};

}  // namespace vakto
