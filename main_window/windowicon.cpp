/*
 * Draws the icon from the dot pattern and keeps one shared QIcon of it until the application ends.
 */
#include "main_window/windowicon.h"

#include "main_window/iconpattern.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

namespace quorvex {

namespace {

QColor colour(const int (&rgb)[3])
{
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace

QImage mainWindowIcon()
{
    using namespace iconpattern;
    QImage icon(grid, grid, QImage::Format_RGB888);
    // A new QImage starts with uninitialised pixels.
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(0, 0, grid, grid));
    // Smoothing is for the circle's edge only; dots fill whole pixels, {9, 12} covering columns
    // 9-10 and rows 12-13.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(colour(insideColour));
    for (const auto &p : inside)
        painter.drawRect(p[0], p[1], dot, dot);
    painter.setBrush(colour(cornerColour));
    for (const auto &p : corners)
        painter.drawRect(p[0], p[1], dot, dot);
    return icon;
}

QIcon mainWindowIconSet()
{
    static QIcon *icon = nullptr;
    if (!icon) {
        icon = new QIcon(QPixmap::fromImage(mainWindowIcon()));
        // Gone with the application: a pixmap must not outlive it.
        qAddPostRoutine([] {
            delete icon;
            // Back to null, so that a later application in the same process builds its own icon.
            icon = nullptr;
        });
    }
    return *icon;
}

} // namespace quorvex
