#include "experiment/figuredrawing.h"

#include "drawing/canvas.h"
#include "drawing/palette.h"
#include "rules/targetfigure.h"

#include <array>

namespace quorvex {

const PixelStamp &targetFigureStamp(const Canvas &canvas)
{
    // One for each of a few geometries, since pictures of different sizes
    // (the window's and a bench's, or one at another ratio) may take turns
    // point by point, and recording costs as much as thousands of points.
    static std::array<PixelStamp, 4> figures;
    static std::size_t oldest = 0;
    for (const PixelStamp &figure : figures)
        if (canvas.fits(figure))
            return figure;
    PixelStamp &figure = figures[oldest];
    oldest = (oldest + 1) % figures.size();
    figure = canvas.record(drawTargetFigureDotByDot);
    return figure;
}

void DrawTargetFigure(Canvas &canvas)
{
    canvas.stamp(targetFigureStamp(canvas));
}

void restoreTargetSquare(Canvas &canvas)
{
    using namespace TargetFigure;
    canvas.putBack(targetFigureStamp(canvas), low, low, high, high);
}

void drawTargetFigureDotByDot(Canvas &canvas)
{
    for (const UnitPoint &dot : TargetFigure::circleDots())
        canvas.setPoint(dot.x, dot.y, PaletteColour::LightBlue);
    const auto &path = TargetFigure::squarePath;
    canvas.line(path[0].x, path[0].y, path[1].x, path[1].y, PaletteColour::LightBlue);
    for (std::size_t i = 2; i < path.size(); ++i)
        canvas.lineTo(path[i].x, path[i].y, PaletteColour::LightBlue);
}

} // namespace quorvex
