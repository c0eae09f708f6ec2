#pragma once

#include <array>

namespace quorvex {

// The labels a run writes, by their numbers in the main window's layout
// (RunLabel::Plotted is Label1).
enum class RunLabel {
    Plotted = 1,          // points plotted in this experiment, of how many
    Inside = 2,           // of them inside the circle
    PointEstimate = 3,    // the estimate after the latest point
    StopHint = 4,         // how to stop, while a run goes on
    Average = 5,          // the average estimate of the finished experiments
    Experiments = 7,      // experiments asked for
    Points = 9,           // points asked for per experiment
    ExperimentNumber = 11 // the experiment under way
};

// Emptied when a run starts, before the first question: every label of a
// run but the stop hint, which only a stop empties.
constexpr std::array<RunLabel, 7> runResultLabels = {
    RunLabel::Plotted,     RunLabel::Inside, RunLabel::PointEstimate,    RunLabel::Average,
    RunLabel::Experiments, RunLabel::Points, RunLabel::ExperimentNumber,
};

// Emptied each time the main window is activated.
constexpr std::array<RunLabel, 3> pointResultLabels = {RunLabel::Plotted, RunLabel::Inside,
                                                       RunLabel::PointEstimate};

} // namespace quorvex
