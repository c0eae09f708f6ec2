#include "windowicon.h"

#include <QPainter>

namespace quorvex {

QImage mainWindowIcon()
{
    QImage icon(32, 32, QImage::Format_RGB888);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(0, 0, 32, 32));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A fixed scatter, so the icon looks the same every time.
    static constexpr int inside[][2] = {{9, 12}, {15, 7},  {21, 10}, {12, 19}, {18, 15},
                                        {24, 18}, {10, 25}, {16, 23}, {22, 25}, {14, 13}};
    static constexpr int corners[][2] = {{2, 2}, {5, 1}, {1, 5},  {29, 2},  {26, 1}, {30, 5},
                                         {2, 29}, {1, 26}, {5, 30}, {29, 29}, {30, 26}, {26, 30}};
    painter.setBrush(QColor(255, 0, 0));
    for (const auto &p : inside)
        painter.drawRect(p[0], p[1], 2, 2);
    painter.setBrush(QColor(0, 128, 0));
    for (const auto &p : corners)
        painter.drawRect(p[0], p[1], 2, 2);
    return icon;
}

} // namespace quorvex
