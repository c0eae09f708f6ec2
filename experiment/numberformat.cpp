#include "numberformat.h"

#include <charconv>
#include <cstring>

namespace quorvex {

QString signSpaced(int n)
{
    char buffer[16];
    buffer[0] = n < 0 ? '-' : ' ';
    const unsigned magnitude = n < 0 ? 0u - unsigned(n) : unsigned(n);
    const auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, magnitude);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString estimateText(double value)
{
    // Fixed notation of the largest double has 309 integer digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 14);
    const char *begin = buffer;
    const char *end = result.ptr;
    // "0.5" becomes ".5", "-0.5" becomes "-.5": the pattern has no digit
    // that forces a zero before the point.
    QString text;
    if (begin[0] == '-') {
        text.append(QLatin1Char('-'));
        ++begin;
    }
    if (begin[0] == '0' && begin[1] == '.')
        ++begin;
    text.append(QLatin1String(begin, end - begin));
    return text;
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
