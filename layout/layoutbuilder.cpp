#include "layout/layoutbuilder.h"

#include "layout/layoutaccessibility.h"
#include "layout/layoutcontrols.h"
#include "layout/screenfit.h"
#include "widgets/drawingsurface.h"
#include "widgets/framepacer.h"
#include "widgets/layoutbutton.h"
#include "widgets/pacedlabel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace quorvex::layout {

namespace {

QRect pixels(const Control &c, double scale)
{
    return twipsToPixels(QRect(c.left, c.top, c.width, c.height), scale);
}

// A title bar and border as desktops commonly draw them, on the generous
// side: a window fitted with it is at worst a little smaller than it need be.
constexpr QMargins usualFrame(4, 36, 4, 4);

// The real frame of the program's latest window on the screen.
std::optional<QMargins> &latestFrame()
{
    static std::optional<QMargins> frame;
    return frame;
}

bool compositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Waits for a built window to be first on the screen, when the window
// manager's frame around it is known; then the window moves, once, if the
// real frame fits it nearer the layout's place than the estimate did or
// does not fit it where the estimate did, and the next window fits with the
// real frame. Deletes itself once done.
class FrameCheck final : public QObject {
public:
    FrameCheck(QWidget &window, QPoint place, const QRect &available)
        : QObject(&window), window_(window), place_(place), available_(available)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWindow *handle = window_.windowHandle();
        // The native window exists from the widget's first Show on.
        if (watched == &window_ && event->type() == QEvent::Show && handle)
            handle->installEventFilter(this);
        else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed())
            settle(*handle);
        return false;
    }

private:
    void settle(QWindow &handle)
    {
        handle.removeEventFilter(this);
        window_.removeEventFilter(this);
        const QMargins frame = handle.frameMargins();
        latestFrame() = frame;
        // Fitted afresh from the layout's place, not from where the
        // estimate put it: moved just enough for the real frame.
        const QPoint fitted = keepWithin(QRect(place_, window_.size()), frame, available_);
        if (fitted != window_.geometry().topLeft())
            window_.setGeometry(QRect(fitted, window_.size()));
        deleteLater();
    }

    QWidget &window_;
    QPoint place_;
    QRect available_;
};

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

Room roomOnScreen(const QRect &client)
{
    QScreen *screen = QGuiApplication::screenAt(client.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return {screen ? screen->availableGeometry() : QRect(), latestFrame().value_or(usualFrame)};
}

Built build(QWidget &window, FramePacer &pacer, const QRect &place, const Control *controls,
            std::size_t count, const PictureMaker &makePicture, const QFont &labelFont,
            const std::optional<Room> &room)
{
    // Before anything asks for the accessible interface of the window or
    // of a control it is about to get.
    installLayoutAccessibility();
    // The client area, not the frame, goes to the layout's place, or as
    // near it as the screen allows; the scale is settled before any control
    // is made, since each takes its geometry and font from it.
    const QRect atOwnSize = twipsToPixels(place);
    const Room where = room ? *room : roomOnScreen(atOwnSize);
    const ScreenFit fit = fitToScreen(place, where.frame, where.available);
    const double scale = fit.scale;
    window.setGeometry(fit.client);
    if (!where.available.isEmpty() && !compositorPlacesWindows())
        new FrameCheck(window, atOwnSize.topLeft(), where.available);
    const qreal dpi = window.logicalDpiY();

    Built built;
    built.scale = scale;
    std::vector<std::pair<int, QWidget *>> focusOrder;
    for (std::size_t i = 0; i < count; ++i) {
        const Control &c = controls[i];
        const QString caption = QString::fromUtf8(c.caption);
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Button: {
            QPushButton *button = new LayoutButton(caption, &window);
            button->setGeometry(pixels(c, scale));
            if (scale != 1)
                button->setFont(scaledFont(button->font(), scale, dpi));
            put(built.buttons, c.number, button);
            widget = button;
            break;
        }
        case Kind::Label: {
            auto *label = new PacedLabel(pacer, &window);
            label->setCaption(caption);
            label->setFont(scaledFont(labelFont, scale, dpi));
            label->setAlignment(Qt::AlignCenter);
            // A fixed size: a new text never lays the window out again.
            label->setFixedSize(pixels(c, scale).size());
            label->move(pixels(c, scale).topLeft());
            QPalette palette = label->palette();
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
        case Kind::Picture: {
            DrawingSurface *picture = makePicture(pixels(c, scale));
            if (scale != 1) {
                // The picture's text is laid out at its image's resolution.
                Canvas &canvas = picture->canvas();
                const QFont face = scaledFont(canvas.font(), scale, canvas.image().logicalDpiY());
                canvas.setFont(face);
                picture->setFont(face);
            }
            widget = picture;
            break;
        }
        case Kind::Player:
            // The cues play through the program's cue player; a layout's
            // hidden player control keeps only its place.
            widget = new QWidget(&window);
            widget->setGeometry(pixels(c, scale));
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Kind::Line:
            widget = addLineShape(&window, c.left, c.top, c.width, scale);
            break;
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.flags & Disabled)
            widget->setEnabled(false);
        if (c.flags & Hidden)
            widget->hide();
        if (c.tab >= 0 && widget->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(c.tab, widget);
    }
    pacer.flushNow();

    // The window opens with the focus on the first control of the tab
    // order that can take it; Qt would pick the first one made.
    QWidget *first = nullptr;
    int firstTab = 0;
    for (const auto &[tab, widget] : focusOrder) {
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
