#include "desktop/qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <map>

namespace quorvex {

namespace {

// The window a box belongs to: the shown top-level window that is not a
// dialog, the active one if there are several; null if none is shown.
QWidget *owningWindow()
{
    // The active window alone will not do: when a box closes, no window is
    // active until the window system has handed the activation back, and a
    // box asked right after it would go to the middle of the screen.
    QWidget *owner = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() != Qt::Window)
            continue;
        if (window == QApplication::activeWindow())
            return window;
        if (!owner)
            owner = window;
    }
    return owner;
}

// The least width, in logical pixels, of a box whose frame shows all of
// `title`.
int widthForTitle(const QString &title)
{
    // Qt cannot tell what face the window manager draws titles in; frames
    // commonly draw them bold, at 11 points or less, so the box allows for
    // that whatever the toolkit's own title face is.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    font.setPointSizeF(std::max(font.pointSizeF(), 11.0));
    const QFontMetrics metrics(font);
    // Beside the title, a frame holds its icon and up to three buttons,
    // each about a square of the title bar's height (the text's and a
    // margin), and a margin at either end.
    const int square = metrics.height() + 12;
    return metrics.horizontalAdvance(title) + 4 * square + 2 * 16;
}

// A box grows to the least width of what its layout holds, and Qt gives
// both kinds of box a layout of its own that overrides any least width
// of the box itself; `part` is a control of that layout.
void fitTitle(QWidget *part, const QString &title)
{
    if (part)
        part->setMinimumWidth(widthForTitle(title));
}

// Puts the box's client area in the middle of its owner's. Qt's own
// placing guesses the box's frame, and with no window manager it guesses
// a frame that is not there, putting the box 10 pixels left and 40 up;
// the owner's frame is the one the box gets.
void centreOnOwner(QWidget &box)
{
    const QWidget *owner = box.parentWidget();
    if (!owner)
        return;
    const QPoint frameOffset = owner->geometry().topLeft() - owner->frameGeometry().topLeft();
    const QSize frameSize = box.size() + owner->frameGeometry().size() - owner->size();
    QRect frame(owner->geometry().center() - QPoint(box.width() / 2, box.height() / 2) -
                    frameOffset,
                frameSize);
    // Near an edge, the box stays whole on the owner's screen.
    const QRect screen = owner->screen()->availableGeometry();
    frame.moveRight(std::min(frame.right(), screen.right()));
    frame.moveBottom(std::min(frame.bottom(), screen.bottom()));
    frame.moveLeft(std::max(frame.left(), screen.left()));
    frame.moveTop(std::max(frame.top(), screen.top()));
    box.move(frame.topLeft());
}

// Qt gives the buttons of every new box icons of their own, and a painted
// icon's pixmaps stay in QPixmapCache under keys of that icon alone: over a
// day of boxes the cache held megabytes of copies of the same few icons.
// Each standard button keeps the icon of the first box that had it.
void shareButtonIcons(QWidget &box)
{
    static std::map<int, QIcon> *shared = nullptr;
    if (!shared) {
        shared = new std::map<int, QIcon>;
        // Gone with the application: a pixmap must not outlive it.
        qAddPostRoutine([] {
            delete shared;
            shared = nullptr;
        });
    }
    for (const QDialogButtonBox *buttons : box.findChildren<QDialogButtonBox *>()) {
        for (QAbstractButton *button : buttons->buttons()) {
            const int which = buttons->standardButton(button);
            // A style that gives the button no icon is left to do so.
            if (which == QDialogButtonBox::NoButton || button->icon().isNull())
                continue;
            const auto [at, first] = shared->try_emplace(which, button->icon());
            if (!first)
                button->setIcon(at->second);
        }
    }
}

// A box of Qt's, placed by centreOnOwner.
template <class Box>
class OwnedBox final : public Box {
public:
    using Box::Box;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box's own handler gives it its final size, then places it.
        Box::showEvent(event);
        if (!event->spontaneous()) {
            shareButtonIcons(*this);
            centreOnOwner(*this);
        }
    }
};

} // namespace

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    OwnedBox<QInputDialog> box(owningWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(defaultText);
    // The prompts are long single sentences; let them wrap rather than
    // stretch the box across the screen.
    auto *label = box.findChild<QLabel *>();
    if (label)
        label->setWordWrap(true);
    fitTitle(label, title);
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

std::int16_t QtDialogs::yesNoBox(const QString &prompt, const QString &title)
{
    OwnedBox<QMessageBox> box(QMessageBox::NoIcon, title, prompt,
                              QMessageBox::Yes | QMessageBox::No, owningWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box from its frame counts as No.
    box.setEscapeButton(QMessageBox::No);
    fitTitle(box.findChild<QDialogButtonBox *>(), title);
    return box.exec() == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

} // namespace quorvex
