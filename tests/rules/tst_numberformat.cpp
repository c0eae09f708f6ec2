/*
 * Checks the texts in which counts and estimates are shown. signSpaced writes whole numbers with a
 * blank in the place of a plus sign, and estimateText writes a double with fourteen decimals.
 * shortestDecimal turns a float into a double without the digits that widening would add, and
 * shortestEstimateText must give the same text as those last two functions in a row.
 */
#include "rules/numberformat.h"
#include "tests/support/numbertexts.h"

#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void signSpacedPutsASpaceBeforeNonNegatives_data();
    void signSpacedPutsASpaceBeforeNonNegatives();
    void estimateTextHasFourteenDecimals_data();
    void estimateTextHasFourteenDecimals();
    void estimateTextIgnoresTheLocale();
    void shortestDecimalDropsSinglePrecisionNoise_data();
    void shortestDecimalDropsSinglePrecisionNoise();
    void shortestEstimateMatchesTheShortestDecimalForEveryEstimate();
};

void TestNumberFormat::signSpacedPutsASpaceBeforeNonNegatives_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << " 0";
    QTest::newRow("seven") << 7 << " 7";
    QTest::newRow("largest count") << 10000 << " 10000";
    QTest::newRow("16-bit top") << 32767 << " 32767";
    QTest::newRow("negative") << -12 << "-12";
    // This value has no positive counterpart in an int, so code that negates it to write the
    // digits would overflow.
    QTest::newRow("most negative int") << std::numeric_limits<int>::min() << "-2147483648";
}

void TestNumberFormat::signSpacedPutsASpaceBeforeNonNegatives()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(signSpaced(n), text);
}

void TestNumberFormat::estimateTextHasFourteenDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A whole part of 0 is left out, also behind a minus sign: -0.5 becomes -.50000000000000.
    QTest::newRow("zero has nothing before the point") << 0.0 << ".00000000000000";
    QTest::newRow("four") << 4.0 << "4.00000000000000";
    QTest::newRow("three point two") << 3.2 << "3.20000000000000";
    QTest::newRow("average of 3.2 and 3.0") << (3.2 + 3.0) / 2 << "3.10000000000000";
    QTest::newRow("pi") << 3.14159265358979323846 << "3.14159265358979";
    QTest::newRow("rounds the fifteenth decimal") << 0.123456789012345678 << ".12345678901235";
    QTest::newRow("below one") << 0.4 << ".40000000000000";
    // Plain widening keeps the error of the float, and fourteen decimals are enough to show it.
    QTest::newRow("exact single-precision value") << double(3.2f) << "3.20000004768372";
    QTest::newRow("two integer digits") << 12.5 << "12.50000000000000";
    QTest::newRow("negative below one") << -0.5 << "-.50000000000000";
}

void TestNumberFormat::estimateTextHasFourteenDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(estimateText(value), text);
}

void TestNumberFormat::estimateTextIgnoresTheLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    // setlocale returns null if the German locale is not installed; nothing was changed then, and
    // the test goes on with Qt's default locale alone.
    const char *cLocale = setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString text = estimateText(3.5);
    QLocale::setDefault(previous);
    if (cLocale)
        setlocale(LC_NUMERIC, "C");
    // Compared only after both locales are put back, because a failing QCOMPARE returns at once
    // and would leave German settings to the tests that follow.
    QCOMPARE(text, QStringLiteral("3.50000000000000"));
}

void TestNumberFormat::shortestDecimalDropsSinglePrecisionNoise_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("3.2") << 3.2f << "3.20000000000000";
    QTest::newRow("8 of 10 inside") << float(4 * 8) / float(10) << "3.20000000000000";
    // The float nearest to 4/3 is about 1.33333337; 1.3333334 is the shortest decimal that reads
    // back as the same float, and zeros fill the rest.
    QTest::newRow("one third of four") << 4.0f / 3.0f << "1.33333340000000";
    QTest::newRow("pi in single") << 3.14159265f << "3.14159270000000";
}

void TestNumberFormat::shortestDecimalDropsSinglePrecisionNoise()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(estimateText(shortestDecimal(value)), text);
}

void TestNumberFormat::shortestEstimateMatchesTheShortestDecimalForEveryEstimate()
{
    // Every estimate 4 i / n that a run can show for up to 2000 points, and
    // a sample beyond, written both ways.
    auto check = [](int inside, int plotted) {
        // The division is done in float, so e carries the same kind of rounding error as a
        // single-precision estimate: 8 of 10 gives 3.2f and not 3.2.
        const float e = float(4 * inside) / float(plotted);
        const QString direct = shortestEstimateText(e);
        const QString reference = estimateText(shortestDecimal(e));
        if (direct != reference)
            QFAIL(qPrintable(
                QStringLiteral("%1/%2: %3 vs %4").arg(inside).arg(plotted).arg(direct, reference)));
    };
    // Takes in the ends as well: 0 inside gives 0, and all inside gives 4. That makes about two
    // million pairs.
    for (int plotted = 1; plotted <= 2000; ++plotted)
        for (int inside = 0; inside <= plotted; ++inside)
            check(inside, plotted);
    for (int plotted = 9000; plotted <= 10000; plotted += 7)
        for (int inside = 0; inside <= plotted; inside += 3)
            check(inside, plotted);
}

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
