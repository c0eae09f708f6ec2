#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>

#include <cstddef>
#include <functional>
#include <optional>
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
    // Of the whole layout, as the screen allowed: 1 at its own size.
    double scale = 1;
};

// What a window must fit in: the area of its screen that windows may take
// (panels excluded) and the window manager's frame around the client
// area, both in logical pixels.
struct Room {
    QRect available;
    QMargins frame;
};

// The room for a client area at `client` (logical pixels): the available
// area of the screen under its middle, else of the primary screen, and the
// real frame of the program's latest window on the screen; before the
// first, a usual title bar and border, so that a first window is never
// made too large for a small screen.
Room roomOnScreen(const QRect &client);

// Makes the window's picture, a child of the window, at `geometry` in
// pixels: the windows differ in its units, its face and what a screen
// reader hears of it. The face is given at the layout's own size; the
// builder scales it with the layout.
using PictureMaker = std::function<DrawingSurface *(const QRect &geometry)>;

// Puts the window's client area at `place` (twips, on the screen), makes
// the table's controls in the table's order, which is also their stacking
// order (a line lies under everything), names them, disables and hides
// them as their flags say, shows the labels' first captions at once and
// chains the focus in tab order, giving it to the first enabled, shown
// control of that order. Buttons are LayoutButtons: Return and Enter press
// them as Space does. Labels take `labelFont`.
//
// Where the window and its frame would not lie within `room` (by default
// roomOnScreen() of the place), the window moves just enough; where they
// cannot, every control's geometry and font, the picture's face included,
// shrinks by one scale just enough first (fitToScreen()). Once the window
// is on the screen, its real frame replaces the estimate for the windows
// after it, and where that frame asks for another place nearest the
// layout's, the window moves there, once; not on Wayland, where the
// compositor places windows.
Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control *controls,
            std::size_t count, const PictureMaker &makePicture, const QFont &labelFont = QFont(),
            const std::optional<Room> &room = std::nullopt);

template <std::size_t N>
Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control (&controls)[N],
            const PictureMaker &makePicture, const QFont &labelFont = QFont(),
            const std::optional<Room> &room = std::nullopt)
{
    return build(window, pacer, place, controls, N, makePicture, labelFont, room);
}

} // namespace layout

} // namespace quorvex
