#pragma once

#include <cmath>

namespace quorvex {

// A surface's own coordinate system spans its inner area: `units` units
// across (or down) cover `pixels` logical pixels (the pixels of a 1x
// screen; the canvas fills each as its block of device pixels at higher
// ratios). Pixel i covers the half-open stretch [i, i + 1) of the
// continuous pixel axis, and a position lands in the pixel that contains it:
//
//     pixel = floor(u * pixels / units)
//
// so 0 maps to pixel 0 and `units` itself to `pixels`, one past the last
// pixel (drawing there is clipped). Both axes use the same rule with their
// own counts; a 3000 x 3000 system over a 349 x 325 area is therefore not
// square on the screen.
int unitToPixel(double u, double units, int pixels);

// Twips (1/1440 inch) a logical pixel: 15 at 96 dpi; Qt's high-DPI scaling
// turns logical pixels into device pixels.
constexpr int twipsPerPixel = 15;

// Twips to whole logical pixels, rounded down.
constexpr int twipsToPixels(int twips)
{
    return twips / twipsPerPixel;
}

// Twips to whole logical pixels with the layout drawn at `scale` of its
// own size (1, or less on a screen too small for it), rounded down. At 1
// it is the plain conversion above, to the pixel. A product that ought to
// be whole (the scale that makes a window exactly as tall as its screen)
// may come out a rounding error below it; that error is not a pixel less.
inline int twipsToPixels(int twips, double scale)
{
    if (scale == 1)
        return twipsToPixels(twips);
    return static_cast<int>(std::floor(twips * scale / twipsPerPixel + 1e-9));
}

} // namespace quorvex
