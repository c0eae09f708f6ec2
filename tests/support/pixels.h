/*
 * Counts the pixels whose colour, alpha included, equals the given one exactly, visiting every
 * pixel.
 */
#pragma once

#include <QImage>

namespace quorvex::testing {

inline int countPixels(const QImage &image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == rgb ? 1 : 0;
    return n;
}

} // namespace quorvex::testing
