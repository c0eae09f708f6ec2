#include "rules/answerreading.h"

#include <algorithm>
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

// Exponent digits stop counting past this, so that no run of them can
// overflow; far beyond any exponent that still gives a finite, nonzero
// double, and far beyond the length of any text.
constexpr long long exponentCap = 1'000'000'000'000'000;

long long saturatedSum(long long a, long long b)
{
    return std::max(-exponentCap, std::min(exponentCap, a + b));
}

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

    // Every significant digit, from the first nonzero one on, so that the
    // conversion rounds the whole answer, however long. The value is
    // 0.digits * 10^magnitude.
    std::string digits;
    long long magnitude = 0;
    bool sawDigit = false;
    for (; isDigit(at(i)); ++i) {
        sawDigit = true;
        if (digits.empty() && at(i) == '0')
            continue;
        digits.push_back(at(i));
        ++magnitude;
    }
    if (at(i) == '.') {
        ++i;
        for (; isDigit(at(i)); ++i) {
            sawDigit = true;
            if (digits.empty() && at(i) == '0')
                --magnitude;
            else
                digits.push_back(at(i));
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
            long long e = 0;
            for (; isDigit(at(k)); ++k)
                if (e < exponentCap)
                    e = e * 10 + (at(k) - '0');
            magnitude = saturatedSum(magnitude, expNegative ? -e : e);
        }
    }

    double value = 0.0;
    if (digits.empty()) {
        // Zeros only.
    } else if (magnitude > std::numeric_limits<double>::max_exponent10 + 1) {
        value = std::numeric_limits<double>::infinity();
    } else if (magnitude >= std::numeric_limits<double>::min_exponent10 - 20) {
        // The exponent handed on is small whatever the answer's was, so
        // the conversion's own exponent limits never come into play.
        const std::string text = "0." + digits + 'e' + std::to_string(magnitude);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range)
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // Below that, even the smallest subnormal is more than twice the value:
    // it rounds to zero.
    return negative ? -value : value;
}

std::optional<std::int16_t> acceptedCount(double value, int low, int high)
{
    if (!(value >= low && value <= high))
        return std::nullopt;
    return static_cast<std::int16_t>(std::floor(value));
}

} // namespace quorvex
