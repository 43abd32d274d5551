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
// Writes the fifteen keys, then "NetworkContacts"; throws VaktoError "Unable to write to <path>" on failure.
void SaveSettings(const QString& path, const StationState& state, const SettingsWindow& window);

}  // namespace vakto
