#include "layout/layoutaccessibility.h"

#include "widgets/drawingsurface.h"
#include "widgets/layoutbutton.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>

#include <algorithm>
#include <vector>

namespace quorvex {

namespace {

// Hidden by the layout (or by the program since): it would not show with
// its window.
bool hiddenInItsWindow(const QWidget *widget)
{
    return !widget->isVisibleTo(widget->window());
}

// Whether `window` is `opener` or a window opened from it, however deep.
bool openedFrom(const QWidget *window, const QWidget *opener)
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == opener)
            return true;
    return false;
}

// Whether a modal box keeps the mouse and the keys from `widget`, by Qt's
// rule: a box modal to the application blocks every window but itself and
// those opened from it, one modal to its window the windows it was opened
// from.
bool blockedByModalBox(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *box : windows) {
        if (box == window || !box->isModal() || !box->isVisible())
            continue;
        const bool blocks = box->windowModality() == Qt::WindowModal ? openedFrom(box, window)
                                                                     : !openedFrom(window, box);
        if (blocks)
            return true;
    }
    return false;
}

// Whether the user could use `widget` now: shown with its window, and no
// box in the way. AT-SPI reaches a blocked window all the same; what the
// mouse and the keys cannot do there, a screen reader cannot do either, so
// that no handler runs while another waits on its box.
bool reachable(const QWidget *widget)
{
    return !hiddenInItsWindow(widget) && !blockedByModalBox(widget);
}

// A control of the program's own: while its user could not use it, it
// offers no action and does none asked of it.
class ControlAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QStringList actionNames() const override
    {
        return reachable(widget()) ? QAccessibleWidget::actionNames() : QStringList();
    }

    void doAction(const QString &actionName) override
    {
        if (reachable(widget()))
            QAccessibleWidget::doAction(actionName);
    }
};

class ButtonAccessible final : public ControlAccessible {
public:
    explicit ButtonAccessible(LayoutButton *button) : ControlAccessible(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!reachable(button()))
            return {};
        QStringList names;
        if (button()->isEnabled())
            names << pressAction();
        return names + ControlAccessible::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (!reachable(button()))
            return;
        if (actionName == pressAction()) {
            if (button()->isEnabled())
                clickSoon(button());
            return;
        }
        ControlAccessible::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (hiddenInItsWindow(button()))
            return {};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    LayoutButton *button() const { return static_cast<LayoutButton *>(widget()); }

    // Clicked from the event loop, at once: not animated as Qt's buttons
    // are, whose moment pressed made Stop from a screen reader 100 ms late;
    // and not within the call, which AT-SPI answers only once it returns,
    // while 終了 and 実験 return only once their boxes are answered. A box
    // may have opened meanwhile (two presses queued), or the button gone
    // (a disabled one ignores click() itself).
    static void clickSoon(QAbstractButton *button)
    {
        QMetaObject::invokeMethod(
            button,
            [button] {
                if (reachable(button))
                    button->click();
            },
            Qt::QueuedConnection);
    }
};

class WindowAccessible final : public QAccessibleWidget {
public:
    // Qt's own role for a plain QWidget is Client, which AT-SPI calls a
    // filler: a screen reader would announce no window as it opens.
    explicit WindowAccessible(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QWidget *> children = shownChildren();
        if (index < 0 || std::size_t(index) >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        const std::vector<QWidget *> children = shownChildren();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i] == child->object())
                return int(i);
        return -1;
    }

private:
    // In reading order, top to bottom, then left to right, as they stand
    // now: the layouts list their controls in stacking order, which would
    // have a value read before its caption.
    std::vector<QWidget *> shownChildren() const
    {
        std::vector<QWidget *> shown;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !hiddenInItsWindow(child))
                shown.push_back(child);
        }
        std::stable_sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) {
            const QPoint p = a->pos(), q = b->pos();
            return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
        });
        return shown;
    }
};

QAccessibleInterface *layoutFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Qt asks for each class from the most derived up; answering for the
    // program's own classes only leaves every Qt class to Qt's factory.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto *button = qobject_cast<LayoutButton *>(object))
        return new ButtonAccessible(button);
    // A window of the program's own class; dialogs are Qt's business.
    if (widget->isWindow() && widget->windowType() == Qt::Window)
        return new WindowAccessible(widget);
    // Qt gives every QFrame the Border role, which AT-SPI calls a frame: a
    // screen reader would announce a window within the window for the
    // picture and for the line under the buttons.
    if (dynamic_cast<DrawingSurface *>(widget))
        return new ControlAccessible(widget, QAccessible::Graphic);
    if (const auto *frame = qobject_cast<const QFrame *>(object);
        frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    return nullptr;
}

} // namespace

void installLayoutAccessibility()
{
    QAccessible::installFactory(layoutFactory);
}

} // namespace quorvex
