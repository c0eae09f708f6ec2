/*
 * Converts layout rectangles from twips and makes the line shapes, font and focus chain that a
 * window built from a table needs.
 */
#include "layoutcontrols.h"

#include "unitmapping.h"

#include <QFrame>
#include <QWidget>

#include <algorithm>

namespace quorvex {

QRect twipsToPixels(const QRect &twips)
{
    return QRect(twipsToPixels(twips.left()), twipsToPixels(twips.top()),
                 twipsToPixels(twips.width()), twipsToPixels(twips.height()));
}

QFont japaneseGothic(qreal points)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

QFrame *addLineShape(QWidget *parent, int left, int top, int width)
{
    auto *line = new QFrame(parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setLineWidth(1);
    line->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), 1);
    line->lower();
    return line;
}

void chainTabOrder(std::vector<std::pair<int, QWidget *>> order)
{
    // Stable, so that widgets with the same tab position keep the order they were given in.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Each call places the second widget right after the first, so the pairs are linked from front
    // to back; fewer than two widgets change nothing.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

} // namespace quorvex
