#pragma once

#include <QFont>
#include <QRect>

#include <utility>
#include <vector>

class QFrame;
class QWidget;

namespace quorvex {

// Helpers for building a window from its layout table, in twips.

// A rectangle given in twips (left, top, width, height), in logical pixels,
// with the layout drawn at `scale` of its own size.
QRect twipsToPixels(const QRect &twips, double scale = 1);

// The layouts name the Windows face "ＭＳ Ｐゴシック", which Linux systems
// neither have nor alias. Map it to proportional Japanese Gothic faces
// that Debian ships, IPAPGothic first.
void installJapaneseFontSubstitutes();

// The layouts' Japanese Gothic face ("ＭＳ Ｐゴシック", substituted on Linux)
// at a size in points, normal weight.
QFont japaneseGothic(qreal points);

// `font` for a layout drawn at `scale` of its own size, on a device of
// `dpi` logical dots per inch: the same face at a whole pixel size, rounded
// down, so that a text shrinks at least as much as the control it is in.
// At 1, `font` itself.
QFont scaledFont(const QFont &font, double scale, qreal dpi);

// A one-pixel line shape from (left, top) across `width` twips, at the
// layout's `scale`. It lies under every other control, as line shapes do.
QFrame *addLineShape(QWidget *parent, int left, int top, int width, double scale = 1);

// Chains the keyboard focus through the widgets in the order of their tab
// positions (the first of each pair).
void chainTabOrder(std::vector<std::pair<int, QWidget *>> order);

} // namespace quorvex
