#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

namespace quorvex {

// Where a window built from a layout goes on its screen, and at what size.
struct ScreenFit {
    // Of the whole layout: 1 draws it at its own size, less shrinks every
    // control and font alike for a screen too small for it.
    double scale = 1;
    // The client area, in logical pixels of the desktop.
    QRect client;
};

// Fits the window whose client area its layout puts at `place` (twips on
// the screen) into `available` (logical pixels of the desktop, panels
// excluded), with the window manager's `frame` around the client area.
// Where the window fits at its place, it stays there to the pixel; where it
// fits elsewhere, it moves just enough; where it cannot fit at its own
// size, its layout is scaled down just enough and then placed alike. An
// empty `available` (no screen known) leaves the place as it is.
ScreenFit fitToScreen(const QRect &place, const QMargins &frame, const QRect &available);

// The top-left corner for the client area `client` that moves it the least
// while it and its frame lie within `available`. Where they are larger than
// `available`, the top and left edges are kept on it: the title bar and
// the buttons along the top stay within reach.
QPoint keepWithin(const QRect &client, const QMargins &frame, const QRect &available);

} // namespace quorvex
