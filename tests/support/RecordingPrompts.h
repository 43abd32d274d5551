#pragma once

#include "app/Prompts.h"

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace vakto {

// Prompts for widget tests: answers questions from a queue (Cancel when it runs dry) and
// records every text shown. Installs itself while it lives.
//
// With nestedLoop, every box runs an event loop of its own while it is open, as a real box does:
// what was posted to the event loop before it opened is delivered, then whileOpen runs inside
// the box's loop, then what that posted, and only then does the box answer. A test of what may
// run while a box is open (timers, link outcomes, contacts) puts it there.
class RecordingPrompts : public Prompts {
public:
    enum class Kind { YesNoCancel, YesCancel, Error, ValidationError };
    struct Shown {
        Kind kind;
        QString text;
        bool warning = false;  // AskYesNoCancel only
    };

    RecordingPrompts() { SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(nullptr); }
    RecordingPrompts(const RecordingPrompts&) = delete;
    RecordingPrompts& operator=(const RecordingPrompts&) = delete;

    void QueueAnswer(Answer answer) { answers.push_back(answer); }

    Answer AskYesNoCancel(QWidget*, bool warning, const QString& text) override {
        shown.push_back({Kind::YesNoCancel, text, warning});
        RunOpenBox();
        return Next();
    }
    Answer AskYesCancel(QWidget*, const QString& text) override {
        shown.push_back({Kind::YesCancel, text, true});
        RunOpenBox();
        return Next();
    }
    void ShowError(QWidget*, const QString& text) override {
        shown.push_back({Kind::Error, ErrorBoxText(text), false});
        RunOpenBox();
    }
    void ShowValidationError(QWidget*, const QString& text) override {
        shown.push_back({Kind::ValidationError, text, false});
        RunOpenBox();
    }

    // Every text shown, in order.
    QStringList Texts() const {
        QStringList texts;
        for (const Shown& s : shown) texts << s.text;
        return texts;
    }
    int Count(Kind kind) const {
        int n = 0;
        for (const Shown& s : shown) n += s.kind == kind ? 1 : 0;
        return n;
    }

    std::deque<Answer> answers;
    std::vector<Shown> shown;
    bool nestedLoop = false;
    std::function<void()> whileOpen;
    int open = 0;  // boxes open now (a box's loop may open another)

private:
    void RunOpenBox() {
        if (!nestedLoop) return;
        ++open;
        QEventLoop loop;
        // A zero-time timer runs after the events posted before it: those first, then whileOpen,
        // then what whileOpen posted.
        QTimer::singleShot(0, &loop, [this, &loop] {
            if (whileOpen) whileOpen();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
        --open;
    }
    Answer Next() {
        if (answers.empty()) return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace vakto
