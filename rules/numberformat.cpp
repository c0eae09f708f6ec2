#include "rules/numberformat.h"

#include <algorithm>
#include <charconv>

namespace quorvex {

namespace {

constexpr int decimals = 14;

// Copies ASCII into UTF-16, dropping the zero before the point that the
// pattern does not have: "0.5" becomes ".5", "-0.5" becomes "-.5".
int widenEstimate(char16_t *out, const char *begin, const char *end)
{
    int n = 0;
    if (begin != end && *begin == '-')
        out[n++] = u'-', ++begin;
    if (end - begin >= 2 && begin[0] == '0' && begin[1] == '.')
        ++begin;
    for (; begin != end; ++begin)
        out[n++] = char16_t(*begin);
    return n;
}

} // namespace

int writeSignSpaced(char16_t *out, int n)
{
    char digits[16];
    const unsigned magnitude = n < 0 ? 0u - unsigned(n) : unsigned(n);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    int k = 0;
    out[k++] = n < 0 ? u'-' : u' ';
    for (const char *p = digits; p != end; ++p)
        out[k++] = char16_t(*p);
    return k;
}

int writeEstimate(char16_t *out, double value)
{
    // Fixed notation of the largest double has 309 integer digits.
    char buffer[maxNumberChars];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, decimals)
            .ptr;
    return widenEstimate(out, buffer, end);
}

int writeShortestEstimate(char16_t *out, float value)
{
    char buffer[64];
    char *end = std::to_chars(buffer, buffer + 48, value, std::chars_format::fixed).ptr;
    // Shortest fixed form, then zeros up to the 14th decimal.
    const char *point =
        std::find(static_cast<const char *>(buffer), static_cast<const char *>(end), '.');
    int have = 0;
    if (point == end)
        *end++ = '.';
    else
        have = int(end - point - 1);
    for (; have < decimals; ++have)
        *end++ = '0';
    return widenEstimate(out, buffer, end);
}

double shortestDecimal(float value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double wide = 0.0;
    std::from_chars(buffer, written.ptr, wide);
    return wide;
}

} // namespace quorvex
