#include "palette.h"

namespace quorvex {

QRgb paletteRgb(int colour)
{
    // The classic 16 text-mode colours, in their full-intensity form for the
    // bright half (light blue is pure blue, light red pure red).
    static constexpr QRgb table[16] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    return table[colour & 15];
}

} // namespace quorvex
