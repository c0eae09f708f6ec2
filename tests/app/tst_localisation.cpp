/*
 * Checks, on real widgets, that installing the Japanese translations and font substitutes changes
 * what Qt shows. The set-up slot installs both once before the other slots run, and they rely on
 * it. If the translations cannot be installed, Qt Test runs none of them.
 */
#include "app/localisation.h"
#include "layout/layoutcontrols.h"

#include <QApplication>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quorvex;

class TestLocalisation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsReadInJapanese_data();
    void standardButtonsReadInJapanese();
    void layoutFaceBecomesAJapaneseGothic();
};

void TestLocalisation::initTestCase()
{
    QVERIFY2(installQtJapaneseTranslations(*qApp), "qtbase_ja.qm is not installed");
    installJapaneseFontSubstitutes();
}

void TestLocalisation::standardButtonsReadInJapanese_data()
{
    // The button travels as a plain int and is cast back to the enum in the test.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("はい");
    QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("いいえ");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("キャンセル");
}

void TestLocalisation::standardButtonsReadInJapanese()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("確認"),
                    QStringLiteral("終了していいですか？"), QMessageBox::StandardButton(button));
    // Only the start is compared, so a shortcut suffix, as in はい(&Y), still passes.
    const QString shown = box.button(QMessageBox::StandardButton(button))->text();
    QVERIFY2(shown.startsWith(text), qPrintable(shown));

    // The input box's buttons come from the same translation.
    QInputDialog input;
    QVERIFY(input.cancelButtonText().startsWith(QStringLiteral("キャンセル")));
}

void TestLocalisation::layoutFaceBecomesAJapaneseGothic()
{
    QLabel label(QStringLiteral("打つ点の個数"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(12);
    label.setFont(font);
    // QFontInfo gives the family really matched; the label's own font would still name the one
    // requested.
    const QString family = QFontInfo(label.font()).family();
    QCOMPARE(family, QStringLiteral("IPAPGothic"));
    // The face really has the glyphs: no character falls back elsewhere.
    const QFontMetrics metrics(label.font());
    // Checking one QChar at a time works because each of these characters is a single UTF-16 unit.
    for (const QChar c : QStringLiteral("打つ点の個数＝円πの近似値［中止］"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

QTEST_MAIN(TestLocalisation)
#include "tst_localisation.moc"
