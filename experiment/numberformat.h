#pragma once

#include <QString>

namespace quorvex {

// The decimal digits of n with one character in front for the sign: a
// space for zero and positive numbers, "-" for negative ones.
QString signSpaced(int n);

// The pattern "###.00000000000000": the integer part with no leading zeros
// (nothing at all when it is 0), a decimal point, then exactly 14 decimals,
// rounded to the nearest unit of the 14th. The point is always ".",
// whatever the locale. 3.2 gives "3.20000000000000", 0 gives
// ".00000000000000".
QString estimateText(double value);

// A single-precision value as the decimal number it is written as at its
// shortest, so that 3.2f shows as 3.2 rather than 3.2000000476837158.
double shortestDecimal(float value);

} // namespace quorvex
