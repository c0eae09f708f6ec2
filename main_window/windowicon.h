#pragma once

#include <QIcon>
#include <QImage>

namespace quorvex {

// The main window's 32 x 32 icon: a black circle filling a white square,
// red dots inside the circle and green dots in the corners outside it.
QImage mainWindowIcon();

// That icon as the window takes it. Made once for the whole program: every
// window built anew (each switch back from the help window) gets the same
// icon, so the window system's conversions and Qt's pixmap cache are not
// repeated and memory stays flat.
QIcon mainWindowIconSet();

} // namespace quorvex
