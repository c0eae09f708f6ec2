#pragma once

#include <QString>

#include <vector>

namespace quorvex::testing {

// What the run makes of an answer to one of its two questions.
enum Outcome : int {
    Refused = -1,      // asked again
    QuitQuestion = -2, // the empty answer: "may the program end?"
};

// One answer a user might type, with its outcome for the number of
// experiments (1 to 10000) and for the number of points (10 to 10000):
// the accepted count, Refused or QuitQuestion.
struct AnswerCase {
    const char *name;
    QString answer;
    int experiments;
    int points;
};

inline const std::vector<AnswerCase> &answerTable()
{
    static const std::vector<AnswerCase> table = {
        // One case a line, however long, with each split literal ("\u200F" "12") kept on it.
        // clang-format off
        {"empty", QString(), QuitQuestion, QuitQuestion},
        {"blanks only", QStringLiteral("   "), Refused, Refused},
        {"tabs and line breaks around", QStringLiteral("\t\n 25 \r\n"), 25, 25},
        {"plus sign", QStringLiteral("+10"), 10, 10},
        {"negative zero", QStringLiteral("-0"), Refused, Refused},
        {"point at the end", QStringLiteral("10."), 10, 10},
        {"fraction with exponent", QStringLiteral(".5e2"), 50, 50},
        {"exponent", QStringLiteral("1e4"), 10000, 10000},
        {"exponent with sign", QStringLiteral("1E+4"), 10000, 10000},
        {"just below ten", QStringLiteral("9.99"), 9, Refused},
        {"just above the top", QStringLiteral("10000.4"), Refused, Refused},
        {"half above the top", QStringLiteral("10000.5"), Refused, Refused},
        {"overflow", QStringLiteral("1e309"), Refused, Refused},
        {"underflow", QStringLiteral("1e-400"), Refused, Refused},
        {"negative overflow", QStringLiteral("-1e309"), Refused, Refused},
        {"inf", QStringLiteral("inf"), Refused, Refused},
        {"nan", QStringLiteral("nan"), Refused, Refused},
        {"hexadecimal", QStringLiteral("0x10"), Refused, Refused},
        {"basic hexadecimal", QStringLiteral("&H10"), Refused, Refused},
        {"d exponent", QStringLiteral("1d2"), 1, Refused},
        {"full-width digits", QStringLiteral("１０"), 10, 10},
        {"full-width fraction", QStringLiteral("１０．５"), 10, 10},
        {"full-width nines", QStringLiteral("９９"), 99, 99},
        {"full-width capital exponent", QStringLiteral("２Ｅ３"), 2000, 2000},
        {"full-width minus", QStringLiteral("－５"), Refused, Refused},
        {"digits then letters", QStringLiteral("25abc"), 25, 25},
        {"digits then emoji", QStringLiteral("12\U0001F600"), 12, 12},
        {"digits then NUL", QString::fromUtf16(u"12\u0000" "5", 4), 12, 12},
        {"digits then control characters", QStringLiteral("12\u0007\u001b[0m"), 12, 12},
        {"digits then right-to-left mark", QStringLiteral("12\u200F"), 12, 12},
        {"right-to-left mark first", QStringLiteral("\u200F" "12"), Refused, Refused},
        {"letters only", QStringLiteral("abc"), Refused, Refused},
        {"too many", QStringLiteral("10001"), Refused, Refused},
        {"five", QStringLiteral("5"), 5, Refused},
        {"a million digits", QString(1'000'000, QLatin1Char('7')), Refused, Refused},
        {"a million spaces then 5", QString(1'000'000, QLatin1Char(' ')) + QLatin1Char('5'), 5, Refused},
        {"a tie broken past the 40th digit", QStringLiteral("10000.00000000000090949470177292823791503906251"), Refused, Refused},
        {"just past the tie below ten", QStringLiteral("9.999999999999999111821580299874767661094665527343750000001"), 10, 10},
        {"a million zeros after the point", QStringLiteral("0.") + QString(1'000'010, QLatin1Char('0')) + QStringLiteral("5e1000011"), 5, Refused},
        // clang-format on
    };
    return table;
}

} // namespace quorvex::testing
