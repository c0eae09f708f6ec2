#pragma once

#include <QImage>

namespace quorvex {

// The main window's 32 x 32 icon: a black circle filling a white square,
// red dots inside the circle and green dots in the corners outside it.
QImage mainWindowIcon();

} // namespace quorvex
