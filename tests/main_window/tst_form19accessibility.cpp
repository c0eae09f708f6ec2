#include "experiment/estimates.h"
#include "experiment/runtexts.h"
#include "layout/layoutcontrols.h"
#include "tests/main_window/form19fixture.h"
#include "tests/support/numbertexts.h"
#include "tests/support/pixels.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

using Fixture = Form19Fixture;

namespace {

QList<QObject *> accessibleChildren(QObject *window)
{
    QList<QObject *> children;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < iface->childCount(); ++i)
        children << iface->child(i)->object();
    return children;
}

} // namespace

class TestForm19Accessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void explanationIsThereForAssistiveTechnologyOnlyWhenShown_data();
    void explanationIsThereForAssistiveTechnologyOnlyWhenShown();
    void shownControlsAllStayListed();
    void labelsTellTheTextsOfTheLastPointPlotted_data();
    void labelsTellTheTextsOfTheLastPointPlotted();
    void aRunsResultIsToldWithTheControlThatHasTheFocus_data();
    void aRunsResultIsToldWithTheControlThatHasTheFocus();
};

void TestForm19Accessibility::explanationIsThereForAssistiveTechnologyOnlyWhenShown_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden by the layout, enabled by activation") << false;
    QTest::newRow("shown") << true;
}

void TestForm19Accessibility::explanationIsThereForAssistiveTechnologyOnlyWhenShown()
{
    QFETCH(bool, shown);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    QPushButton *explanation = f.form.command(5);
    QVERIFY(explanation->isEnabled());
    if (shown)
        explanation->show();
    const QImage before = f.image();

    QCOMPARE(accessibleChildren(&f.form).contains(explanation), shown);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&f.form);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(explanation);
    QCOMPARE(window->indexOfChild(button) >= 0, shown);
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), shown);

    // A press asked of the button's own interface, as a screen reader
    // asks it; Qt's buttons click a moment later.
    QSignalSpy clicked(explanation, &QPushButton::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.wait(500), shown);
    QCOMPARE(f.image() != before, shown); // the explanation's page
    QCOMPARE(f.fakes.cues.played.size(), shown ? 1 : 0);
}

void TestForm19Accessibility::shownControlsAllStayListed()
{
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    const QList<QObject *> children = accessibleChildren(&f.form);
    int shownChildren = 0;
    for (QObject *object : f.form.children()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || widget->isHidden())
            continue;
        ++shownChildren;
        QVERIFY2(children.contains(widget), qPrintable(widget->objectName()));
    }
    // Four buttons, the picture, twelve labels and the line.
    QCOMPARE(shownChildren, 18);
    QCOMPARE(children.size(), shownChildren);
    QAccessibleInterface *experiment = QAccessible::queryAccessibleInterface(f.form.command(2));
    QCOMPARE(experiment->role(), QAccessible::Button);
    QCOMPARE(experiment->text(QAccessible::Name), QStringLiteral("実験"));
    QVERIFY(experiment->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

void TestForm19Accessibility::labelsTellTheTextsOfTheLastPointPlotted_data()
{
    QTest::addColumn<QString>("experiments");
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("stopAtTurn"); // 0: the run finishes
    QTest::newRow("one experiment of 10") << "1"
                                          << "10" << 0;
    QTest::newRow("three experiments of 100") << "3"
                                              << "100" << 0;
    QTest::newRow("one experiment of 10000") << "1"
                                             << "10000" << 0;
    QTest::newRow("stopped in the first experiment") << "2"
                                                     << "100" << 37;
    QTest::newRow("stopped in the second experiment") << "2"
                                                      << "100" << 150;
}

// The labels a run sets by their numbers: once the run has returned, the
// screen and assistive technology both have the texts that the per-point
// rule gives for the last point plotted.
void TestForm19Accessibility::labelsTellTheTextsOfTheLastPointPlotted()
{
    QFETCH(QString, experiments);
    QFETCH(QString, points);
    QFETCH(int, stopAtTurn);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.fakes.slices.onTurn = [&](int n) {
        if (n == stopAtTurn)
            f.form.Command4_Click();
    };
    f.run(experiments, points);

    const RunFields &fields = f.form.fields();
    const int pointCount = fields.PointCount;
    const int finished = stopAtTurn ? (stopAtTurn - 1) / pointCount : fields.ExperimentCount;
    const int last = stopAtTurn ? (stopAtTurn - 1) % pointCount : pointCount;
    QVERIFY(last > 0);
    double sum = 0.0;
    for (int i = 1; i <= finished; ++i)
        sum += fields.Estimates[std::size_t(i)];
    const QString average =
        finished ? RunText::averagePrefix.toString() + estimateText(sum / finished) : QString();
    const QString expected[] = {
        RunText::plottedPrefix.toString() + signSpaced(last) +
            RunText::plottedSeparator.toString() + signSpaced(pointCount),
        RunText::insidePrefix.toString() + signSpaced(fields.InsideCount),
        RunText::pointEstimatePrefix.toString() +
            shortestEstimateText(pointEstimate(fields.InsideCount, std::int16_t(last))),
        average,
    };
    const int numbers[] = {1, 2, 3, 5};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        PacedLabel *label = f.form.label(numbers[i]);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), expected[i]);
        QCOMPARE(label->text(), expected[i]);
        QCOMPARE(label->caption(), expected[i]);
    }
}

void TestForm19Accessibility::aRunsResultIsToldWithTheControlThatHasTheFocus_data()
{
    QTest::addColumn<int>("stopAtTurn"); // 0: the run completes
    QTest::addColumn<QString>("told");   // the average's label follows
    // A slice a point by default: the third experiment is going at turn 25.
    QTest::newRow("completed") << 0 << QStringLiteral("実験が終わりました。実験 4 回、");
    QTest::newRow("stopped in the third experiment")
        << 25 << QStringLiteral("中止しました。終わった実験 2 回、");
    QTest::newRow("stopped in the first experiment")
        << 3 << QStringLiteral("中止しました。終わった実験はありません");
}

void TestForm19Accessibility::aRunsResultIsToldWithTheControlThatHasTheFocus()
{
    QFETCH(int, stopAtTurn);
    QFETCH(QString, told);

    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.form.Form_Activate();
    f.form.command(2)->setFocus();
    f.fakes.slices.onTurn = [&](int turn) {
        if (turn == stopAtTurn)
            f.form.Command4_Click();
    };
    f.run("4", "10");
    // 中止 had the focus and is disabled: it is back on 実験, which says
    // the result as it takes it.
    QCOMPARE(f.form.focusWidget(), f.form.command(2));
    const QString average = f.label(5);
    QCOMPARE(average.isEmpty(), stopAtTurn == 3);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(f.form.command(2));
    QCOMPARE(button->text(QAccessible::Description), told + average);

    // Gone as the next run starts, before its first question.
    QString whileAsking = QStringLiteral("unread");
    f.fakes.slices.onTurn = nullptr;
    f.fakes.dialogs.whileOpen([&] { whileAsking = button->text(QAccessible::Description); });
    f.run("1", "10");
    QCOMPARE(whileAsking, QString());
}

QTEST_MAIN(TestForm19Accessibility)
#include "tst_form19accessibility.moc"
