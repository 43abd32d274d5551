#pragma once

#include <QString>
#include <stdexcept>

namespace vakto {

// An unexpected failure (a file that cannot be read or written). It ends the current event
// handler; the window shows its text in the error box.
class VaktoError : public std::runtime_error {
public:
    explicit VaktoError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace vakto
