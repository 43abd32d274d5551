#pragma once

#include <QList>
#include <QRect>

// Where the main window opens: the place saved at the last exit, unless that would put its title
// bar or its bottom strip (the input line and Send) out of reach.
namespace vakto {

// The heights of the outer window's top and bottom bands that must lie on a screen: the title
// bar, and the bottom strip with the input line.
inline constexpr int TitleBand = 24;
inline constexpr int BottomBand = 60;
// How much of a band's width must show on a screen for the band to be within reach.
inline constexpr int ReachableWidth = 100;

// The outer window (frame) rectangle to open at, given the saved one and the screens' available
// areas. A window whose title band and bottom band each lie on some screen stays where it is.
// Otherwise it moves onto the nearest screen (the one nearest to its title bar), with its height
// cut to that screen's; with no screen it stays as saved.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens);

}  // namespace vakto
