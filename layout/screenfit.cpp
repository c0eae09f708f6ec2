#include "layout/screenfit.h"

#include "drawing/unitmapping.h"

#include <algorithm>

namespace quorvex {

QPoint keepWithin(const QRect &client, const QMargins &frame, const QRect &available)
{
    const auto clamp = [](int position, int first, int last) {
        return std::max(first, std::min(position, last));
    };
    // QRect's right and bottom are the last pixels inside, hence the + 1.
    const int x = clamp(client.x(), available.left() + frame.left(),
                        available.right() + 1 - frame.right() - client.width());
    const int y = clamp(client.y(), available.top() + frame.top(),
                        available.bottom() + 1 - frame.bottom() - client.height());
    return QPoint(x, y);
}

ScreenFit fitToScreen(const QRect &place, const QMargins &frame, const QRect &available)
{
    const QRect atOwnSize(twipsToPixels(place.x()), twipsToPixels(place.y()),
                          twipsToPixels(place.width()), twipsToPixels(place.height()));
    if (available.isEmpty() || place.isEmpty())
        return {1, atOwnSize};
    // The largest scale at which the rounded-down client area still leaves
    // room for the frame: the conversion's own rounding makes it exact.
    const double across =
        double(available.width() - frame.left() - frame.right()) * twipsPerPixel / place.width();
    const double down =
        double(available.height() - frame.top() - frame.bottom()) * twipsPerPixel / place.height();
    // A screen smaller than any frame would ask for nothing at all; a
    // tenth of the layout is already unreadable, so it goes no further.
    const double scale = std::clamp(std::min(across, down), 0.1, 1.0);
    const QRect scaled(atOwnSize.topLeft(), QSize(twipsToPixels(place.width(), scale),
                                                  twipsToPixels(place.height(), scale)));
    return {scale, QRect(keepWithin(scaled, frame, available), scaled.size())};
}

} // namespace quorvex
