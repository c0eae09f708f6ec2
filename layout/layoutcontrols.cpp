/*
 * Converts layout measures into Qt geometry and fonts, and sets up line shapes and focus order.
 * Geometry and fonts take the same scale, so text and controls shrink together. The functions keep
 * no state here; the font substitutions go into Qt's own global table.
 */
#include "layout/layoutcontrols.h"

#include "drawing/unitmapping.h"

#include <QFrame>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvex {

QRect twipsToPixels(const QRect &twips, double scale)
{
    return QRect(twipsToPixels(twips.left(), scale), twipsToPixels(twips.top(), scale),
                 twipsToPixels(twips.width(), scale), twipsToPixels(twips.height(), scale));
}

void installJapaneseFontSubstitutes()
{
    const QStringList faces = {
        QStringLiteral("IPAPGothic"),         QStringLiteral("IPAexGothic"),
        QStringLiteral("VL PGothic"),         QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("Source Han Sans JP"), QStringLiteral("TakaoPGothic"),
        QStringLiteral("IPAGothic"),
    };
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), faces);
}

QFont japaneseGothic(qreal points)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

QFont scaledFont(const QFont &font, double scale, qreal dpi)
{
    if (scale == 1)
        return font;
    // pixelSize() is -1 for a font set in points; 12 points at 96 dpi make 16 pixels.
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72;
    QFont scaled = font;
    // The tiny addend keeps a product just under a whole number from losing a pixel; 16 at scale
    // 0.7 gives 11. Qt refuses pixel sizes below 1.
    scaled.setPixelSize(std::max(1, int(std::floor(pixels * scale + 1e-9))));
    return scaled;
}

QFrame *addLineShape(QWidget *parent, int left, int top, int width, double scale)
{
    auto *line = new QFrame(parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setLineWidth(1);
    line->setGeometry(twipsToPixels(left, scale), twipsToPixels(top, scale),
                      twipsToPixels(width, scale), 1);
    line->lower();
    return line;
}

void chainTabOrder(std::vector<std::pair<int, QWidget *>> order)
{
    // Stable, so widgets with equal positions keep the order they were passed in.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

} // namespace quorvex
