#include "desktop/qtdialogs.h"
#include "layout/layoutcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QIcon>
#include <QProxyStyle>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace quorvex;

namespace {

enum class BoxKind { Input, YesNo };

// What a box showed of itself while it was open.
struct SeenBox {
    QRect geometry;
    QWidget *parent = nullptr;
};

// Asks one box of `kind` and closes it as soon as it is shown, noting
// where it was.
SeenBox askAndClose(QtDialogs &dialogs, BoxKind kind, const QString &title)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen.geometry = box->frameGeometry();
        seen.parent = box->parentWidget();
        box->reject();
    });
    poll.start();
    if (kind == BoxKind::Input)
        dialogs.inputBox(QStringLiteral("何回実験しますか"), title, QStringLiteral("10"));
    else
        dialogs.yesNoBox(QStringLiteral("終了しますか"), title);
    return seen;
}

// The icons on a box's buttons while it was open, by button text.
using ButtonIcons = std::map<QString, qint64>;

ButtonIcons askForIcons(QtDialogs &dialogs, BoxKind kind)
{
    ButtonIcons icons;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (const QDialogButtonBox *buttons : box->findChildren<QDialogButtonBox *>())
            for (const QAbstractButton *button : buttons->buttons())
                if (!button->icon().isNull())
                    icons[button->text()] = button->icon().cacheKey();
        box->reject();
    });
    poll.start();
    if (kind == BoxKind::Input)
        dialogs.inputBox(QStringLiteral("何回実験しますか"), QStringLiteral("実験回数の設定"),
                         QStringLiteral("10"));
    else
        dialogs.yesNoBox(QStringLiteral("終了しますか"), QStringLiteral("終了"));
    return icons;
}

// The platform's style, with icons on dialog buttons as desktops that
// show them have it; the offscreen platform's theme has none.
class ButtonIconStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// What a window manager's title bar needs at the least: the title in a
// bold 11-point face, and a close button and two more of 24 pixels.
int leastTitleWidth(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(11);
    return QFontMetrics(font).horizontalAdvance(title) + 3 * 24;
}

} // namespace

Q_DECLARE_METATYPE(BoxKind)

class TestQtDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void everyBoxCentresOnTheShownWindow_data();
    void everyBoxCentresOnTheShownWindow();
    void everyBoxIsWideEnoughForItsTitle_data();
    void everyBoxIsWideEnoughForItsTitle();
    void laterBoxesShareTheFirstBoxsButtonIcons_data();
    void laterBoxesShareTheFirstBoxsButtonIcons();

private:
    // Off the screen's centre, far enough from its edges that a centred
    // box is not pushed back onto the screen.
    static void showOffCentre(QWidget &window)
    {
        window.setGeometry(160, 120, 320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.screen()->geometry().center() != window.geometry().center());
    }
};

void TestQtDialogs::everyBoxCentresOnTheShownWindow_data()
{
    QTest::addColumn<BoxKind>("first");
    QTest::addColumn<BoxKind>("second");
    QTest::addColumn<bool>("otherWindowHidden");

    QTest::newRow("input box, then another") << BoxKind::Input << BoxKind::Input << false;
    QTest::newRow("input box, then the quit question") << BoxKind::Input << BoxKind::YesNo << false;
    QTest::newRow("quit question twice, beside a window that was left")
        << BoxKind::YesNo << BoxKind::YesNo << true;
}

void TestQtDialogs::everyBoxCentresOnTheShownWindow()
{
    QFETCH(BoxKind, first);
    QFETCH(BoxKind, second);
    QFETCH(bool, otherWindowHidden);

    // A window that was left (as in a switch) is hidden, not yet gone.
    QWidget left;
    left.setGeometry(500, 300, 200, 150);
    if (otherWindowHidden) {
        left.show();
        QVERIFY(QTest::qWaitForWindowExposed(&left));
        left.hide();
    }
    QWidget window;
    showOffCentre(window);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QtDialogs dialogs;
    const QString title = QStringLiteral("実験回数の設定");
    const SeenBox firstBox = askAndClose(dialogs, first, title);
    // As between two boxes of a run: the first box has gone and the
    // window system has not yet given the activation back.
    QApplication::setActiveWindow(nullptr);
    const SeenBox secondBox = askAndClose(dialogs, second, title);

    for (const SeenBox &box : {firstBox, secondBox}) {
        QVERIFY(box.geometry.isValid());
        QVERIFY2(box.parent == &window, &box == &firstBox ? "first box" : "second box");
        const QPoint offset = box.geometry.center() - window.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred %1, %2 off the window's centre")
                                .arg(offset.x())
                                .arg(offset.y())));
    }
}

void TestQtDialogs::everyBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<QString>("title");

    // The program's titles; the quit question's is the longest.
    QTest::newRow("number of experiments") << BoxKind::Input << QStringLiteral("実験回数の設定");
    QTest::newRow("number of points") << BoxKind::Input << QStringLiteral("打つ点の個数の設定");
    QTest::newRow("quit question")
        << BoxKind::YesNo << QStringLiteral(" モンテカルロ法によるπの近似");
}

void TestQtDialogs::everyBoxIsWideEnoughForItsTitle()
{
    QFETCH(BoxKind, kind);
    QFETCH(QString, title);
    QWidget window;
    showOffCentre(window);
    QtDialogs dialogs;
    const SeenBox box = askAndClose(dialogs, kind, title);
    QVERIFY(box.geometry.isValid());
    QVERIFY2(box.geometry.width() >= leastTitleWidth(title),
             qPrintable(QStringLiteral("box %1 pixels wide, the title needs %2")
                            .arg(box.geometry.width())
                            .arg(leastTitleWidth(title))));
}

void TestQtDialogs::laterBoxesShareTheFirstBoxsButtonIcons_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::newRow("input box") << BoxKind::Input;
    QTest::newRow("yes/no box") << BoxKind::YesNo;
}

void TestQtDialogs::laterBoxesShareTheFirstBoxsButtonIcons()
{
    // A painted icon stays in QPixmapCache under keys of that icon alone,
    // so new icons for every box grew the program through a school day.
    QFETCH(BoxKind, kind);
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new ButtonIconStyle(styleName));
    QWidget window;
    showOffCentre(window);
    QtDialogs dialogs;
    const ButtonIcons first = askForIcons(dialogs, kind);
    const ButtonIcons second = askForIcons(dialogs, kind);
    const ButtonIcons third = askForIcons(dialogs, kind);
    QApplication::setStyle(styleName);
    QCOMPARE(first.size(), std::size_t(2));
    QCOMPARE(second, first);
    QCOMPARE(third, first);
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
