/*
 * Checks which folder a cue file is taken from, given a working folder and the program's own
 * folder. Each case builds the folder list with cueSearchFolders, passes it to findCueFile and
 * compares the path that comes back. No sound is played, but the build and install folders must
 * already be filled.
 */
#include "services/cue.h"
#include "sound/cuefolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvex;

class TestCueFolders : public QObject {
    Q_OBJECT
private slots:
    void cuesAreFoundBesideTheBuiltProgram();
    void cuesAreFoundFromTheInstalledProgram_data();
    void cuesAreFoundFromTheInstalledProgram();
    void workingFolderComesFirst();
};

void TestCueFolders::cuesAreFoundBesideTheBuiltProgram()
{
    // Empty, so the working folder cannot supply the cue and the match must come from the
    // program's folder.
    const QTemporaryDir elsewhere;
    const QString found = findCueFile(QStringLiteral("pinpon.wav"),
                                      cueSearchFolders(elsewhere.path(), QUORVEX_BUILD_DIR));
    QCOMPARE(found, QStringLiteral(QUORVEX_BUILD_DIR "/sounds/pinpon.wav"));
}

void TestCueFolders::cuesAreFoundFromTheInstalledProgram_data()
{
    QTest::addColumn<QString>("cue");
    // Every cue the program plays is installed.
    for (const CueFile &file : kCueFiles)
        QTest::newRow(file.fileName) << QString::fromLatin1(file.fileName);
}

void TestCueFolders::cuesAreFoundFromTheInstalledProgram()
{
    // The install step of this test run put the program and its cues under
    // this prefix; the program looks from its own folder.
    QFETCH(QString, cue);
    const QString prefix = QStringLiteral(QUORVEX_INSTALL_PREFIX);
    const QString bin = prefix + QStringLiteral("/bin");
    QVERIFY2(QFile::exists(bin + QStringLiteral("/quorvex")), "the program is not installed");
    const QTemporaryDir elsewhere;
    const QString found = findCueFile(cue, cueSearchFolders(elsewhere.path(), bin));
    QVERIFY2(!found.isEmpty(), qPrintable(cue));
    // A cue picked up from outside the installed tree, such as the build folder, would fail here.
    QVERIFY(found.startsWith(prefix + QStringLiteral("/share/")));
}

void TestCueFolders::workingFolderComesFirst()
{
    const QTemporaryDir working;
    QFile own(working.filePath(QStringLiteral("pinpon.wav")));
    // Opening for writing creates the file; it stays empty, since only its presence matters to
    // this search.
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    // The build folder holds a pinpon.wav too, so only the search order decides.
    const QString found = findCueFile(QStringLiteral("pinpon.wav"),
                                      cueSearchFolders(working.path(), QUORVEX_BUILD_DIR));
    QCOMPARE(found, QFileInfo(own).absoluteFilePath());
}

QTEST_APPLESS_MAIN(TestCueFolders)
#include "tst_cuefolders.moc"
