/*
 * Turns a table of controls into the child widgets of a window. build() makes one widget per
 * entry, files buttons and labels under their numbers in Built, and collects those that can take
 * the focus. Once all of them exist it flushes the captions, picks the widget that starts with the
 * focus and chains the tab order. Built holds plain pointers: its buttons and labels belong to the
 * window and must not be used once that has gone.
 */
#include "layoutbuilder.h"

#include "drawingsurface.h"
#include "framepacer.h"
#include "layoutbutton.h"
#include "layoutcontrols.h"
#include "pacedlabel.h"

#include <QPushButton>

#include <utility>

namespace quorvex::layout {

namespace {

QRect pixels(const Control &c)
{
    return twipsToPixels(QRect(c.left, c.top, c.width, c.height));
}

QColor inkColour(Ink ink)
{
    switch (ink) {
    case Ink::Black:
        return QColor(0, 0, 0);
    case Ink::Red:
        return QColor(255, 0, 0);
    case Ink::Blue:
        return QColor(0, 0, 255);
    case Ink::Default:
        break;
    }
    return QColor();
}

// Grows the vector with nulls as far as needed: number 3 put into an empty one makes four entries,
// of which 0 to 2 stay null. `number` must not be negative; if one is used twice, the later widget
// is kept.
template <typename T>
void put(std::vector<T *> &byNumber, int number, T *widget)
{
    if (byNumber.size() <= std::size_t(number))
        byNumber.resize(std::size_t(number) + 1, nullptr);
    byNumber[std::size_t(number)] = widget;
}

template <typename T>
T *at(const std::vector<T *> &byNumber, int number)
{
    return number >= 0 && std::size_t(number) < byNumber.size() ? byNumber[std::size_t(number)]
                                                                : nullptr;
}

} // namespace

QPushButton *Built::button(int number) const
{
    return at(buttons, number);
}

PacedLabel *Built::label(int number) const
{
    return at(labels, number);
}

Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control *controls,
            std::size_t count, const PictureMaker &makePicture, const QFont &labelFont)
{
    // The client area, not the frame, goes to the layout's place.
    window.setGeometry(twipsToPixels(place));

    Built built;
    std::vector<std::pair<int, QWidget *>> focusOrder;
    for (std::size_t i = 0; i < count; ++i) {
        const Control &c = controls[i];
        const QString caption = QString::fromUtf8(c.caption);
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Button: {
            QPushButton *button = new LayoutButton(caption, &window);
            button->setGeometry(pixels(c));
            put(built.buttons, c.number, button);
            widget = button;
            break;
        }
        case Kind::Label: {
            auto *label = new PacedLabel(pacer, &window);
            label->setCaption(caption);
            label->setFont(labelFont);
            label->setAlignment(Qt::AlignCenter);
            // A fixed size: a new text never lays the window out again.
            label->setFixedSize(pixels(c).size());
            label->move(pixels(c).topLeft());
            QPalette palette = label->palette();
            // PacedLabel::paintEvent() looks for just this box shape and line width to draw its
            // black border. Without the auto fill the white would not be painted.
            if (c.flags & Boxed) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                label->setLineWidth(1);
                label->setAutoFillBackground(true);
                palette.setColor(QPalette::Window, Qt::white);
            }
            if (c.ink != Ink::Default)
                palette.setColor(QPalette::WindowText, inkColour(c.ink));
            label->setPalette(palette);
            put(built.labels, c.number, label);
            widget = label;
            break;
        }
        case Kind::Picture:
            // The maker has already placed the picture. It must not return null, since the widget
            // is used right after the switch.
            widget = makePicture(pixels(c));
            break;
        case Kind::Player:
            // The cues play through the program's cue player; a layout's
            // hidden player control keeps only its place.
            widget = new QWidget(&window);
            widget->setGeometry(pixels(c));
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Kind::Line:
            widget = addLineShape(&window, c.left, c.top, c.width);
            break;
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.flags & Disabled)
            widget->setEnabled(false);
        if (c.flags & Hidden)
            widget->hide();
        // Disabled and hidden widgets join the chain too, so they have their place in it if they
        // are enabled or shown later.
        if (c.tab >= 0 && widget->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(c.tab, widget);
    }
    pacer.flushNow();

    // The window opens with the focus on the first control of the tab
    // order that can take it; Qt would pick the first one made.
    QWidget *first = nullptr;
    int firstTab = 0;
    for (const auto &[tab, widget] : focusOrder) {
        // isHidden() rather than !isVisible(): no child is visible before its window is. With tabs
        // 2, 0 (disabled) and 1, the first is taken, the second skipped, and the third replaces
        // the first. On equal tabs the earlier entry stays.
        if (!widget->isEnabled() || widget->isHidden() || (first && tab >= firstTab))
            continue;
        first = widget;
        firstTab = tab;
    }
    chainTabOrder(std::move(focusOrder));
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    return built;
}

} // namespace quorvex::layout
