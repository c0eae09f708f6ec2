#pragma once

namespace quorvex {

// Writers of the two number texts into a caller's buffer, for the run's
// per-point labels: no allocation. Each returns the number of characters
// written; the buffer must hold `maxNumberChars` of them.
constexpr int maxNumberChars = 400;

// The decimal digits of n with one character in front for the sign: a
// space for zero and positive numbers, "-" for negative ones.
int writeSignSpaced(char16_t *out, int n);

// The pattern "###.00000000000000": the integer part with no leading zeros
// (nothing at all when it is 0), a decimal point, then exactly 14 decimals,
// rounded to the nearest unit of the 14th. The point is always ".",
// whatever the locale. 3.2 gives "3.20000000000000", 0 gives
// ".00000000000000".
int writeEstimate(char16_t *out, double value);

// The same pattern for a single-precision value taken as the decimal
// number it is written as at its shortest, so that 3.2f shows as
// 3.20000000000000 rather than 3.20000004768372. Values from 0 to 4, as
// estimates are, need no more than 14 decimals for that.
int writeShortestEstimate(char16_t *out, float value);

// A single-precision value as the decimal number it is written as at its
// shortest, in double precision: writeEstimate() of shortestDecimal(v)
// gives the text that writeShortestEstimate() gives of v.
double shortestDecimal(float value);

} // namespace quorvex
