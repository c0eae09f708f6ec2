#include "drawing/logicalpicture.h"

namespace quorvex {

LogicalPicture::LogicalPicture(QSize size, int ratio, QRgb background)
    : size_(size), ratio_(ratio),
      pixels_(std::size_t(size.width()) * std::size_t(size.height()), background)
{
}

void LogicalPicture::fill(QRgb rgb)
{
    std::fill(pixels_.begin(), pixels_.end(), rgb);
    markAllChanged();
}

namespace {

// Rows `top` to `bottom`, columns `left` on for `across`, of a picture
// `width` pixels wide, into their blocks of `out`. The ratio is a constant
// for the ratios there are, so that copying a pixel into its row of the
// block is a few vector stores and not a loop of unknown length.
template <int Ratio>
void enlargeArea(const QRgb *in, int width, int ratio, QRgb *out, int left, int top, int right,
                 int bottom)
{
    const int r = Ratio > 0 ? Ratio : ratio;
    const std::size_t deviceWidth = std::size_t(width) * std::size_t(r);
    const int across = right - left + 1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb *const row = in + std::size_t(y) * std::size_t(width) + left;
        QRgb *const first = out + std::size_t(y) * std::size_t(r) * deviceWidth + left * r;
        for (int x = 0; x < across; ++x)
            for (int k = 0; k < r; ++k)
                first[x * r + k] = row[x];
        for (int k = 1; k < r; ++k)
            std::copy_n(first, across * r, first + std::size_t(k) * deviceWidth);
    }
}

} // namespace

void LogicalPicture::enlarge(QImage &device)
{
    Q_ASSERT(device.size() == size_ * ratio_ && device.format() == QImage::Format_RGB32);
    // RGB32 lines are exactly width pixels long. Copied, never scaled: a
    // smoothed enlargement would blur the dots.
    QRgb *const out = reinterpret_cast<QRgb *>(device.bits());
    const auto enlarge = ratio_ == 2   ? enlargeArea<2>
                         : ratio_ == 3 ? enlargeArea<3>
                                       : enlargeArea<0>;
    enlarge(pixels_.data(), size_.width(), ratio_, out, left_, top_, right_, bottom_);
    left_ = top_ = INT_MAX;
    right_ = bottom_ = INT_MIN;
}

} // namespace quorvex
