#include "form2.h"

#include "drawingsurface.h"
#include "layoutcontrols.h"
#include "programlifetime.h"
#include "textpage.h"
#include "unitmapping.h"
#include "windowswitching.h"

#include <QCloseEvent>
#include <QPushButton>

#include <vector>

namespace quorvex {

namespace {

enum class Kind { Button, Picture, Line };

struct Control {
    Kind kind;
    const char *name;
    int left, top, width, height; // twips; a line runs from left,top by width
    const char *caption;          // UTF-8
    int tab;                      // focus order; -1 takes no focus
};

// The window's layout, in its tab order.
constexpr Control controlLayout[] = {
    {Kind::Button, "Command1", 8400, 0, 735, 375, "閉じる", 0},
    {Kind::Picture, "Picture1", 120, 480, 9015, 6855, "", 1},
    {Kind::Line, "Line1", 120, 360, 9000, 0, "", -1},
};

constexpr double twipsPerPixel = 15.0;
constexpr int clientWidth = 9255, clientHeight = 7440;
constexpr int screenLeft = 3090, screenTop = 2040;

QRect pixels(const Control &c)
{
    return twipsToPixels(QRect(c.left, c.top, c.width, c.height));
}

} // namespace

Form2::Form2(const Services &services) : services_(services)
{
    build();
}

void Form2::build()
{
    setWindowTitle(QStringLiteral(" Quorvex＿ヘルプ（設問と操作方法）"));
    // No icon of its own: the window shows whatever the toolkit gives one.
    // The client area, not the frame, goes to the layout's place.
    setGeometry(twipsToPixels(QRect(screenLeft, screenTop, clientWidth, clientHeight)));

    std::vector<std::pair<int, QWidget *>> focusOrder;
    for (const Control &c : controlLayout) {
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Button:
            command1_ = new QPushButton(QString::fromUtf8(c.caption), this);
            command1_->setGeometry(pixels(c));
            widget = command1_;
            break;
        case Kind::Picture: {
            // The picture draws in twips over its inner area.
            const QRect outer = pixels(c);
            const int border = 2 * DrawingSurface::borderWidth;
            const QSizeF units((outer.width() - border) * twipsPerPixel,
                               (outer.height() - border) * twipsPerPixel);
            picture_ = new DrawingSurface(pacer_, outer, units, japaneseGothic(11.25), this);
            // The page is an image; a screen reader gets its text this way.
            picture_->setAccessibleName(QStringLiteral("設問と操作方法"));
            picture_->setAccessibleDescription(pageLines(helpPage()).join(QLatin1Char('\n')));
            widget = picture_;
            break;
        }
        case Kind::Line:
            widget = addLineShape(this, c.left, c.top, c.width);
            break;
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.tab >= 0 && widget->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(c.tab, widget);
    }
    pacer_.flushNow();

    chainTabOrder(std::move(focusOrder));

    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void Form2::Form_Activate()
{
    Canvas &canvas = picture_->canvas();
    canvas.clear();
    printFittedPage(canvas, helpPage());
    pacer_.flushNow();
}

void Form2::Command1_Click()
{
    // The switcher closes this window; nothing here runs after the call.
    services_.windows.showMainWindow();
}

void Form2::closeEvent(QCloseEvent *event)
{
    event->accept();
    services_.lifetime.endProgram();
}

} // namespace quorvex
