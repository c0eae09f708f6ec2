// Every text the program shows, written out here character for character:
// the windows' titles and captions, the two pages, the boxes a run and Exit
// open, the labels a run writes, what a screen reader is told and the lines
// left on standard error. The texts are read from what the real windows
// show, from the boxes they open and from the page tables, never from the
// program's own constants, so that one character changed anywhere fails a
// row here. Ideographic spaces are written \u3000 where they would be hard
// to count by eye.

#include "app/displaylines.h"
#include "app/localisation.h"
#include "experiment/labeltexts.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "tests/main_window/form19fixture.h"
#include "text_pages/form2.h"
#include "text_pages/textpage.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <utility>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// One expected text and the place it is shown. The place is the key under which the add functions
// below file what they read, so a row finds its text only if both spell the place alike.
struct Shown {
    // Also the name of the test row, so no two rows may share it. It is read as Latin-1; Japanese
    // belongs in the text alone.
    const char *where;
    // Ends at its first zero character, which is how fromUtf16() finds the length.
    const char16_t *text;
};

// clang-format off
const Shown expectedTexts[] = {
    // The main window as its layout builds it.
    {"main window, title", u" Quorvex"},
    {"main window, Command1 (Exit)", u"終了"},
    {"main window, Command2 (Experiment)", u"実験"},
    {"main window, Command3 (HELP)", u"HELP"},
    {"main window, Command4 (Stop)", u"中止"},
    {"main window, Command5 (Explanation)", u"解説"},
    {"main window, Label1 as built", u""},
    {"main window, Label2 as built", u""},
    {"main window, Label3 as built", u""},
    {"main window, Label4 as built", u""},
    {"main window, Label5 as built", u""},
    {"main window, Label6 as built", u"実験回数"},
    {"main window, Label7 as built", u""},
    {"main window, Label8 as built", u"打つ点の個数"},
    {"main window, Label9 as built", u""},
    {"main window, Label10 as built", u"実\u3000験"},
    {"main window, Label11 as built", u""},
    {"main window, Label12 as built", u"回\u3000目"},
    {"main window, picture's accessible name", u"実験の図"},

    // The help window as its layout builds it.
    {"help window, title", u" Quorvex＿ヘルプ（設問と操作方法）"},
    {"help window, Command1 (Close)", u"閉じる"},
    {"help window, picture's accessible name", u"設問と操作方法"},

    // The boxes of a run: Cancel, No, then two answers.
    {"run, experiments box, prompt", u"何回実験しますか？（１以上、１００００以下の整数を入力してください．．．）"},
    {"run, experiments box, title", u"実験回数の設定"},
    {"run, experiments box, default answer", u"10"},
    {"run, quit question after Cancel, prompt", u"終了していいですか？"},
    {"run, quit question after Cancel, title", u"確認"},
    {"run, points box, prompt", u"何個の点を打ちますか？（１０以上、１００００以下の整数を入力してください．．．）"},
    {"run, points box, title", u"打つ点の個数の設定"},
    {"run, points box, default answer", u"100"},
    {"Exit, quit question, prompt", u"終了していいですか？"},
    {"Exit, quit question, title", u" モンテカルロ法によるπの近似"},

    // The labels a run of 2 experiments of 10 points leaves, and the
    // number labels' texts for chosen numbers.
    {"run completed, Label4 (stop hint)", u"［中止］をクリックすると止まります．．．"},
    {"run completed, Label7 (experiments)", u"2"},
    {"run completed, Label9 (points)", u"10"},
    {"run completed, Label11 (experiment number)", u"2"},
    {"run stopped, Label4", u""},
    {"Label1 for point 7 of 10", u"打った点の総数＝ 7 /  10"},
    {"Label2 for 0 inside", u"円の内に入った点の個数＝ 0"},
    {"Label3 for 8 inside of 10", u"各実験のπの近似値＝3.20000000000000"},
    {"Label5 for an average of 3.1", u"πの近似値の平均＝3.10000000000000"},

    // What a screen reader is told as a run ends.
    {"told after a run stopped at its first point", u"中止しました。終わった実験はありません"},
    {"told after 2 experiments completed, average 3.2", u"実験が終わりました。実験 2 回、πの近似値の平均＝3.20000000000000"},
    {"told after a run stopped with 1 experiment finished, average 4", u"中止しました。終わった実験 1 回、πの近似値の平均＝4.00000000000000"},

    // The help page, line by line as printed.
    {"help page, line 1", u""},
    {"help page, line 2", u"\u3000【問\u3000\u3000題】"},
    {"help page, line 3", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000一辺の長さが２の正方形とそれに内接する半径１の円が紙に書かれいます。"},
    {"help page, line 4", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000この紙の上からたくさんのゴマをばらまきます。"},
    {"help page, line 5", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000正方形の中に入ったゴマの数と、そのうちで円の中に入ったゴマの数も数えます。"},
    {"help page, line 6", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000さあ、このゴマの数からどうやって円周率πを求めるのでしょうか。"},
    {"help page, line 7", u""},
    {"help page, line 8", u"\u3000【実験の考え方】"},
    {"help page, line 9", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000一辺の長さ２の正方形の面積は４で、それに内接する半径１の円の面積をＳとし"},
    {"help page, line 10", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000ます。"},
    {"help page, line 11", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000更に、正方形の中に入ったゴマの数をＮ個、円の中に入ったゴマの数をｎ個としま"},
    {"help page, line 12", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000す。"},
    {"help page, line 13", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000(一辺の長さ２の正方形の面積)：(それに内接する半径１の円の面積)＝(正方形の"},
    {"help page, line 14", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000中に入ったゴマの数)：(円の中に入ったゴマの数)"},
    {"help page, line 15", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000が成り立つので、４：Ｓ＝Ｎ：ｎ となります。"},
    {"help page, line 16", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000よって、Ｓ＝４ｎ／Ｎ となり、ｎとＮが分かれば、Ｓが求まります。"},
    {"help page, line 17", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000Ｓ＝半径×半径×π＝１×１×π なので、"},
    {"help page, line 18", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000Ｓ＝π となり、求める円周率πは、先ほど求めた面積Ｓになります。"},
    {"help page, line 19", u""},
    {"help page, line 20", u"\u3000【操作方法】"},
    {"help page, line 21", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000［実験］ボタンをクリックすると、実験が開始されます。"},
    {"help page, line 22", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000実験回数の設定ウィンドウで、実験回数を整数で入力し［ＯＫ］ボタンをクリックし"},
    {"help page, line 23", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000ます。"},
    {"help page, line 24", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000打つ点の個数の設定ウィンドウで、ばらまくゴマの数を整数で入力し［ＯＫ］ボタン"},
    {"help page, line 25", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000をクリックします。"},
    {"help page, line 26", u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000［中止］ボタンをクリックすると、実験が中止されます。"},

    // The explanation page, print operation by print operation.
    {"explanation page, piece 1", u""},
    {"explanation page, piece 2", u"\u3000\u3000\u3000確率を利用して図形の面積や体積を求める"},
    {"explanation page, piece 3", u"\u3000\u3000方法を"},
    {"explanation page, piece 4", u"モンテカルロ法"},
    {"explanation page, piece 5", u"といいます。"},
    {"explanation page, piece 6", u"\u3000\u3000\u3000平面上に、一辺の長さ ２ｒ の正方形とそれ"},
    {"explanation page, piece 7", u"\u3000\u3000に内接する半径 ｒ の円を描いておきます。"},
    {"explanation page, piece 8", u"\u3000\u3000\u3000この正方形内にｎ個の点をデタラメに打ちま"},
    {"explanation page, piece 9", u"\u3000\u3000す。このうち、円内にｍ個の点が打たれている"},
    {"explanation page, piece 10", u"\u3000\u3000とすると、"},
    {"explanation page, piece 11", u"\u3000\u3000\u3000比例式\u3000正方形の面積：円の面積＝ｎ：ｍ が"},
    {"explanation page, piece 12", u"\u3000\u3000成立すると考えられます。"},
    {"explanation page, piece 13", u"\u3000\u3000\u3000よって、"},
    {"explanation page, piece 14", u"\u3000\u3000\u3000\u3000２ｒ×２ｒ ： π×ｒ×ｒ ＝ ｎ ： ｍ"},
    {"explanation page, piece 15", u"\u3000･･･････\u3000①"},
    {"explanation page, piece 16", u"\u3000\u3000が成り立ちます。"},
    {"explanation page, piece 17", u"\u3000\u3000\u3000①より、"},
    {"explanation page, piece 18", u"\u3000\u3000\u3000\u3000π≒(４ｍ)÷ｎ"},
    {"explanation page, piece 19", u"\u3000･･････････\u3000②"},
    {"explanation page, piece 20", u"\u3000\u3000となります。"},
    {"explanation page, piece 21", u"\u3000\u3000\u3000②より、ｎ と ｍ を実験で求めれば円周率π"},
    {"explanation page, piece 22", u"\u3000\u3000の近似値がわかるというわけです。"},

    // Standard error at start-up.
    {"start-up, no display and DISPLAY unset", u"quorvex: グラフィカルなディスプレイに接続できません (needs a graphical display; DISPLAY is not set)"},
    {"start-up, no Japanese font", u"quorvex: 日本語のフォントがないため、文字が表示されません (no installed font covers Japanese; install the Debian package fonts-ipafont-gothic)\n"},
};
// clang-format on

using Texts = QMap<QString, QString>;

// The font line where fontconfig is shown Latin fonts alone. Read before
// Qt starts, so that Qt's font database never sees that configuration.
QString missingFontLine()
{
    // Removed with its contents when the function returns, so fontconfig must be back on its usual
    // configuration by then.
    QTemporaryDir work;
    QFile conf(work.filePath(QStringLiteral("fonts.conf")));
    // The text returned here matches no row, so a folder or file that cannot be made shows up as a
    // failed comparison of the font line.
    if (!work.isValid() || !conf.open(QIODevice::WriteOnly))
        return QStringLiteral("(no fontconfig file could be written)");
    conf.write("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
               "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
               work.path().toUtf8() + "/cache</cachedir></fontconfig>");
    // The text must have left QFile's buffer before fontconfig opens the file by its name.
    conf.close();
    // Null where the variable was not set. That case is kept apart from an empty value, so that
    // the variable can be removed again below and not merely emptied.
    const QByteArray before = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", conf.fileName().toUtf8());
    FcInitReinitialize();
    const QString line = QString::fromUtf8(missingJapaneseFontLine());
    if (before.isNull())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", before);
    // Restoring the variable changes nothing in a configuration already loaded; only this second
    // call takes the process off the Latin fonts before QApplication is constructed.
    FcInitReinitialize();
    return line;
}

// Carries the line from main(), which reads it before there is a QApplication, to
// addStartUpLines(), which runs inside the test.
QString fontLine;

// Files a box's texts under `where` plus a suffix: "run, points box" gives "run, points box,
// prompt", "run, points box, title" and, for an input box, "run, points box, default answer".
void addBox(Texts &texts, const QString &where, const ScriptedDialogs::Box &box, bool input)
{
    texts.insert(where + QStringLiteral(", prompt"), box.prompt);
    texts.insert(where + QStringLiteral(", title"), box.title);
    // A question has no default answer. Filing an empty one would add a key without a row, and
    // noTextIsShownWithoutARowHere() would fail on it.
    if (input)
        texts.insert(where + QStringLiteral(", default answer"), box.defaultText);
}

// Reads the title, captions and labels of a window on which no run has been started, which is why
// the fixture is its own and not the one addRunAndExit() uses.
void addMainWindowAsBuilt(Texts &texts)
{
    Form19Fixture f;
    // Indexed by the button's number, which starts at 1, so entry 0 is only a filler. For n = 4
    // the key becomes "main window, Command4 (Stop)".
    static const char *const commands[] = {"", "Exit", "Experiment", "HELP", "Stop", "Explanation"};
    texts.insert(QStringLiteral("main window, title"), f.form.windowTitle());
    for (int n = 1; n <= 5; ++n)
        texts.insert(
            QStringLiteral("main window, Command%1 (%2)").arg(n).arg(QLatin1String(commands[n])),
            f.form.command(n)->text());
    // Labels that are still blank are filed too: their rows expect an empty text, and a missing
    // key would fail them.
    for (int n = 1; n <= 12; ++n)
        texts.insert(QStringLiteral("main window, Label%1 as built").arg(n), f.label(n));
    texts.insert(QStringLiteral("main window, picture's accessible name"),
                 f.form.picture1()->accessibleName());
}

void addHelpWindow(Texts &texts)
{
    // Declared before the form that is given its services, so that it is destroyed after it.
    FakeServices fakes;
    const Form2 form(fakes.services());
    texts.insert(QStringLiteral("help window, title"), form.windowTitle());
    texts.insert(QStringLiteral("help window, Command1 (Close)"), form.command1()->text());
    texts.insert(QStringLiteral("help window, picture's accessible name"),
                 form.picture1()->accessibleName());
}

// A whole run as a user meets it, and Exit answered No, on one window.
void addRunAndExit(Texts &texts)
{
    Form19Fixture f;
    f.form.Form_Activate();
    // The answers are queued before the click because the boxes take them as they open. Cancel on
    // the experiments box leads to the quit question; No to that brings the experiments box back,
    // which gets 2, and the points box then gets 10.
    f.fakes.dialogs.answer(std::nullopt)
        .no()
        .answer(QStringLiteral("2"))
        .answer(QStringLiteral("10"));
    f.click();
    // Held by reference, as the Exit check further down counts on seeing the boxes opened after
    // this point as well.
    const auto &boxes = f.fakes.dialogs.shown();
    // The four are experiments, quit question, experiments again, points; boxes[2] repeats
    // boxes[0] and is not filed. With any other count the indexes could not be relied on, so
    // nothing is filed and the rows for these boxes fail as not shown.
    if (boxes.size() == 4) {
        addBox(texts, QStringLiteral("run, experiments box"), boxes[0], true);
        addBox(texts, QStringLiteral("run, quit question after Cancel"), boxes[1], false);
        addBox(texts, QStringLiteral("run, points box"), boxes[3], true);
    }
    // Only labels whose text follows from the answers are read here. The points are random, so the
    // labels that depend on how many fell inside are given chosen numbers at the end of this
    // function. Label7 and Label11 both read 2, the number asked for and the number of the last
    // experiment.
    texts.insert(QStringLiteral("run completed, Label4 (stop hint)"), f.label(4));
    texts.insert(QStringLiteral("run completed, Label7 (experiments)"), f.label(7));
    texts.insert(QStringLiteral("run completed, Label9 (points)"), f.label(9));
    texts.insert(QStringLiteral("run completed, Label11 (experiment number)"), f.label(11));

    // Stop at the first point: nothing finished to tell of.
    bool stopped = false;
    // Presses Stop on the first turn only: exchange() returns the old value, false once and true
    // from then on, so later turns do nothing.
    f.fakes.slices.onTurn = [&f, &stopped](int) {
        if (!std::exchange(stopped, true))
            f.form.Command4_Click();
    };
    f.run(QStringLiteral("1"), QStringLiteral("10"));
    // The handler refers to local variables and belongs to the stopped run alone.
    f.fakes.slices.onTurn = nullptr;
    texts.insert(QStringLiteral("run stopped, Label4"), f.label(4));
    // The result of a run reaches a screen reader as the accessible description of the Experiment
    // button.
    texts.insert(QStringLiteral("told after a run stopped at its first point"),
                 f.form.command(2)->accessibleDescription());

    // The stopped run opened boxes of its own, so the quit question is found by its place after
    // those counted here and not by a fixed index.
    const std::size_t before = boxes.size();
    // Has to be queued before Command1_Click(), which opens the question.
    f.fakes.dialogs.no();
    f.form.Command1_Click();
    if (boxes.size() == before + 1)
        addBox(texts, QStringLiteral("Exit, quit question"), boxes[before], false);

    // The number labels as their rules write them, for numbers of our own.
    f.form.label(1)->setNumbers({7, 10, 0.0});
    texts.insert(QStringLiteral("Label1 for point 7 of 10"), f.label(1));
    f.form.label(2)->setNumbers({0, 0, 0.0});
    texts.insert(QStringLiteral("Label2 for 0 inside"), f.label(2));
    // The approximation is four times the share of points inside: 4 × 8 / 10 = 3.2, written with
    // fourteen decimals as 3.20000000000000.
    f.form.label(3)->setNumbers({8, 10, 0.0});
    texts.insert(QStringLiteral("Label3 for 8 inside of 10"), f.label(3));
    // The average is the third number; the two counts play no part in the text expected here.
    f.form.label(5)->setNumbers({0, 0, 3.1});
    texts.insert(QStringLiteral("Label5 for an average of 3.1"), f.label(5));
}

// What a screen reader is told of a run whose points are random, for
// figures of our own.
void addToldResults(Texts &texts)
{
    // The first argument says whether the run was stopped, the second how many experiments were
    // finished, the third their average. Stopping before any is finished has a wording of its own
    // without an average, which addRunAndExit() reads from a real run.
    texts.insert(QStringLiteral("told after 2 experiments completed, average 3.2"),
                 runResultText(false, 2, 3.2));
    texts.insert(QStringLiteral("told after a run stopped with 1 experiment finished, average 4"),
                 runResultText(true, 1, 4.0));
}

// Files both pages by position, counted from 1 as in the table. Blank lines count as well, so a
// line put in or taken out shifts those after it and their rows fail from there on.
void addPages(Texts &texts)
{
    // The help page is compared as the lines pageLines() makes of it, the explanation page as the
    // separate pieces of its table, so that a change in where a piece begins is noticed too.
    const QStringList help = pageLines(helpPage());
    for (int i = 0; i < help.size(); ++i)
        texts.insert(QStringLiteral("help page, line %1").arg(i + 1), help[i]);
    const TextPage &explanation = explanationPage();
    for (std::size_t i = 0; i < explanation.size(); ++i)
        texts.insert(QStringLiteral("explanation page, piece %1").arg(i + 1), explanation[i].text);
}

void addStartUpLines(Texts &texts)
{
    // Stands in for the environment and answers every name with an empty value, so the text does
    // not depend on the DISPLAY of the machine running the test.
    const EnvironmentLookup nothingSet = [](const char *) { return QByteArray(); };
    texts.insert(QStringLiteral("start-up, no display and DISPLAY unset"),
                 QString::fromStdString(noDisplayLine({}, nothingSet)));
    // Filed with the newline it ends in, which its row spells out; the row for the missing display
    // has none.
    texts.insert(QStringLiteral("start-up, no Japanese font"), fontLine);
}

} // namespace

// Compares the table with the program in both directions: each row must match a text that was
// collected, and each collected text must have a row. Everything is collected once, before the
// first comparison, so the rows only look texts up and open no windows themselves.
class TestShownTexts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this by its name, once, before the other slots and their data functions.
    void initTestCase();
    void eachTextIsShownAsWritten_data();
    void eachTextIsShownAsWritten();
    void noTextIsShownWithoutARowHere();

private:
    // What the program showed, by place. Inserting under a key already there replaces its text, so
    // every place needs a key of its own or one text would go unchecked.
    Texts shown_;
};

void TestShownTexts::initTestCase()
{
    installJapaneseFontSubstitutes();
    addMainWindowAsBuilt(shown_);
    addHelpWindow(shown_);
    addRunAndExit(shown_);
    addToldResults(shown_);
    addPages(shown_);
    // Needs fontLine, which main() has filled by now.
    addStartUpLines(shown_);
}

void TestShownTexts::eachTextIsShownAsWritten_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    // Makes one test row for each table entry, named after its place, so a failure says at once
    // which text differs.
    for (const Shown &row : expectedTexts)
        QTest::newRow(row.where) << QString::fromLatin1(row.where) << QString::fromUtf16(row.text);
}

void TestShownTexts::eachTextIsShownAsWritten()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    // Asked first because value() returns an empty string for an unknown key. Without it a row
    // that expects an empty text, such as "main window, Label1 as built", would pass even if
    // nothing had been read there.
    QVERIFY2(shown_.contains(where), "the program showed nothing there");
    QCOMPARE(shown_.value(where), text);
}

// A page that grew a line, or a box more in the run, is a text with no
// row above.
void TestShownTexts::noTextIsShownWithoutARowHere()
{
    // Starts from all the places collected and strikes out those with a row; what remains is
    // listed in the failure message, in sorted order as QMap keeps its keys.
    QStringList unpinned = shown_.keys();
    for (const Shown &row : expectedTexts)
        unpinned.removeAll(QString::fromLatin1(row.where));
    QVERIFY2(unpinned.isEmpty(), qPrintable(unpinned.join(QStringLiteral("; "))));
}

// Written out in place of QTEST_MAIN, which would construct the application before
// missingFontLine() could run.
int main(int argc, char *argv[])
{
    fontLine = missingFontLine();
    QApplication app(argc, argv);
    TestShownTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_showntexts.moc"
