/*
 * Checks the two installed manual pages, English and Japanese: that man finds them, that they
 * render without warnings, and that their title line and list of files agree with the build.
 * initTestCase() installs the build into a temporary prefix, and the tests look at the pages
 * there, not in the source tree. Some tests read a page's source through readAll() and
 * titleArguments(); others run man through render() and may cut one section out of its output. The
 * cue folder printed in a page carries the configured prefix, so it is mapped onto the temporary
 * one before it is looked up on disk.
 */
#include "sound/cuefolders.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvex;

namespace {

struct Rendered {
    // Stays -1 when man does not start, crashes or runs out of time, so a caller that expects 0
    // fails.
    int exitCode = -1;
    QString out;
    QString err;
};

// The page as man-db shows it, with the settings lintian checks pages
// with; a width of 1000 leaves every paragraph on one line.
Rendered render(const QString &page, int width, const QStringList &extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"MANOPT", "MANPATH", "MAN_KEEP_FORMATTING", "MANPAGER", "PAGER"})
        environment.remove(QString::fromLatin1(name));
    // Keeps man's output in UTF-8, which the decoding below relies on, and its messages
    // untranslated.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANROFFSEQ"), QString());
    environment.insert(QStringLiteral("MANWIDTH"), QString::number(width));
    QProcess man;
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral(QUORVEX_MAN),
              extra + QStringList{QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                  QStringLiteral("-l"), page});
    Rendered result;
    if (!man.waitForFinished(30000) || man.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = man.exitCode();
    result.out = QString::fromUtf8(man.readAllStandardOutput());
    result.err = QString::fromUtf8(man.readAllStandardError());
    return result;
}

// The lines of one section, from its heading (a line at the margin) to the
// next one.
QStringList section(const QString &text, const QString &heading)
{
    // The heading itself is left out and blank lines are kept. Text at the margin ends the
    // section, so the page's footer does not get into the last one. A heading that is not found
    // gives an empty list.
    QStringList lines;
    bool inside = false;
    for (const QString &line : text.split(u'\n')) {
        const bool atMargin = !line.isEmpty() && !line.front().isSpace();
        if (atMargin) {
            if (inside)
                break;
            inside = line.trimmed() == heading;
            continue;
        }
        if (inside)
            lines << line;
    }
    return lines;
}

// The arguments of the page's .TH line, quotes removed.
QStringList titleArguments(const QString &source)
{
    for (const QString &line : source.split(u'\n')) {
        if (!line.startsWith(QLatin1String(".TH ")))
            continue;
        QStringList arguments;
        // A quoted argument may hold spaces and is kept as one, while a bare one ends at the next
        // space. So a line that goes on with QUORVEX 1 "a b" gives three arguments: QUORVEX, 1 and
        // a b. hasCaptured(1) also tells an empty quoted argument from a bare one.
        static const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
        for (const QRegularExpressionMatch &m : argument.globalMatch(line.mid(4)))
            arguments << (m.hasCaptured(1) ? m.captured(1) : m.captured(2));
        return arguments;
    }
    return {};
}

// A file that cannot be opened gives an empty string, which titleArguments() turns into an empty
// list, so the size checks in the tests fail.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Stands for the working folder, which cueSearchFolders() takes as given.
const QString workingFolderMark = QStringLiteral("<working folder>");

} // namespace

class TestManPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void manFindsEachPageInTheInstalledPrefix_data();
    void manFindsEachPageInTheInstalledPrefix();
    void nothingElseIsInstalledUnderMan();
    void pageRendersWithoutWarnings_data();
    void pageRendersWithoutWarnings();
    void titleLineShowsTheProjectVersion_data();
    void titleLineShowsTheProjectVersion();
    void bothPagesShowOneDate();
    void filesSectionNamesTheCuesInstalledInTheFolderItNames_data();
    void filesSectionNamesTheCuesInstalledInTheFolderItNames();
    void filesSectionListsTheCueFoldersInTheProgramsOrder_data();
    void filesSectionListsTheCueFoldersInTheProgramsOrder();

private:
    // Adds the columns and the two rows that the data functions of four tests share. The paths are
    // built from manFolder_, so initTestCase() has to have run before, which Qt Test ensures.
    void pageRows();

    // A prefix of this test's own, installed into afresh, so that no page
    // left by an earlier build can stand in for one this build lost.
    QTemporaryDir installed_;
    QString prefix_;
    QString manFolder_;
};

void TestManPages::initTestCase()
{
    QVERIFY(installed_.isValid());
    prefix_ = installed_.path();
    manFolder_ = prefix_ + QStringLiteral("/share/man");
    // Through the default component, whose manifest is a file of its own:
    // install_manifest.txt belongs to the tests that install everything.
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral(QUORVEX_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(QUORVEX_BUILD_DIR),
                   QStringLiteral("--prefix"), prefix_, QStringLiteral("--component"),
                   QStringLiteral("Unspecified")});
    // A failure here makes Qt Test skip the test functions, as there would be no pages to look at.
    QVERIFY(install.waitForFinished(60000));
    QCOMPARE(install.exitCode(), 0);
}

void TestManPages::pageRows()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("filesHeading");
    // How each page names the first two cue folders: in words, since their
    // paths depend on where the program is started and installed.
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("besideProgram");
    QTest::newRow("english") << manFolder_ + QStringLiteral("/man1/quorvex.1")
                             << QStringLiteral("FILES") << QStringLiteral("the working folder")
                             << QStringLiteral("sounds/ beside the program");
    QTest::newRow("japanese") << manFolder_ + QStringLiteral("/ja/man1/quorvex.1")
                              << QStringLiteral("ファイル") << QStringLiteral("作業フォルダー")
                              << QStringLiteral("プログラムと同じフォルダーにある sounds/");
}

void TestManPages::manFindsEachPageInTheInstalledPrefix_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("untranslated") << QStringList{}
                                  << manFolder_ + QStringLiteral("/man1/quorvex.1");
    QTest::newRow("english") << QStringList{QStringLiteral("-L"), QStringLiteral("en")}
                             << manFolder_ + QStringLiteral("/man1/quorvex.1");
    QTest::newRow("japanese") << QStringList{QStringLiteral("-L"), QStringLiteral("ja")}
                              << manFolder_ + QStringLiteral("/ja/man1/quorvex.1");
}

void TestManPages::manFindsEachPageInTheInstalledPrefix()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MANOPT"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // With MANPATH set to the fresh tree alone, a copy of the page installed on the system cannot
    // be found in its place.
    environment.insert(QStringLiteral("MANPATH"), manFolder_);
    QProcess man;
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral(QUORVEX_MAN),
              options + QStringList{QStringLiteral("-w"), QStringLiteral("quorvex")});
    QVERIFY(man.waitForFinished(30000));
    QCOMPARE(man.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(man.readAllStandardOutput()).trimmed(), expected);
}

void TestManPages::nothingElseIsInstalledUnderMan()
{
    QStringList installed;
    // Hidden and System widen the search to dot files and broken links, which would otherwise go
    // unnoticed.
    QDirIterator files(manFolder_, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        installed << QDir(manFolder_).relativeFilePath(files.next());
    installed.sort();
    QCOMPARE(installed,
             (QStringList{QStringLiteral("ja/man1/quorvex.1"), QStringLiteral("man1/quorvex.1")}));
}

void TestManPages::pageRendersWithoutWarnings_data()
{
    pageRows();
}

void TestManPages::pageRendersWithoutWarnings()
{
    QFETCH(QString, page);
    // Every kind of groff warning, a line that cannot be broken or
    // adjusted included: lintian's own check sees fewer.
    const Rendered r = render(page, 80, {QStringLiteral("--warnings=w")});
    // Checked before the exit code so that the warnings themselves appear in the failure message.
    // A man that did not finish leaves err empty and is caught by the exit code.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("QUORVEX(1)")));
}

void TestManPages::titleLineShowsTheProjectVersion_data()
{
    pageRows();
}

void TestManPages::titleLineShowsTheProjectVersion()
{
    QFETCH(QString, page);
    const QString source = readAll(page);
    QVERIFY2(!source.contains(u'@'), "a placeholder was left unfilled");
    const QStringList title = titleArguments(source);
    QCOMPARE(title.size(), 5);
    QCOMPARE(title.at(0), QStringLiteral("QUORVEX"));
    QCOMPARE(title.at(1), QStringLiteral("1"));
    QVERIFY2(QDate::fromString(title.at(2), Qt::ISODate).isValid(), qPrintable(title.at(2)));
    QCOMPARE(title.at(3), QStringLiteral("Quorvex " QUORVEX_VERSION));
}

void TestManPages::bothPagesShowOneDate()
{
    const QStringList english =
        titleArguments(readAll(manFolder_ + QStringLiteral("/man1/quorvex.1")));
    const QStringList japanese =
        titleArguments(readAll(manFolder_ + QStringLiteral("/ja/man1/quorvex.1")));
    QVERIFY(english.size() > 2 && japanese.size() > 2);
    QCOMPARE(japanese.at(2), english.at(2));
}

void TestManPages::filesSectionNamesTheCuesInstalledInTheFolderItNames_data()
{
    pageRows();
}

void TestManPages::filesSectionNamesTheCuesInstalledInTheFolderItNames()
{
    QFETCH(QString, page);
    QFETCH(QString, filesHeading);
    const Rendered r = render(page, 1000);
    QCOMPARE(r.exitCode, 0);
    const QString files = section(r.out, filesHeading).join(u'\n');

    QStringList named;
    // Matches names made of lower-case letters alone. A cue installed as tone2.wav would not be
    // picked up from the page, and the comparison at the end would fail.
    static const QRegularExpression cue(QStringLiteral("\\b[a-z]+\\.wav\\b"));
    for (const QRegularExpressionMatch &m : cue.globalMatch(files))
        named << m.captured();
    named.removeDuplicates();
    named.sort();

    // The one absolute folder the page names is where this build installs
    // the cues; here under this test's prefix instead of the configured one.
    static const QRegularExpression absolute(QStringLiteral("(?:^|\\s)(/[^\\s,;()]+)"));
    // The first path that begins a line or follows a space is taken, so the slash in sounds/ does
    // not count. No match gives an empty string, which the next check rejects.
    const QString folder = absolute.match(files).captured(1);
    const QString configuredPrefix = QStringLiteral(QUORVEX_CONFIGURED_PREFIX);
    // The added slash keeps a prefix of /usr from accepting /usr2/cues. With that prefix,
    // /usr/share/cues loses its first four characters and becomes share/cues under the temporary
    // prefix.
    QVERIFY2(folder.startsWith(configuredPrefix + u'/'), qPrintable(folder));
    const QDir installed(prefix_ + folder.mid(configuredPrefix.size()));
    QStringList cues = installed.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    // An empty folder would otherwise match a page that names no cue.
    QVERIFY2(!cues.isEmpty(), qPrintable(installed.path()));
    QCOMPARE(named, cues);
}

void TestManPages::filesSectionListsTheCueFoldersInTheProgramsOrder_data()
{
    pageRows();
}

void TestManPages::filesSectionListsTheCueFoldersInTheProgramsOrder()
{
    QFETCH(QString, page);
    QFETCH(QString, filesHeading);
    QFETCH(QString, workingFolder);
    QFETCH(QString, besideProgram);
    const QString bin = QStringLiteral(QUORVEX_CONFIGURED_BINDIR);
    const Rendered r = render(page, 1000);
    QCOMPARE(r.exitCode, 0);

    // The numbered list, each item read back as the folder it names.
    QStringList listed;
    static const QRegularExpression item(QStringLiteral("^\\s+(\\d+)\\.\\s+(.*)$"));
    for (const QString &line : section(r.out, filesHeading)) {
        const QRegularExpressionMatch m = item.match(line);
        if (!m.hasMatch())
            continue;
        // The numbers have to run 1, 2, 3 without a gap, since each is compared with the count of
        // items read so far plus one.
        QCOMPARE(m.captured(1).toInt(), listed.size() + 1);
        const QString text = m.captured(2);
        // An absolute folder is the first word of its item without a trailing comma or semicolon:
        // "/opt/cues, if present" gives /opt/cues. An item that fits none of the cases is still
        // listed, marked as unrecognised, so that the comparison fails and shows its text.
        if (text.startsWith(u'/'))
            listed << text.section(u' ', 0, 0).remove(QRegularExpression(QStringLiteral("[,;]$")));
        else if (text.contains(workingFolder))
            listed << workingFolderMark;
        else if (text.startsWith(besideProgram))
            listed << bin + QStringLiteral("/sounds");
        else
            listed << QStringLiteral("(unrecognised) ") + text;
    }
    // The expected list comes from the program's own function, so a change of its order or folders
    // fails here until the pages follow.
    QCOMPARE(listed, cueSearchFolders(workingFolderMark, bin));
}

QTEST_APPLESS_MAIN(TestManPages)
#include "tst_manpages.moc"
