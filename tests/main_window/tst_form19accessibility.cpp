#include "form19fixture.h"
#include "localisation.h"
#include "pixels.h"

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

QTEST_MAIN(TestForm19Accessibility)
#include "tst_form19accessibility.moc"
