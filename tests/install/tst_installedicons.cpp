#include "main_window/windowicon.h"

#include <QImage>
#include <QTest>

#include <cstdlib>

using namespace quorvex;

// The installed icons are assets/icons/*.png, copied as they are under the
// program's AppStream id (org.quorvex.Quorvex.png); the window icon is
// drawn at run time. Both come from main_window/iconpattern.h.
class TestInstalledIcons : public QObject {
    Q_OBJECT
private slots:
    void installedIconOfTheWindowsSizeShowsTheWindowIconsDots();
    void installedIconOfTheWindowsSizeShowsTheWindowIconsCircle();

private:
    static QImage installed32();
};

namespace {

bool isGrey(QRgb p)
{
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
}

} // namespace

QImage TestInstalledIcons::installed32()
{
    const QString path = QFINDTESTDATA("../../assets/icons/quorvex-32.png");
    if (path.isEmpty())
        return QImage();
    return QImage(path).convertToFormat(QImage::Format_RGB888);
}

void TestInstalledIcons::installedIconOfTheWindowsSizeShowsTheWindowIconsDots()
{
    const QImage window = mainWindowIcon();
    const QImage installed = installed32();
    QVERIFY2(!installed.isNull(), "assets/icons/quorvex-32.png is missing or unreadable");
    QCOMPARE(installed.size(), window.size());
    // Every pixel of a dot, in either icon, is the same pixel of the same
    // colour in the other: the same places, sizes and colours.
    int dotPixels = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb w = window.pixel(x, y), i = installed.pixel(x, y);
            if (isGrey(w) && isGrey(i))
                continue;
            ++dotPixels;
            QVERIFY2(w == i, qPrintable(QStringLiteral("pixel %1, %2: window %3, installed %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(w & 0xffffff, 6, 16, QLatin1Char('0'))
                                            .arg(i & 0xffffff, 6, 16, QLatin1Char('0'))));
        }
    QVERIFY(dotPixels > 0);
}

void TestInstalledIcons::installedIconOfTheWindowsSizeShowsTheWindowIconsCircle()
{
    const QImage window = mainWindowIcon();
    const QImage installed = installed32();
    QVERIFY2(!installed.isNull(), "assets/icons/quorvex-32.png is missing or unreadable");
    QCOMPARE(installed.size(), window.size());
    // The circle's rim is smoothed by QPainter in one and by the script's
    // coverage rule in the other; they differ by a few grey levels there
    // (21 at most today), never by a shape.
    constexpr int tolerance = 32;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb w = window.pixel(x, y), i = installed.pixel(x, y);
            if (!isGrey(w) || !isGrey(i))
                continue;
            QVERIFY2(std::abs(qRed(w) - qRed(i)) <= tolerance,
                     qPrintable(QStringLiteral("pixel %1, %2: window grey %3, installed grey %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(qRed(w))
                                    .arg(qRed(i))));
        }
}

QTEST_MAIN(TestInstalledIcons)
#include "tst_installedicons.moc"
