// The texts of the run's number labels as their numbers make them: each
// must be, character for character, what the per-point rule gives.
#include "experiment/labeltexts.h"
#include "rules/runtexts.h"

#include <QTest>

using namespace quorvex;

// addColumn and QFETCH pass table cells by meta type, so RunLabel is declared as one. The macro
// has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(quorvex::RunLabel)

class TestLabelTexts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row.
    void numbersMakeThePerPointText_data();
    void numbersMakeThePerPointText();
    void labelsSetWholeHaveNoRule_data();
    void labelsSetWholeHaveNoRule();
};

void TestLabelTexts::numbersMakeThePerPointText_data()
{
    // Rows stream their cells in this order, and QFETCH finds them by these names and exact types,
    // so change both places together.
    QTest::addColumn<RunLabel>("label");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // The fixed wording comes from RunText, so these rows pin down only the numbers and where they
    // stand.
    const auto plotted = [](const QString &a, const QString &b) {
        return RunText::plottedPrefix.toString() + a + RunText::plottedSeparator.toString() + b;
    };
    QTest::newRow("plotted, first point") << RunLabel::Plotted << 1 << 10 << 0.0
                                          << plotted(QStringLiteral(" 1"), QStringLiteral(" 10"));
    QTest::newRow("plotted, 10000 / 10000")
        << RunLabel::Plotted << 10000 << 10000 << 0.0
        << plotted(QStringLiteral(" 10000"), QStringLiteral(" 10000"));
    QTest::newRow("plotted, zero is sign-spaced too")
        << RunLabel::Plotted << 0 << 0 << 0.0
        << plotted(QStringLiteral(" 0"), QStringLiteral(" 0"));
    QTest::newRow("plotted, the two numbers keep their places")
        << RunLabel::Plotted << 3 << 100 << 0.0
        << plotted(QStringLiteral(" 3"), QStringLiteral(" 100"));

    const auto inside = [](const QString &n) { return RunText::insidePrefix.toString() + n; };
    QTest::newRow("inside, none") << RunLabel::Inside << 0 << 0 << 0.0
                                  << inside(QStringLiteral(" 0"));
    QTest::newRow("inside, 10000")
        << RunLabel::Inside << 10000 << 0 << 0.0 << inside(QStringLiteral(" 10000"));
    QTest::newRow("inside, the second number plays no part")
        << RunLabel::Inside << 7 << 99 << 0.0 << inside(QStringLiteral(" 7"));

    // An estimate is 4 x first / second, written with 14 decimals and, unlike the counts above, no
    // leading space.
    const auto estimate = [](const QString &n) {
        return RunText::pointEstimatePrefix.toString() + n;
    };
    // 4 x 8 / 10 in single precision is about 3.2000000477. The text takes the shortest digits
    // that identify that float, 3.2, and pads with zeros; widening to double first would show the
    // stray digits.
    QTest::newRow("estimate, shortest form of 3.2f")
        << RunLabel::PointEstimate << 8 << 10 << 0.0
        << estimate(QStringLiteral("3.20000000000000"));
    QTest::newRow("estimate, none inside: no zero before the point")
        << RunLabel::PointEstimate << 0 << 10 << 0.0 << estimate(QStringLiteral(".00000000000000"));
    QTest::newRow("estimate, 10000 of 10000") << RunLabel::PointEstimate << 10000 << 10000 << 0.0
                                              << estimate(QStringLiteral("4.00000000000000"));
    // 4 x 9000 is 36000, past the signed 16-bit limit of 32767.
    QTest::newRow("estimate, 4 x inside would overflow 16 bits")
        << RunLabel::PointEstimate << 9000 << 10000 << 0.0
        << estimate(QStringLiteral("3.60000000000000"));
    // The float nearest 4/3 is about 1.33333337, whose shortest form is 1.3333334; zeros fill the
    // other seven decimals.
    QTest::newRow("estimate, single precision 4/3")
        << RunLabel::PointEstimate << 1 << 3 << 0.0 << estimate(QStringLiteral("1.33333340000000"));
    QTest::newRow("estimate, single precision 4/7")
        << RunLabel::PointEstimate << 1 << 7 << 0.0 << estimate(QStringLiteral(".57142860000000"));
    // Swapped numbers would give about 5.09 instead of 3.1416.
    QTest::newRow("estimate, inside first and the point second")
        << RunLabel::PointEstimate << 7854 << 10000 << 0.0
        << estimate(QStringLiteral("3.14160000000000"));

    const auto average = [](const QString &n) { return RunText::averagePrefix.toString() + n; };
    QTest::newRow("average, 3.2 in double precision")
        << RunLabel::Average << 0 << 0 << 3.2 << average(QStringLiteral("3.20000000000000"));
    QTest::newRow("average, zero")
        << RunLabel::Average << 0 << 0 << 0.0 << average(QStringLiteral(".00000000000000"));
    // The 15th decimal of 2/3 is a 6, so the 14th goes up to 7.
    QTest::newRow("average, rounded at the 14th decimal")
        << RunLabel::Average << 0 << 0 << 2.0 / 3.0 << average(QStringLiteral(".66666666666667"));
    QTest::newRow("average, the integer numbers play no part")
        << RunLabel::Average << 5 << 6 << 3.14159265358979
        << average(QStringLiteral("3.14159265358979"));
}

void TestLabelTexts::numbersMakeThePerPointText()
{
    QFETCH(RunLabel, label);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const CaptionNumbers numbers{first, second, value};
    QCOMPARE(labelText(label, numbers), expected);

    // The rule a label is handed writes the same text into its buffer.
    const CaptionRule rule = labelRule(label);
    // A failed QVERIFY returns at once, so an empty rule is never called below.
    QVERIFY(rule);
    // The rule is not told the buffer's size, so maxCaptionChars has to cover the longest text a
    // rule writes.
    char16_t buffer[maxCaptionChars];
    const int size = rule(buffer, numbers);
    // The returned size alone marks the end of the text; no terminator is relied on.
    QCOMPARE(QString(reinterpret_cast<const QChar *>(buffer), size), expected);
}

void TestLabelTexts::labelsSetWholeHaveNoRule_data()
{
    QTest::addColumn<RunLabel>("label");
    QTest::newRow("stop hint") << RunLabel::StopHint;
    QTest::newRow("experiments") << RunLabel::Experiments;
    QTest::newRow("points") << RunLabel::Points;
    QTest::newRow("experiment number") << RunLabel::ExperimentNumber;
}

void TestLabelTexts::labelsSetWholeHaveNoRule()
{
    QFETCH(RunLabel, label);
    QVERIFY(!labelRule(label));
    // The numbers are nonzero so that a text made from them would show. A null and an empty
    // QString compare equal, so either passes.
    QCOMPARE(labelText(label, {1, 2, 3.0}), QString());
}

// No application object is created; these cases only build and compare strings.
QTEST_APPLESS_MAIN(TestLabelTexts)
#include "tst_labeltexts.moc"
