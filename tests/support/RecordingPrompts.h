#pragma once

#include "app/Prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace vakto {

// Prompts for widget tests: answers questions from a queue (Cancel when it runs dry) and
// records every text shown. Installs itself while it lives.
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
        return Next();
    }
    Answer AskYesCancel(QWidget*, const QString& text) override {
        shown.push_back({Kind::YesCancel, text, true});
        return Next();
    }
    void ShowError(QWidget*, const QString& text) override {
        shown.push_back({Kind::Error, ErrorBoxText(text), false});
    }
    void ShowValidationError(QWidget*, const QString& text) override {
        shown.push_back({Kind::ValidationError, text, false});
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

private:
    Answer Next() {
        if (answers.empty()) return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace vakto
