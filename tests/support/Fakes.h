#pragma once

// The fakes of the core's small interfaces, shared by every test folder. Each one records what
// it was told; a test that wants one order across several fakes hands them one event log.
#include "journal/JournalView.h"
#include "server/ConnectionIndicator.h"
#include "settings/Settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vakto {

// What the fakes saw, in order: "green", "red", "show <history line>".
using EventLog = std::vector<QString>;

class FakeIndicator : public ConnectionIndicator {
public:
    explicit FakeIndicator(EventLog* events = nullptr) : events_(events) {}
    void ShowConnectionState(bool on) override {
        shown.push_back(on);
        if (events_ != nullptr) events_->push_back(on ? QStringLiteral("green") : QStringLiteral("red"));
    }
    void NetworkBusy(bool busy) override {
        depth += busy ? 1 : -1;
        if (busy) ++busyCalls;
        if (depth < 0 || depth > 1) unbalanced = true;
    }
    std::vector<bool> shown;
    int depth = 0;
    int busyCalls = 0;
    bool unbalanced = false;  // NetworkBusy nested or ended more often than begun

private:
    EventLog* events_;
};

class FakeStatus : public OutgoingStatus {
public:
    void UpdateOutgoingStatus() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    int updates = 0;
    std::function<void()> onUpdate;  // looks at the files at the moment of the update
};

class FakeView : public JournalView {
public:
    explicit FakeView(EventLog* events = nullptr) : events_(events) {}
    void ShowRecord(const QString& historyLine) override {
        shownLines << historyLine;
        if (events_ != nullptr) events_->push_back(QStringLiteral("show ") + historyLine);
        if (onShow) onShow();
    }
    QStringList shownLines;
    std::function<void()> onShow;  // looks at the files at the moment a record is shown

private:
    EventLog* events_;
};

// The main window as the settings see it: its lists select nothing for an index outside them
// (nine modes, fourteen bands). Every setter call is recorded.
class FakeWindow : public SettingsWindow {
public:
    int WindowLeft() const override { return left; }
    int WindowTop() const override { return top; }
    int WindowHeight() const override { return height; }
    void SetWindowLeft(int v) override { left = v; calls << QStringLiteral("left %1").arg(v); }
    void SetWindowTop(int v) override { top = v; calls << QStringLiteral("top %1").arg(v); }
    void SetWindowHeight(int v) override { height = v; calls << QStringLiteral("height %1").arg(v); }
    int ModeIndex() const override { return mode; }
    void SetModeIndex(int i) override {
        mode = (i >= 0 && i < 9) ? i : -1;
        calls << QStringLiteral("mode %1").arg(i);
    }
    int BandIndex() const override { return band; }
    void SetBandIndex(int i) override {
        band = (i >= 0 && i < 14) ? i : -1;
        calls << QStringLiteral("band %1").arg(i);
    }

    int left = 30, top = 40, height = 500;
    int mode = 0, band = 2;  // as designed: "SSB" and "144 MHz"
    QStringList calls;
};

}  // namespace vakto
