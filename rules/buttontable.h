#pragma once

#include <array>

namespace quorvex {

// The one table of the main window's button states: every place where a
// handler enables or disables buttons is a row, read by one function.
enum class ButtonRow {
    FormActivate,
    RunStarts,
    PointsRefused, // each time the number of points is refused
    RunEnds,       // after the last experiment, and after a stop
    Stop,
    Explanation,
};

enum class ButtonChange : unsigned char { Unchanged, On, Off };

// Command1 (Exit), Command2 (Experiment), Command3 (HELP), Command4 (Stop),
// Command5 (Explanation), applied in that order.
using ButtonStates = std::array<ButtonChange, 5>;

const ButtonStates &buttonStates(ButtonRow row);

} // namespace quorvex
