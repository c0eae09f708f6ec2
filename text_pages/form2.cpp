#include "text_pages/form2.h"

#include "drawing/unitmapping.h"
#include "layout/layoutbuilder.h"
#include "layout/layoutcontrols.h"
#include "services/programlifetime.h"
#include "services/windowswitching.h"
#include "text_pages/textpage.h"
#include "widgets/drawingsurface.h"

#include <QCloseEvent>
#include <QPushButton>

namespace quorvex {

namespace {

using namespace layout;

// The window's layout, in its tab order.
constexpr Control controlLayout[] = {
    {Kind::Button, "Command1", 1, 8400, 0, 735, 375, "閉じる", 0},
    {Kind::Picture, "Picture1", 1, 120, 480, 9015, 6855, "", 1},
    {Kind::Line, "Line1", 1, 120, 360, 9000, 0, "", -1},
};

// The client area's place on the screen, in twips.
constexpr QRect place(3090, 2040, 9255, 7440);

} // namespace

Form2::Form2(const Services &services) : services_(services)
{
    build();
}

void Form2::build()
{
    setWindowTitle(QStringLiteral(" Quorvex＿ヘルプ（設問と操作方法）"));
    // No icon of its own: the window shows whatever the toolkit gives one.
    const Built built =
        layout::build(*this, pacer_, place, controlLayout, [this](const QRect &geometry) {
            // The picture draws in twips over its inner area.
            const int border = 2 * DrawingSurface::borderWidth;
            const QSizeF units((geometry.width() - border) * twipsPerPixel,
                               (geometry.height() - border) * twipsPerPixel);
            picture_ = new DrawingSurface(pacer_, geometry, units, japaneseGothic(11.25), this);
            // The page is an image; a screen reader gets its text this way.
            picture_->setAccessibleName(QStringLiteral("設問と操作方法"));
            picture_->setAccessibleDescription(pageLines(helpPage()).join(QLatin1Char('\n')));
            return picture_;
        });
    command1_ = built.button(1);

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
