#pragma once

// The main window as the settings file sees it, shared by every test folder.
#include "adif/Bands.h"
#include "settings/Settings.h"

#include <QString>
#include <QStringList>

namespace vakto {

// The main window's place and lists as the settings see them: it shows a placement, and applies
// a loaded one in the window's order, its lists selecting nothing for an index outside them. The
// lists are the window's own (ModeListItems and BandListItems: six modes, thirteen bands). Every
// change is recorded.
class FakeWindow {
public:
    WindowPlacement Placement() const { return {left, top, height, mode, band}; }
    void Apply(const WindowPlacement& p) {
        left = p.left;
        calls << QStringLiteral("left %1").arg(p.left);
        top = p.top;
        calls << QStringLiteral("top %1").arg(p.top);
        height = p.height;
        calls << QStringLiteral("height %1").arg(p.height);
        mode = (p.modeIndex >= 0 && p.modeIndex < modes.size()) ? p.modeIndex : -1;
        calls << QStringLiteral("mode %1").arg(p.modeIndex);
        band = (p.bandIndex >= 0 && p.bandIndex < bands.size()) ? p.bandIndex : -1;
        calls << QStringLiteral("band %1").arg(p.bandIndex);
    }

    const QStringList modes = ModeListItems();
    const QStringList bands = BandListItems();
    int left = 30, top = 40, height = 500;
    int mode = 0, band = 2;  // as designed: "SSB" and "144 MHz"
    QStringList calls;
};

// The settings file read into the state and the fake window, and written back from them, as the
// window does it.
inline void LoadSettings(const QString& path, StationState& state, FakeWindow& window) {
    WindowPlacement placement = window.Placement();
    LoadSettings(path, state, placement);
    window.Apply(placement);
}
inline void SaveSettings(const QString& path, const StationState& state, const FakeWindow& window) {
    SaveSettings(path, state, window.Placement());
}

}  // namespace vakto
