#pragma once

#include "experiment/runlabel.h"
#include "services/captionrule.h"

#include <QString>

namespace quorvex {

// The texts of the run's number labels, each made by the per-point (or,
// for the average, per-experiment) rule from the numbers a label keeps.
namespace LabelRule {
// first: the point's number in its experiment; second: the points asked
// for per experiment.
int plotted(char16_t *out, const CaptionNumbers &numbers);
// first: the points inside the circle so far.
int inside(char16_t *out, const CaptionNumbers &numbers);
// first: the points inside; second: the point's number. The estimate is
// formed from the two as the run's arithmetic forms it.
int pointEstimate(char16_t *out, const CaptionNumbers &numbers);
// value: the average estimate of the finished experiments.
int average(char16_t *out, const CaptionNumbers &numbers);
} // namespace LabelRule

// The rule of a label a run sets by its numbers; null for every other
// label, whose texts are set whole.
inline CaptionRule labelRule(RunLabel label)
{
    switch (label) {
    case RunLabel::Plotted:
        return LabelRule::plotted;
    case RunLabel::Inside:
        return LabelRule::inside;
    case RunLabel::PointEstimate:
        return LabelRule::pointEstimate;
    case RunLabel::Average:
        return LabelRule::average;
    default:
        return nullptr;
    }
}

// What a screen reader is told when a run has ended (`stopped` for the
// stop path) after `finished` experiments whose estimates average
// `average`.
QString runResultText(bool stopped, int finished, double average);

// What labelRule(label) makes of `numbers`, as a QString; empty for a
// label without a rule.
QString labelText(RunLabel label, const CaptionNumbers &numbers);

} // namespace quorvex
