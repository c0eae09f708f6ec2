/*
 * Calls missingJapaneseFontLine() under two fontconfig set-ups, the machine's own and one written
 * here that names a single folder of Latin fonts, and compares the returned bytes with the line
 * expected. Each row sets or clears FONTCONFIG_FILE and then has fontconfig load its configuration
 * again, so no row depends on the one before it.
 */
#include "app/localisation.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

// Run on "minimal", whose font database lists no font at all, whatever is
// installed: the check must not take that for a missing Japanese font.
class TestJapaneseFontCheck : public QObject {
    Q_OBJECT
private slots:
    void saysSoOnlyWhereNoInstalledFontCoversJapanese_data()
    {
        QTest::addColumn<bool>("latinOnly"); // fontconfig told of Latin fonts alone
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("the machine's own fonts, a Japanese one among them")
            << false << QByteArray();
        QTest::newRow("Latin fonts only")
            << true
            << QByteArray("quorvex: 日本語のフォントがないため、文字が表示されません (no installed "
                          "font covers Japanese; install the Debian package "
                          "fonts-ipafont-gothic)\n");
    }

    void saysSoOnlyWhereNoInstalledFontCoversJapanese()
    {
        QFETCH(bool, latinOnly);
        QFETCH(QByteArray, line);

        // Holds both the configuration file and fontconfig's cache, so it has to live until the
        // comparison below is done.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        if (latinOnly) {
            QFile conf(work.filePath(QStringLiteral("fonts.conf")));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
                       "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                       work.path().toUtf8() + "/cache</cachedir></fontconfig>");
            // Closing flushes the text; fontconfig opens the file by name and could otherwise find
            // it short or empty.
            conf.close();
            qputenv("FONTCONFIG_FILE", conf.fileName().toUtf8());
        } else {
            qunsetenv("FONTCONFIG_FILE");
        }
        // fontconfig reads its configuration, FONTCONFIG_FILE first, anew.
        QVERIFY(FcInitReinitialize());

        QCOMPARE(quorvex::missingJapaneseFontLine(), line);
    }
};

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication app(argc, argv);
    TestJapaneseFontCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_japanesefontcheck.moc"
