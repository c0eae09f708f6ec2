/*
 * Computes the circle's dots once, then draws them and the square either one by one or by stamping
 * a recording of that drawing.
 */
#include "targetfigure.h"

#include "canvas.h"
#include "palette.h"

#include <cmath>

namespace quorvex {

const std::vector<UnitPoint> &TargetFigure::circleDots()
{
    static const std::vector<UnitPoint> dots = [] {
        std::vector<UnitPoint> result;
        // 629 dots: t runs from 0 to about 6.28, and the next step, 6.29, is past the limit.
        for (double t = 0.0; t <= 6.283184; t += 0.01)
            result.push_back({float(radius * std::cos(t) + centre),
                              float(radius * std::sin(t) + centre)});
        return result;
    }();
    return dots;
}

void DrawTargetFigure(Canvas &canvas)
{
    static PixelStamp figure;
    // A canvas the kept recording does not fit replaces it.
    if (!figure.fits(canvas))
        figure = PixelStamp::record(canvas, drawTargetFigureDotByDot);
    canvas.stamp(figure);
}

void drawTargetFigureDotByDot(Canvas &canvas)
{
    for (const UnitPoint &dot : TargetFigure::circleDots())
        canvas.setPoint(dot.x, dot.y, PaletteColour::LightBlue);
    const auto &path = TargetFigure::squarePath;
    canvas.line(path[0].x, path[0].y, path[1].x, path[1].y, PaletteColour::LightBlue);
    // Starts at 2 because line() has already used the first two corners; each lineTo() gives only
    // its end.
    for (std::size_t i = 2; i < path.size(); ++i)
        canvas.lineTo(path[i].x, path[i].y, PaletteColour::LightBlue);
}

} // namespace quorvex
