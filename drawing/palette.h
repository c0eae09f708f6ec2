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

// The classic 16 text-mode colours, in their full-intensity form for the
// bright half (light blue is pure blue, light red pure red).
inline constexpr QRgb paletteTable[16] = {
    qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
};

// Opaque RGB of a palette colour; numbers outside 0..15 are taken modulo 16.
// Inline: a run looks one up for every point.
constexpr QRgb paletteRgb(int colour)
{
    return paletteTable[colour & 15];
}

} // namespace quorvex
