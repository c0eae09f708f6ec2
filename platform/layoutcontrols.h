#pragma once

#include <QFont>
#include <QRect>

#include <utility>
#include <vector>

class QFrame;
class QWidget;

namespace quorvex {

// Helpers for building a window from its layout table, in twips.

// A rectangle given in twips (left, top, width, height), in logical pixels.
QRect twipsToPixels(const QRect &twips);

// The layouts' Japanese Gothic face ("ＭＳ Ｐゴシック", substituted on Linux)
// at a size in points, normal weight.
QFont japaneseGothic(qreal points);

// A one-pixel line shape from (left, top) across `width` twips. It lies
// under every other control, as line shapes do.
QFrame *addLineShape(QWidget *parent, int left, int top, int width);

// Chains the keyboard focus through the widgets in the order of their tab
// positions (the first of each pair).
void chainTabOrder(std::vector<std::pair<int, QWidget *>> order);

} // namespace quorvex
