#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace quorvex {

// The numeric value of an answer typed into an input box: the decimal
// number at the start of the text.
//
// Leading blanks are skipped (spaces, tabs, line breaks, the ideographic
// space). Then an optional sign, digits with an optional decimal point and
// fraction, and an optional exponent ("e" or "E", optional sign, digits)
// are read; reading stops at the first character that cannot continue the
// number. Full-width digits, point, signs and "ｅ", as a Japanese input
// method types them, count as their ASCII forms. Text that does not begin
// with a number gives 0; so do "inf", "nan" and hexadecimal such as "0x10"
// (0, then "x" ends it) or "&H10". The value is the double nearest to the
// number read, every digit counted, however many there are; one too large
// for a double gives an infinity of its sign, one too small gives 0. Never
// reads past the text and costs time linear in the part it reads.
double readLeadingNumber(QStringView answer);

// The accepted count for a value read from an answer: the largest whole
// number not above it, when it lies between low and high (both included);
// nothing otherwise, also for NaN and infinities. low and high must lie in
// the 16-bit range.
std::optional<std::int16_t> acceptedCount(double value, int low, int high);

} // namespace quorvex
