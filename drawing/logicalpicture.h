#pragma once

#include <QImage>
#include <QSize>

#include <algorithm>
#include <climits>
#include <vector>

namespace quorvex {

// The 1x picture of a canvas whose device pixels come in square blocks of
// ratio x ratio: one pixel a logical pixel. While a canvas draws nothing
// but blocks, it draws here, so that a run's dots touch a quarter (at 3x a
// ninth) of the memory and stay in the cache; the device picture is made
// from this one when it is looked at, each pixel copied into its block.
class LogicalPicture {
public:
    // None: a canvas whose blocks are not all the same square.
    LogicalPicture() = default;
    LogicalPicture(QSize size, int ratio, QRgb background);

    bool isNull() const { return pixels_.empty(); }
    // Lines exactly the logical width long. Whoever draws through them says
    // where, by markChanged().
    QRgb *bits() { return pixels_.data(); }
    const QRgb *constBits() const { return pixels_.data(); }
    // Pixels (left, top) to (right, bottom), edges included, on the
    // picture, may have been drawn on since the device picture was made.
    void markChanged(int left, int top, int right, int bottom)
    {
        left_ = std::min(left_, left);
        top_ = std::min(top_, top);
        right_ = std::max(right_, right);
        bottom_ = std::max(bottom_, bottom);
    }
    void markAllChanged() { markChanged(0, 0, size_.width() - 1, size_.height() - 1); }
    void fill(QRgb rgb);

    // `device`, an RGB32 image of ratio times the size, as this picture
    // enlarged: the blocks of what changed since the last call.
    void enlargeInto(QImage &device)
    {
        if (left_ <= right_)
            enlarge(device);
    }

private:
    void enlarge(QImage &device);

    QSize size_;
    int ratio_ = 1;
    std::vector<QRgb> pixels_;
    // What changed, as its edges; none while left_ > right_.
    int left_ = INT_MAX, top_ = INT_MAX, right_ = INT_MIN, bottom_ = INT_MIN;
};

} // namespace quorvex
