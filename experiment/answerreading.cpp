#include "answerreading.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace quorvex {

namespace {

// The ASCII character that a character of an answer stands for in a
// number, or 0 when it cannot be part of one.
char numberChar(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= u'０' && c <= u'９')
        return char('0' + (c - u'０'));
    switch (c) {
    case u'．':
        return '.';
    case u'＋':
        return '+';
    case u'－':
    case u'−': // minus sign, as some input methods give it
        return '-';
    case u'ｅ':
    case u'Ｅ':
        return 'e';
    default:
        return 0;
    }
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == u'\u3000' || c == u'\u00A0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// More significant digits than a double can tell apart change nothing.
constexpr int keptDigits = 40;
// Exponents beyond this overflow or underflow any double anyway; capping
// keeps the arithmetic below in range however long the digit run is.
constexpr long exponentCap = 1'000'000;

} // namespace

double readLeadingNumber(QStringView answer)
{
    const qsizetype n = answer.size();
    qsizetype i = 0;
    while (i < n && isBlank(answer[i].unicode()))
        ++i;
    auto at = [&](qsizetype k) { return k < n ? numberChar(answer[k].unicode()) : char(0); };

    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }

    std::string digits; // significant digits, no leading zeros
    long exponent = 0;  // value = digits * 10^exponent
    bool sawDigit = false;
    for (; isDigit(at(i)); ++i) {
        sawDigit = true;
        if (digits.empty() && at(i) == '0')
            continue;
        if (int(digits.size()) < keptDigits)
            digits.push_back(at(i));
        else if (exponent < exponentCap)
            ++exponent; // a dropped integer digit still scales the value
    }
    if (at(i) == '.') {
        ++i;
        for (; isDigit(at(i)); ++i) {
            sawDigit = true;
            if (digits.empty() && at(i) == '0') {
                if (exponent > -exponentCap)
                    --exponent;
                continue;
            }
            if (int(digits.size()) < keptDigits) {
                digits.push_back(at(i));
                --exponent;
            }
        }
    }
    if (!sawDigit)
        return 0.0;

    if (at(i) == 'e' || at(i) == 'E') {
        qsizetype k = i + 1;
        bool expNegative = false;
        if (at(k) == '+' || at(k) == '-') {
            expNegative = at(k) == '-';
            ++k;
        }
        if (isDigit(at(k))) {
            long e = 0;
            for (; isDigit(at(k)); ++k)
                if (e < exponentCap)
                    e = e * 10 + (at(k) - '0');
            exponent += expNegative ? -e : e;
        }
    }

    double value = 0.0;
    if (!digits.empty()) {
        exponent = std::max(-2 * exponentCap, std::min(2 * exponentCap, exponent));
        const std::string text = digits + 'e' + std::to_string(exponent);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range) {
            // digits has no leading zero, so its magnitude tells overflow
            // from underflow.
            const long magnitude = long(digits.size()) - 1 + exponent;
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negative ? -value : value;
}

std::optional<std::int16_t> acceptedCount(double value, int low, int high)
{
    if (!(value >= low && value <= high))
        return std::nullopt;
    return static_cast<std::int16_t>(std::floor(value));
}

} // namespace quorvex
