#pragma once

#include <QRgb>

namespace quorvex {

// Colour number of the 16-colour palette of the PC text modes (0 to 15).
// The program uses 0 black, 2 green, 9 light blue and 12 light red.
namespace PaletteColour {
constexpr int Black = 0;
constexpr int Green = 2;
constexpr int LightBlue = 9;
constexpr int LightRed = 12;
} // namespace PaletteColour

// Opaque RGB of a palette colour; numbers outside 0..15 are taken modulo 16.
QRgb paletteRgb(int colour);

} // namespace quorvex
