/*
 * Checks the two steps that turn a typed answer into a count. readLeadingNumber takes the decimal
 * number at the start of the text and ignores what follows, giving 0 when there is none and
 * infinity when it is too large. acceptedCount then yields a whole number within a range, or
 * nothing. The tables cover the notation, the limits of the range and the rounding to the last
 * bit, and the last test feeds in texts of a million characters.
 */
#include "rules/answerreading.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvex;

class TestAnswerReading : public QObject {
    Q_OBJECT
private slots:
    void readsTheLeadingDecimalNumber_data();
    void readsTheLeadingDecimalNumber();
    void acceptsOnlyValuesWithinTheRange_data();
    void acceptsOnlyValuesWithinTheRange();
    void roundsEveryDigitCorrectly_data();
    void roundsEveryDigitCorrectly();
    void readsHugeAnswersWithoutTrouble();
};

void TestAnswerReading::readsTheLeadingDecimalNumber_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<double>("value");

    const double inf = std::numeric_limits<double>::infinity();
    // One row a line, however long, with each split literal ("\u3000" "42") kept on it.
    // clang-format off
    QTest::newRow("plain") << "10" << 10.0;
    // Text without a number reads as 0 and is no error of its own; the ranges tested below start
    // at 1 or 10, so such an answer is refused there.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("tabs and line breaks around") << "\t\n 25 \r\n" << 25.0;
    QTest::newRow("ideographic space before") << "\u3000" "42" << 42.0;
    QTest::newRow("plus sign") << "+10" << 10.0;
    QTest::newRow("minus") << "-5" << -5.0;
    QTest::newRow("point at the end") << "10." << 10.0;
    QTest::newRow("fraction") << "10.5" << 10.5;
    QTest::newRow("fraction only") << ".5" << 0.5;
    QTest::newRow("fraction with exponent") << ".5e2" << 50.0;
    QTest::newRow("exponent") << "1e4" << 10000.0;
    QTest::newRow("exponent with sign") << "1E+4" << 10000.0;
    QTest::newRow("negative exponent") << "25e-1" << 2.5;
    // An e belongs to the number only if digits follow it, with or without a sign between;
    // otherwise reading ends before the e and the 7 stands.
    QTest::newRow("exponent without digits stops") << "7e" << 7.0;
    QTest::newRow("exponent sign without digits stops") << "7e+x" << 7.0;
    QTest::newRow("overflow") << "1e309" << inf;
    QTest::newRow("negative overflow") << "-1e309" << -inf;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("huge exponent digits") << "1e99999999999999999999" << inf;
    // The C library's strtod would accept the words inf and nan, so these rows keep such a reading
    // from slipping in.
    QTest::newRow("inf is no number") << "inf" << 0.0;
    QTest::newRow("nan is no number") << "nan" << 0.0;
    // Both hexadecimal rows give 0 for different reasons: here the leading 0 is read and x ends
    // the number, while in the next row the first character already ends it.
    QTest::newRow("hexadecimal stops at x") << "0x10" << 0.0;
    QTest::newRow("basic hexadecimal") << "&H10" << 0.0;
    QTest::newRow("d is no exponent") << "1d2" << 1.0;
    QTest::newRow("digits then letters") << "25abc" << 25.0;
    QTest::newRow("letters only") << "abc" << 0.0;
    // Blanks are skipped only ahead of the number; inside it they end it like any other character,
    // so 1 000 is 1.
    QTest::newRow("blank inside ends it") << "1 000" << 1.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    // Full-width digits, point, minus sign and exponent letter count like their ASCII forms.
    QTest::newRow("full-width digits") << "１００" << 100.0;
    QTest::newRow("full-width fraction") << "１０．５" << 10.5;
    QTest::newRow("full-width minus") << "－５" << -5.0;
    QTest::newRow("full-width exponent") << "１ｅ３" << 1000.0;
    QTest::newRow("full-width nine") << "９" << 9.0;
    QTest::newRow("full-width capital exponent") << "２Ｅ３" << 2000.0;
    // The length of 5 is passed because fromUtf16 would otherwise stop at the NUL, and the 34
    // behind it would never reach the reader.
    QTest::newRow("digits then NUL") << QString::fromUtf16(u"12\u0000" "34", 5) << 12.0;
    QTest::newRow("digits then emoji") << "12\U0001F600" << 12.0;
    QTest::newRow("digits then control") << "12\u0007" << 12.0;
    QTest::newRow("right-to-left mark after") << "12\u200F" << 12.0;
    // The mark is not a blank to be skipped, so the number never starts and the result is 0; after
    // the digits it merely ends them.
    QTest::newRow("right-to-left mark before") << "\u200F" "12" << 0.0;
    QTest::newRow("leading zeros") << "000123" << 123.0;
    QTest::newRow("small fraction") << "0.000125" << 0.000125;
    QTest::newRow("many fraction digits") << "9.999999999999999999999999999999999999999999999" << 10.0;
    // clang-format on
}

void TestAnswerReading::readsTheLeadingDecimalNumber()
{
    QFETCH(QString, answer);
    QFETCH(double, value);
    QCOMPARE(readLeadingNumber(answer), value);
}

void TestAnswerReading::acceptsOnlyValuesWithinTheRange_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("accepted"); // -1: refused

    QTest::newRow("lowest experiments") << "1" << 1 << 10000 << 1;
    QTest::newRow("highest experiments") << "10000" << 1 << 10000 << 10000;
    QTest::newRow("no experiments") << "0" << 1 << 10000 << -1;
    QTest::newRow("too many experiments") << "10001" << 1 << 10000 << -1;
    QTest::newRow("fraction is dropped") << "2.9" << 1 << 10000 << 2;
    // Dropping the fraction first would give 10000 and pass. The refusal shows that the range is
    // checked on the value as read, before the fraction goes.
    QTest::newRow("just above the top") << "10000.4" << 1 << 10000 << -1;
    QTest::newRow("half above the top") << "10000.5" << 1 << 10000 << -1;
    QTest::newRow("exponent at the top") << "1E+4" << 1 << 10000 << 10000;
    QTest::newRow("negative zero") << "-0" << 1 << 10000 << -1;
    // Infinity has to be refused by the range check, since converting it to an integer type is
    // undefined in C++.
    QTest::newRow("overflow") << "1e309" << 1 << 10000 << -1;
    QTest::newRow("negative overflow") << "-1e309" << 1 << 10000 << -1;
    QTest::newRow("letters only") << "abc" << 1 << 10000 << -1;
    QTest::newRow("lowest points") << "10" << 10 << 10000 << 10;
    QTest::newRow("points below") << "9" << 10 << 10000 << -1;
    QTest::newRow("points just below") << "9.99" << 10 << 10000 << -1;
    QTest::newRow("points with fraction") << "10.5" << 10 << 10000 << 10;
    QTest::newRow("full-width points") << "１００" << 10 << 10000 << 100;
}

void TestAnswerReading::acceptsOnlyValuesWithinTheRange()
{
    QFETCH(QString, answer);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, accepted);
    const auto count = acceptedCount(readLeadingNumber(answer), low, high);
    // Whether there is a count is settled first, so a refused answer is never dereferenced below.
    QCOMPARE(count.has_value(), accepted >= 0);
    if (count)
        QCOMPARE(int(*count), accepted);
}

// Exact comparisons: QCOMPARE on doubles would forgive the last place,
// which is what these rows are about.
void TestAnswerReading::roundsEveryDigitCorrectly_data()
{
    // The first row lies one unit in the 41st decimal above the midpoint between 10000 and the
    // next double, which is 2^-39 away, so only a reader that uses every digit rounds it up.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<double>("value");

    // clang-format off
    QTest::newRow("a tie broken past the 40th digit") << "10000.00000000000090949470177292823791503906251" << 0x1.3880000000001p+13;
    // 10^23 is exactly halfway between two doubles and alone would go to the even one, whose last
    // hexadecimal digit is 6. The tiny fraction tips it to the one ending in 7.
    QTest::newRow("a long fraction after a large whole part") << "100000000000000000000000.00000000000000006" << 0x1.52d02c7e14af7p+76;
    QTest::newRow("just past the tie below ten") << "9.999999999999999111821580299874767661094665527343750000001" << 10.0;
    QTest::newRow("just short of the tie below ten") << "9.9999999999999991118215802998747676610946655273437499999" << 0x1.3ffffffffffffp+3;
    // Exactly halfway between 10 and the double below it, so the even neighbour wins, which is 10.
    // The two rows above differ from this tie only far behind the point.
    QTest::newRow("the tie below ten goes to even") << "9.99999999999999911182158029987476766109466552734375" << 10.0;
    // The 5 stands at decimal place 1000011 and the exponent is 1000011, so they cancel to 5.
    // Judging the digits or the exponent alone would give 0 or infinity.
    QTest::newRow("a million zeros after the point") << QStringLiteral("0.") + QString(1'000'010, QLatin1Char('0')) + QStringLiteral("5e1000011") << 5.0;
    QTest::newRow("a million digits scaled down") << QStringLiteral("1") + QString(1'000'000, QLatin1Char('0')) + QStringLiteral("e-999999") << 10.0;
    QTest::newRow("a million zeros after the point, far too small") << QStringLiteral("0.") + QString(1'000'010, QLatin1Char('0')) + QStringLiteral("5e1000001") << 5e-10;
    QTest::newRow("smallest subnormal") << "4.9406564584124654e-324" << 0x1p-1074;
    // Half of the smallest subnormal is about 2.47e-324; anything below that is nearer to 0.
    QTest::newRow("below half the smallest subnormal") << "2.4e-324" << 0.0;
    QTest::newRow("largest double") << "1.7976931348623157e308" << 0x1.fffffffffffffp+1023;
    QTest::newRow("past the largest double") << "1.8e308" << std::numeric_limits<double>::infinity();
    // clang-format on
}

void TestAnswerReading::roundsEveryDigitCorrectly()
{
    QFETCH(QString, answer);
    QFETCH(double, value);
    const double read = readLeadingNumber(answer);
    // The message prints 17 significant digits, enough to tell any two doubles apart.
    QVERIFY2(read == value, qPrintable(QString::number(read, 'g', 17)));
}

void TestAnswerReading::readsHugeAnswersWithoutTrouble()
{
    const QString millionDigits(1'000'000, QLatin1Char('7'));
    // About 7.8e999999, far past the largest double, so it reads as infinity and the next line
    // sees it refused.
    QVERIFY(std::isinf(readLeadingNumber(millionDigits)));
    QVERIFY(!acceptedCount(readLeadingNumber(millionDigits), 1, 10000));

    const QString spacesThenFive = QString(1'000'000, QLatin1Char(' ')) + QLatin1Char('5');
    QCOMPARE(readLeadingNumber(spacesThenFive), 5.0);

    const QString zerosThenDigit =
        QStringLiteral("0.") + QString(1'000'000, QLatin1Char('0')) + QLatin1Char('5');
    // 5e-1000001 is far below the smallest subnormal and becomes 0.
    QCOMPARE(readLeadingNumber(zerosThenDigit), 0.0);
}

QTEST_APPLESS_MAIN(TestAnswerReading)
#include "tst_answerreading.moc"
