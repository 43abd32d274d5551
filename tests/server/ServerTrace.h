#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// Collects the lines traced under the vakto.server logging category while it lives (the trace
// is on meanwhile); other messages go where they went before.
class ServerTrace {
public:
    ServerTrace() {
        current_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("vakto.server.debug=true"));
        previous_ = qInstallMessageHandler(&ServerTrace::Collect);
    }
    ~ServerTrace() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        current_ = nullptr;
    }
    ServerTrace(const ServerTrace&) = delete;
    ServerTrace& operator=(const ServerTrace&) = delete;

    // The lines traced so far that contain text.
    QStringList Containing(const QString& text) const { return lines_.filter(text); }
    const QStringList& Lines() const { return lines_; }

private:
    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (current_ && context.category && QByteArrayView(context.category) == "vakto.server")
            current_->lines_ << message;
        else if (current_ && current_->previous_)
            current_->previous_(type, context, message);
    }

    static inline ServerTrace* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};
