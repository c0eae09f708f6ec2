#include "widgets/framepacer.h"
#include "widgets/pacedlabel.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace quorvex;

namespace {

// Counts the texts made, so that a test sees when a label makes one.
int textsMade = 0;

// "point <first> of <second>, <value>"; the value with one decimal.
int countedRule(char16_t *out, const CaptionNumbers &numbers)
{
    ++textsMade;
    const QString text = QStringLiteral("point %1 of %2, %3")
                             .arg(numbers.first)
                             .arg(numbers.second)
                             .arg(numbers.value, 0, 'f', 1);
    std::copy_n(text.utf16(), text.size(), out);
    return int(text.size());
}

QString ruleText(int first, int second, double value)
{
    char16_t buffer[maxCaptionChars];
    const int size = countedRule(buffer, {first, second, value});
    return QString(reinterpret_cast<const QChar *>(buffer), size);
}

} // namespace

class TestPacedLabel : public QObject {
    Q_OBJECT
private slots:
    void screenShowsTheLatestTextFromTheNextFrameOn();
    void numbersSetBetweenFramesMakeOneText();
    void frameShowsTheLatestNumbersText();
    void paintShowsTheLatestNumbersText();
    void textsAndNumbersReplaceEachOther_data();
    void textsAndNumbersReplaceEachOther();
    void accessibleNameIsTheCurrentText();
    void labelsTellOfNewTextsAtMostTwentyTimesASecondInAll();
};

void TestPacedLabel::screenShowsTheLatestTextFromTheNextFrameOn()
{
    FramePacer pacer;
    PacedLabel label(pacer, nullptr);
    label.setCaption(QStringLiteral("打った点の総数＝ 1 /  10"));
    QCOMPARE(label.text(), QString()); // not yet on the screen
    pacer.flushNow();
    QCOMPARE(label.text(), QStringLiteral("打った点の総数＝ 1 /  10"));

    // Later texts go into the label's own buffer: what the screen shows
    // stays as it was until the next frame, also for shorter texts.
    label.setCaption(QStringLiteral("打った点の総数＝ 10 /  10"));
    label.setCaption(QStringLiteral("x"));
    QCOMPARE(label.text(), QStringLiteral("打った点の総数＝ 1 /  10"));
    QCOMPARE(label.caption(), QStringLiteral("x"));
    QTRY_COMPARE(label.text(), QStringLiteral("x")); // the frame timer presents it
}

void TestPacedLabel::numbersSetBetweenFramesMakeOneText()
{
    FramePacer pacer;
    PacedLabel label(pacer, nullptr);
    label.setRule(countedRule);
    const QString last = ruleText(1000, 1000, 3.5);
    textsMade = 0;
    for (int i = 1; i <= 1000; ++i)
        label.setNumbers({i, 1000, 3.5});
    QCOMPARE(textsMade, 0);

    QCOMPARE(label.caption(), last); // a read makes the text
    QCOMPARE(textsMade, 1);
    QCOMPARE(label.caption(), last);   // a second read makes none
    QCOMPARE(label.text(), QString()); // not yet on the screen
    pacer.flushNow();
    QCOMPARE(label.text(), last);
    QCOMPARE(textsMade, 1); // the frame takes the text already made

    for (int i = 1; i <= 1000; ++i)
        label.setNumbers({i, 2000, 0.5});
    QCOMPARE(textsMade, 1);
    pacer.flushNow(); // a frame without a read before it makes the text
    QCOMPARE(textsMade, 2);
    QCOMPARE(label.text(), ruleText(1000, 2000, 0.5));
    QCOMPARE(label.caption(), label.text());
    QCOMPARE(textsMade, 3); // ruleText() above
}

void TestPacedLabel::frameShowsTheLatestNumbersText()
{
    FramePacer pacer;
    PacedLabel label(pacer, nullptr);
    label.setRule(countedRule);
    label.setNumbers({1, 10, 0.0});
    pacer.flushNow();
    QCOMPARE(label.text(), ruleText(1, 10, 0.0));
    label.setNumbers({2, 10, 4.0});
    label.setNumbers({3, 10, 2.7});
    QCOMPARE(label.text(), ruleText(1, 10, 0.0));     // the screen waits for the frame
    QTRY_COMPARE(label.text(), ruleText(3, 10, 2.7)); // the frame timer presents it
}

void TestPacedLabel::paintShowsTheLatestNumbersText()
{
    FramePacer pacer;
    PacedLabel byNumbers(pacer, nullptr);
    byNumbers.setRule(countedRule);
    PacedLabel byText(pacer, nullptr);
    PacedLabel earlier(pacer, nullptr);
    for (PacedLabel *label : {&byNumbers, &byText, &earlier})
        label->resize(240, 24);
    byNumbers.setNumbers({4, 10, 1.0});
    byNumbers.setNumbers({9, 10, 3.6});
    byText.setCaption(ruleText(9, 10, 3.6));
    earlier.setCaption(ruleText(4, 10, 1.0));
    pacer.flushNow();
    const QImage painted = byNumbers.grab().toImage();
    QCOMPARE(painted, byText.grab().toImage());
    QVERIFY(painted != earlier.grab().toImage());
}

void TestPacedLabel::textsAndNumbersReplaceEachOther_data()
{
    QTest::addColumn<bool>("numbersLast");
    QTest::newRow("numbers, then a text") << false;
    QTest::newRow("a text, then numbers") << true;
}

void TestPacedLabel::textsAndNumbersReplaceEachOther()
{
    QFETCH(bool, numbersLast);
    FramePacer pacer;
    PacedLabel label(pacer, nullptr);
    label.setRule(countedRule);
    const QString numbersText = ruleText(5, 10, 2.0);
    textsMade = 0;
    if (numbersLast) {
        label.setCaption(QStringLiteral("whole"));
        label.setNumbers({5, 10, 2.0});
    } else {
        label.setNumbers({5, 10, 2.0});
        label.setCaption(QStringLiteral("whole"));
    }
    const QString expected = numbersLast ? numbersText : QStringLiteral("whole");
    QCOMPARE(label.caption(), expected);
    pacer.flushNow();
    QCOMPARE(label.text(), expected);
    QCOMPARE(textsMade, numbersLast ? 1 : 0); // a text set whole drops the numbers before it
}

void TestPacedLabel::accessibleNameIsTheCurrentText()
{
    FramePacer pacer;
    PacedLabel label(pacer, nullptr);
    label.setRule(countedRule);
    label.setNumbers({7, 10, 2.8});
    pacer.flushNow();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), ruleText(7, 10, 2.8));
    // A screen reader that asks between two frames hears the text as the
    // program has it, not the one the last frame showed.
    label.setNumbers({8, 10, 3.0});
    QCOMPARE(iface->text(QAccessible::Name), ruleText(8, 10, 3.0));
    label.setCaption(u"whole");
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("whole"));
}

void TestPacedLabel::labelsTellOfNewTextsAtMostTwentyTimesASecondInAll()
{
    struct Told {
        QWidget *label;
        qint64 atMs;
    };
    std::vector<Told> told;
    QElapsedTimer since;
    since.start();
    QWidget window;
    FramePacer pacer(nullptr, [&](QWidget *label) { told.push_back({label, since.elapsed()}); });
    std::vector<PacedLabel *> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(new PacedLabel(pacer, &window));
    // Every label changes at every turn of the loop, far more often than
    // frames come, for 400 ms.
    int turn = 0;
    while (since.elapsed() < 400) {
        ++turn;
        for (PacedLabel *label : labels)
            label->setCaption(QString::number(turn));
        QTest::qWait(1);
    }
    const qint64 changedFor = since.elapsed();
    const std::size_t during = told.size();
    // However slow the machine, no more often than one every 50 ms (and
    // one at the start, and a millisecond's rounding).
    QVERIFY2(during <= std::size_t(changedFor / NameAnnouncer::spacingMs + 2),
             qPrintable(QStringLiteral("%1 in %2 ms").arg(during).arg(changedFor)));
    // Once the texts rest, each label's last text is told.
    for (PacedLabel *label : labels)
        QTRY_VERIFY(std::any_of(told.begin(), told.end(), [&](const Told &t) {
            return t.label == label && t.atMs >= changedFor;
        }));
    // A frame that shows no new text tells nothing.
    const std::size_t before = told.size();
    for (PacedLabel *label : labels)
        label->setCaption(QString::number(turn));
    QTest::qWait(3 * NameAnnouncer::spacingMs);
    QCOMPARE(told.size(), before);
}

QTEST_MAIN(TestPacedLabel)
#include "tst_pacedlabel.moc"
