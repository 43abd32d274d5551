#pragma once

#include "common/StationState.h"

#include <QString>

namespace vakto {

inline const QString SettingsSection = QStringLiteral("Vakto");

// The parts of the main window that the settings file carries.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    virtual int WindowLeft() const = 0;
    virtual int WindowTop() const = 0;
    virtual int WindowHeight() const = 0;  // outer height
    virtual void SetWindowLeft(int left) = 0;
    virtual void SetWindowTop(int top) = 0;
    virtual void SetWindowHeight(int height) = 0;
    virtual int ModeIndex() const = 0;   // -1: no item selected
    virtual void SetModeIndex(int index) = 0;  // outside the list: no selection, empty text
    virtual int BandIndex() const = 0;
    virtual void SetBandIndex(int index) = 0;
};

// The settings file beside the program: "vakto" gives "vakto.ini".
QString SettingsPathForProgram(const QString& programPath);

// Reads the file into the state and the window, creating it first when it is missing.
void LoadSettings(const QString& path, StationState& state, SettingsWindow& window);
// The settings file holds the counter of the last clean exit only; after a crash, a kill or a
// power cut it is behind. Every post since the last "Delete history" left one history line
// (synced) before it was counted, so the number of history records is a safe lower bound: the
// counter is raised to it, and a run never reuses a remote file name. A number skipped (a history
// line whose queue line failed, a line added by hand) is harmless.
void RaiseMsgCountToHistory(StationState& state, qsizetype historyRecords);
// Writes the fifteen keys, then "NetworkContacts"; throws VaktoError "Unable to write to <path>"
// (followed by the system's reason) on failure.
void SaveSettings(const QString& path, const StationState& state, const SettingsWindow& window);

}  // namespace vakto
