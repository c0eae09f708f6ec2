#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace quorvex {

// The form-level fields of a run; zero or empty until the first run.
// Counters are 16-bit, as the run's arithmetic on them is checked against
// that range.
struct RunFields {
    // 1 when the user asked to stop; the run sets it back to 0 when it acts
    // on it, and never clears it at its start.
    std::int16_t StopFlag = 0;
    // Answer code of the last quit confirmation (AnswerYes or AnswerNo).
    std::int16_t QuitAnswer = 0;
    QString ExperimentAnswer;
    QString PointAnswer;
    std::int16_t ExperimentCount = 0;
    std::int16_t PointCount = 0;
    // The latest point plotted in the current experiment, from 1; 0 before
    // its first. With InsideCount, as the labels show them: brought up to
    // date at the end of each slice of points and of each experiment.
    std::int16_t PointIndex = 0;
    std::int16_t InsideCount = 0;
    // Slot i holds the estimate of experiment i of the latest run; slot 0
    // is never written.
    std::vector<double> Estimates = std::vector<double>(10001, 0.0);
};

} // namespace quorvex
