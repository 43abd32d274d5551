#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// Collects the lines traced under one of the program's logging categories ("vakto.link",
// "vakto.intake", ...) while it lives; the category's trace is on meanwhile (unless turnOn is
// false: then only what the program traces by default is seen), and other messages go where they
// went before.
class TraceLines {
public:
    explicit TraceLines(const char* category, bool turnOn = true) : category_(category) {
        current_ = this;
        if (turnOn) QLoggingCategory::setFilterRules(QString::fromLatin1(category_) + QStringLiteral(".debug=true"));
        previous_ = qInstallMessageHandler(&TraceLines::Collect);
    }
    ~TraceLines() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        current_ = nullptr;
    }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    // The lines traced so far that contain text.
    QStringList Containing(const QString& text) const { return lines_.filter(text); }
    const QStringList& Lines() const { return lines_; }

private:
    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (current_ && context.category && current_->category_ == context.category)
            current_->lines_ << message;
        else if (current_ && current_->previous_)
            current_->previous_(type, context, message);
    }

    static inline TraceLines* current_ = nullptr;
    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};
