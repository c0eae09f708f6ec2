#pragma once

#include <QFont>
#include <QRect>

#include <cstddef>
#include <functional>
#include <vector>

class QPushButton;
class QWidget;

namespace quorvex {

class DrawingSurface;
class FramePacer;
class PacedLabel;

// A window's layout as a table of controls in twips, and the one routine
// that builds every window from its table.
namespace layout {

enum class Kind { Button, Label, Picture, Player, Line };

enum Flags : unsigned {
    None = 0,
    Disabled = 1u << 0,
    Hidden = 1u << 1,
    Boxed = 1u << 2, // white background, single-line border
};

// Text colour of a label; Default keeps the palette's own.
enum class Ink { Default, Black, Red, Blue };

struct Control {
    Kind kind;
    const char *name;
    int number;                   // the digits of the name: Command3 is 3
    int left, top, width, height; // twips; a line runs from left,top by width
    const char *caption;          // UTF-8
    int tab;                      // focus order; -1 takes no focus
    unsigned flags = None;
    Ink ink = Ink::Default;
};

// The buttons and labels a table made, by the numbers of their names;
// null for a number the table does not use.
struct Built {
    QPushButton *button(int number) const;
    PacedLabel *label(int number) const;

    std::vector<QPushButton *> buttons; // indexed by number
    std::vector<PacedLabel *> labels;
};

// Makes the window's picture, a child of the window, at `geometry` in
// pixels: the windows differ in its units, its face and what a screen
// reader hears of it.
using PictureMaker = std::function<DrawingSurface *(const QRect &geometry)>;

// Puts the window's client area at `place` (twips, on the screen), makes
// the table's controls in the table's order, which is also their stacking
// order (a line lies under everything), names them, disables and hides
// them as their flags say, shows the labels' first captions at once and
// chains the focus in tab order. Labels take `labelFont`.
Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control *controls,
            std::size_t count, const PictureMaker &makePicture, const QFont &labelFont = QFont());

template <std::size_t N>
Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control (&controls)[N],
            const PictureMaker &makePicture, const QFont &labelFont = QFont())
{
    return build(window, pacer, place, controls, N, makePicture, labelFont);
}

} // namespace layout

} // namespace quorvex
