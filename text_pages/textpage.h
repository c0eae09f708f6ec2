#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;

namespace quorvex {

class Canvas;

// One print operation of a page: optionally a new text colour, then one
// piece of text that either ends its line or lets the next piece follow
// directly after it.
struct PrintOp {
    int colour; // palette colour to set first, or -1 for unchanged
    QString text;
    bool endsLine;
};

// Lines are broken in the table itself; a surface never wraps.
using TextPage = std::vector<PrintOp>;

// The help window's page: problem, idea of the experiment, operation.
const TextPage &helpPage();
// The main window's explanation of the Monte Carlo method, in black with
// the method's name and the two formulas in light red.
const TextPage &explanationPage();

// Performs the page's operations in order at the canvas's position.
void printPage(Canvas &canvas, const TextPage &page);

// The lines as they stand on the surface: pieces that stay on their line
// joined with the pieces after them, up to one that ends the line.
QStringList pageLines(const TextPage &page);

// The font in which every one of `lines` fits into `widthPixels` logical
// pixels when laid out on `device` (the canvas's image, at 96 dpi): the
// font itself where it already fits, otherwise the same face made just
// narrow enough for the widest line.
QFont fitFontToWidth(const QFont &font, const QStringList &lines, qreal widthPixels,
                     const QPaintDevice &device);

// Prints the page in the canvas's current font, narrowed where a line of
// it would run past the canvas's right edge; the canvas keeps its own font
// for whatever follows.
void printFittedPage(Canvas &canvas, const TextPage &page);

} // namespace quorvex
