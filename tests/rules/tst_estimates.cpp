/*
 * Checks the estimate 4 * inside / points in double and in single precision, with counts passed as
 * 16-bit integers.
 */
#include "rules/estimates.h"

#include <QTest>

using namespace quorvex;

class TestEstimates : public QObject {
    Q_OBJECT
private slots:
    void estimatesHoldBeyondSixteenBitProducts_data();
    void estimatesHoldBeyondSixteenBitProducts();
};

void TestEstimates::estimatesHoldBeyondSixteenBitProducts_data()
{
    QTest::addColumn<int>("inside");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("estimate");
    QTest::newRow("none inside") << 0 << 10 << 0.0;
    QTest::newRow("8 of 10") << 8 << 10 << 3.2;
    // 4 * 8191 is 32764 and still fits 16 bits, whose top is 32767; in the next row 4 * 8192 is
    // 32768, which would wrap to a negative number if the product were kept in 16 bits.
    QTest::newRow("last product within 16 bits") << 8191 << 10000 << 3.2764;
    QTest::newRow("first product beyond 16 bits") << 8192 << 10000 << 3.2768;
    QTest::newRow("every point inside") << 10000 << 10000 << 4.0;
}

void TestEstimates::estimatesHoldBeyondSixteenBitProducts()
{
    QFETCH(int, inside);
    QFETCH(int, points);
    QFETCH(double, estimate);
    QCOMPARE(experimentEstimate(std::int16_t(inside), std::int16_t(points)), estimate);
    QCOMPARE(pointEstimate(std::int16_t(inside), std::int16_t(points)), float(estimate));
}

QTEST_APPLESS_MAIN(TestEstimates)
#include "tst_estimates.moc"
