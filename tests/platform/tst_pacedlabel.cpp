#include "framepacer.h"
#include "pacedlabel.h"

#include <QTest>

using namespace quorvex;

class TestPacedLabel : public QObject {
    Q_OBJECT
private slots:
    void screenShowsTheLatestTextFromTheNextFrameOn();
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

QTEST_MAIN(TestPacedLabel)
#include "tst_pacedlabel.moc"
