#pragma once

#include "common/StationState.h"

#include <QString>

namespace vakto {

inline const QString SettingsSection = QStringLiteral("Vakto");

// The parts of the main window that the settings file carries: its place and height, and the
// selected items of the Mode and Band lists (-1: no item selected). The window hands in what it
// shows (written at the very first start) and applies what was read, in this order: left edge,
// top edge, height, mode, band.
struct WindowPlacement {
    int left = 100;
    int top = 100;
    int height = 100;  // outer height
    int modeIndex = 0;
    int bandIndex = 0;
};

// The settings file beside the program: "vakto" gives "vakto.ini".
QString SettingsPathForProgram(const QString& programPath);

// Reads the file into the state and the placement, creating it first when it is missing (from the
// state and the placement as they are).
void LoadSettings(const QString& path, StationState& state, WindowPlacement& window);
// The settings file holds the counter of the last clean exit only; after a crash, a kill or a
// power cut it is behind. Every post since the last "Delete history" left one history line
// (synced) before it was counted, so the number of history records is a safe lower bound: the
// counter is raised to it, and a run never reuses a remote file name. A number skipped (a history
// line whose queue line failed, a line added by hand) is harmless.
void RaiseMsgCountToHistory(StationState& state, qsizetype historyRecords);
// Writes the fifteen keys, then "NetworkContacts"; throws VaktoError "Unable to write to <path>"
// (followed by the system's reason) on failure.
void SaveSettings(const QString& path, const StationState& state, const WindowPlacement& window);

}  // namespace vakto
