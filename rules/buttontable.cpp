#include "rules/buttontable.h"

namespace quorvex {

const ButtonStates &buttonStates(ButtonRow row)
{
    constexpr auto U = ButtonChange::Unchanged, on = ButtonChange::On, off = ButtonChange::Off;
    // Rows in the order of ButtonRow.
    static constexpr ButtonStates table[] = {
        // Exit Experiment HELP Stop Explanation
        {U, on, U, off, on},    // FormActivate
        {off, off, off, on, U}, // RunStarts
        {on, on, U, U, U},      // PointsRefused
        {on, on, on, off, U},   // RunEnds
        {U, U, on, off, U},     // Stop
        {U, on, U, U, off},     // Explanation
    };
    return table[static_cast<int>(row)];
}

} // namespace quorvex
