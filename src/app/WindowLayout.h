#pragma once

namespace vakto {

// Whether the window is drawn with visual styles: Windows' theme answer there, asked once and
// again when the theme changes (the main window's ThemeChange); elsewhere Qt draws every control
// through its style, so the answer is yes. With
// it the window keeps the allowance, and the bottom strip stays wholly inside the client area
// (an outer height of 511 is a client area 452 high, the pairing the allowance belongs to).
bool VisualStylesActive();

// Where the resizable main window's bottom strip goes for a given outer height: the journal
// columns' height and the tops of the rows of controls, in client coordinates.
struct BottomStrip {
    int gridHeight;     // both journal columns
    int radioTop;       // blogRadio, logRadio
    int clearNowTop;    // clearButton, nowButton
    int statusTop;      // outgoingStatus, modeList, bandList
    int connectionTop;  // connectionPanel
    int promptTop;      // promptLabel
    int inputTop;       // inputEdit, the log fields, sendButton
};

// outerHeight: the window's outer height H; allowance: 10 with visual styles, else 0.
BottomStrip LayoutForHeight(int outerHeight, int allowance);
// The allowance for the current visual styles.
int VisualStylesAllowance();

// Outer height = client height + the frame's height: FrameAllowance with visual styles (511 outer
// is 452 client as built). A frame drawn without them is thinner by the allowance, as Windows'
// classic frame is, so that the bottom strip keeps its distance from the bottom edge either way.
inline constexpr int FrameAllowance = 59;
inline constexpr int FrameHeight(int allowance) { return FrameAllowance - 10 + allowance; }
inline constexpr int MinimumOuterHeight = 300;
inline constexpr int WindowClientWidth = 587;

}  // namespace vakto
