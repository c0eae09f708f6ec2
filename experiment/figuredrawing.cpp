#include "experiment/figuredrawing.h"

#include "drawing/canvas.h"
#include "drawing/palette.h"
#include "rules/targetfigure.h"

namespace quorvex {

const PixelStamp &targetFigureStamp(const Canvas &canvas)
{
    static PixelStamp figure;
    if (!figure.fits(canvas))
        figure = PixelStamp::record(canvas, drawTargetFigureDotByDot);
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
