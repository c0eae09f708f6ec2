#pragma once

namespace quorvex {

class Canvas;
class PixelStamp;

// Draws the dotted circle and the square in light blue over whatever the
// canvas already shows. The run does this before every point, so the
// figure is recorded once per canvas geometry and stamped: the same
// pixels as drawing it dot by dot, for a few stores instead of some 1500.
void DrawTargetFigure(Canvas &canvas);

// The figure as recorded for the canvas's geometry: what DrawTargetFigure
// stamps, for drawing it under a run's dots (DotPen). Kept for the last
// few geometries asked for, so the reference stays good while canvases of
// up to four geometries take turns.
const PixelStamp &targetFigureStamp(const Canvas &canvas);

// The picture as clear() and DrawTargetFigure() leave it, where nothing
// was drawn outside the figure's square (edges included) since it last
// showed that: only the square is put back.
void restoreTargetSquare(Canvas &canvas);

// The figure's 629 point operations and 4 lines, one by one: what the
// stamp is recorded from.
void drawTargetFigureDotByDot(Canvas &canvas);

} // namespace quorvex
