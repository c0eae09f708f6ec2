#include "text_pages/textpage.h"

#include "drawing/canvas.h"
#include "drawing/palette.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

constexpr int unchanged = -1;
constexpr int black = PaletteColour::Black;
constexpr int red = PaletteColour::LightRed;

PrintOp line(const char *utf8, int colour = unchanged)
{
    return PrintOp{colour, QString::fromUtf8(utf8), true};
}

PrintOp piece(const char *utf8, int colour = unchanged)
{
    return PrintOp{colour, QString::fromUtf8(utf8), false};
}

qreal widestLine(const QFont &font, const QStringList &lines, const QPaintDevice &device)
{
    const QFontMetricsF metrics(font, &device);
    qreal widest = 0;
    for (const QString &text : lines)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

} // namespace

// One row of each page a line, however long.
// clang-format off
const TextPage &helpPage()
{
    static const TextPage page = {
        line(""),
        line("　【問　　題】"),
        line("　　　　　　　　一辺の長さが２の正方形とそれに内接する半径１の円が紙に書かれいます。"),
        line("　　　　　　　　この紙の上からたくさんのゴマをばらまきます。"),
        line("　　　　　　　　正方形の中に入ったゴマの数と、そのうちで円の中に入ったゴマの数も数えます。"),
        line("　　　　　　　　さあ、このゴマの数からどうやって円周率πを求めるのでしょうか。"),
        line(""),
        line("　【実験の考え方】"),
        line("　　　　　　　　一辺の長さ２の正方形の面積は４で、それに内接する半径１の円の面積をＳとし"),
        line("　　　　　　　ます。"),
        line("　　　　　　　　更に、正方形の中に入ったゴマの数をＮ個、円の中に入ったゴマの数をｎ個としま"),
        line("　　　　　　　す。"),
        line("　　　　　　　　(一辺の長さ２の正方形の面積)：(それに内接する半径１の円の面積)＝(正方形の"),
        line("　　　　　　　中に入ったゴマの数)：(円の中に入ったゴマの数)"),
        line("　　　　　　　　が成り立つので、４：Ｓ＝Ｎ：ｎ となります。"),
        line("　　　　　　　　よって、Ｓ＝４ｎ／Ｎ となり、ｎとＮが分かれば、Ｓが求まります。"),
        line("　　　　　　　　Ｓ＝半径×半径×π＝１×１×π なので、"),
        line("　　　　　　　　Ｓ＝π となり、求める円周率πは、先ほど求めた面積Ｓになります。"),
        line(""),
        line("　【操作方法】"),
        line("　　　　　　　　　［実験］ボタンをクリックすると、実験が開始されます。"),
        line("　　　　　　　　　実験回数の設定ウィンドウで、実験回数を整数で入力し［ＯＫ］ボタンをクリックし"),
        line("　　　　　　　　ます。"),
        line("　　　　　　　　　打つ点の個数の設定ウィンドウで、ばらまくゴマの数を整数で入力し［ＯＫ］ボタン"),
        line("　　　　　　　　をクリックします。"),
        line("　　　　　　　　　［中止］ボタンをクリックすると、実験が中止されます。"),
    };
    return page;
}

const TextPage &explanationPage()
{
    static const TextPage page = {
        line(""),
        line("　　　確率を利用して図形の面積や体積を求める", black),
        piece("　　方法を"),
        piece("モンテカルロ法", red),
        line("といいます。", black),
        line("　　　平面上に、一辺の長さ ２ｒ の正方形とそれ"),
        line("　　に内接する半径 ｒ の円を描いておきます。"),
        line("　　　この正方形内にｎ個の点をデタラメに打ちま"),
        line("　　す。このうち、円内にｍ個の点が打たれている"),
        line("　　とすると、"),
        line("　　　比例式　正方形の面積：円の面積＝ｎ：ｍ が"),
        line("　　成立すると考えられます。"),
        line("　　　よって、"),
        piece("　　　　２ｒ×２ｒ ： π×ｒ×ｒ ＝ ｎ ： ｍ", red),
        line("　･･･････　①", black),
        line("　　が成り立ちます。"),
        line("　　　①より、"),
        piece("　　　　π≒(４ｍ)÷ｎ", red),
        line("　･･････････　②", black),
        line("　　となります。"),
        line("　　　②より、ｎ と ｍ を実験で求めれば円周率π"),
        line("　　の近似値がわかるというわけです。"),
    };
    return page;
}

// clang-format on

void printPage(Canvas &canvas, const TextPage &page)
{
    for (const PrintOp &op : page) {
        if (op.colour != unchanged)
            canvas.setTextColour(op.colour);
        if (op.endsLine)
            canvas.printLine(op.text);
        else
            canvas.printPiece(op.text);
    }
}

QStringList pageLines(const TextPage &page)
{
    QStringList lines;
    QString current;
    for (const PrintOp &op : page) {
        current += op.text;
        if (op.endsLine) {
            lines.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// The font is narrowed by a smaller size, not by QFont::setStretch.
// Stretch does narrow IPAPGothic, but the main picture has the default
// face, whose Japanese glyphs come from a fallback face: there fontconfig
// answers a stretch with other faces and the result is not even monotonic
// (12 points at 90 % measured wider than at 100 %). A smaller size narrows
// every face alike. The font engine renders whole device-pixel sizes only
// (11 points, 14.67 pixels, draws as wide as 15 pixels), so the sizes tried
// go down one device pixel at a time: the first that fits is the least
// change there is.
QFont fitFontToWidth(const QFont &font, const QStringList &lines, qreal widthPixels,
                     const QPaintDevice &device)
{
    if (widestLine(font, lines, device) <= widthPixels)
        return font;
    const qreal dpi = device.logicalDpiY();
    const qreal pointsPerDevicePixel = 72.0 / (dpi * device.devicePixelRatioF());
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dpi;
    // 11.25 points may come out a rounding error above its 15 pixels.
    const int em = int(std::ceil(points / pointsPerDevicePixel - 1e-6));
    QFont fitted = font;
    for (int pixels = em - 1; pixels >= 1; --pixels) {
        fitted.setPointSizeF(pixels * pointsPerDevicePixel);
        if (widestLine(fitted, lines, device) <= widthPixels)
            break;
    }
    return fitted;
}

void printFittedPage(Canvas &canvas, const TextPage &page)
{
    const QFont own = canvas.font();
    const QImage &image = canvas.image();
    const qreal width = image.width() / image.devicePixelRatio();
    canvas.setFont(fitFontToWidth(own, pageLines(page), width, image));
    printPage(canvas, page);
    canvas.setFont(own);
}

} // namespace quorvex
