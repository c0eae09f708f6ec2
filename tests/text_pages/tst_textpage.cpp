/*
 * Checks the two printed pages, the help text and the explanation, first as data and then as
 * pixels. The data tests walk the pieces of a page, where a piece can set a colour and can end its
 * line, and compare line counts, indents, spaces and colours with fixed tables. The drawing tests
 * build a canvas of the matching window's size, fit its font to the page's lines, print, and then
 * measure widths or scan the image. Piece numbers ("row") and line numbers ("line") both count
 * from one, and they differ on the explanation, where some lines are made of several pieces.
 */
#include "drawing/canvas.h"
#include "drawing/palette.h"
#include "layout/layoutcontrols.h"
#include "text_pages/textpage.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <memory>

using namespace quorvex;

namespace {

// One UTF-16 unit, so counting characters in a string counts these indent spaces directly.
const QChar ideographicSpace(0x3000);

// Counts the leading ideographic spaces. An empty text gives 0, and a text of nothing but such
// spaces gives its whole length, because the size test comes before the character is read.
int indentOf(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == ideographicSpace)
        ++n;
    return n;
}

// The help window's picture: 597 x 453 pixels inside its border, in twips.
std::unique_ptr<Canvas> helpSurface()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(11.25);
    // 597 pixels at 15 twips each make 8955 units across, so a print position of 8955 is the right
    // edge.
    return std::make_unique<Canvas>(QSize(597, 453), QSizeF(597 * 15, 453 * 15), 1.0,
                                    qRgb(255, 255, 255), font);
}

// The main window's picture in its face, at the explanation's 12 points,
// as its caller leaves it before printing.
std::unique_ptr<Canvas> explanationSurface()
{
    auto canvas =
        std::make_unique<Canvas>(QSize(349, 325), QSizeF(3000, 3000), 1.0, qRgb(255, 255, 255),
                                 QFont(QStringLiteral("ＭＳ Ｐゴシック")));
    // The font is read, resized and set again, so the face given to the constructor stays and the
    // size alone changes.
    QFont font = canvas->font();
    font.setPointSizeF(12);
    canvas->setFont(font);
    return canvas;
}

std::unique_ptr<Canvas> surfaceFor(const QString &page)
{
    // Any name other than "help" gets the explanation's surface. pageNamed() decides the same way,
    // so a page and its surface stay paired as long as both tests agree.
    return page == QLatin1String("help") ? helpSurface() : explanationSurface();
}

const TextPage &pageNamed(const QString &page)
{
    return page == QLatin1String("help") ? helpPage() : explanationPage();
}

// How far the widest line reaches, in logical pixels, when its pieces are
// drawn one after the other on the canvas in `font`.
qreal widestDrawnLine(Canvas &canvas, const TextPage &page, const QFont &font)
{
    // Turns canvas units into logical pixels so that the result can be compared with innerWidth().
    // On the help surface this is 597 / 8955, or 1/15; on the main picture it is 349 / 3000.
    const qreal pixelsPerUnit =
        canvas.image().width() / canvas.image().devicePixelRatio() / canvas.units().width();
    // The font stays set on the canvas and the drawing is wiped, so callers read what they need
    // from the canvas before they measure.
    canvas.setFont(font);
    qreal widest = 0;
    canvas.clear();
    for (const PrintOp &op : page) {
        canvas.printPiece(op.text);
        // Pieces before this one have moved the position along, so x here is the width of the
        // whole line. Clearing takes the position back to the left edge for the next line. A last
        // piece that did not end its line would go unmeasured.
        if (op.endsLine) {
            widest = std::max(widest, canvas.position().x() * pixelsPerUnit);
            canvas.clear();
        }
    }
    return widest;
}

qreal innerWidth(const Canvas &canvas)
{
    return canvas.image().width() / canvas.image().devicePixelRatio();
}

// Fitting starts from the font the canvas has at the moment of the call, so a call after setFont()
// fits that newer font.
QFont fittedFont(const Canvas &canvas, const TextPage &page)
{
    return fitFontToWidth(canvas.font(), pageLines(page), innerWidth(canvas), canvas.image());
}

} // namespace

// Qt Test runs the private slots as tests, in the order of declaration, and calls a slot named
// with _data first to fill the table for the test of the same name.
class TestTextPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void helpPageIsTwentySixWholeLinesInTheDefaultColour();
    void helpPageHasAnEmptyLineBeforeEachHeadingAndNowhereElse();
    void helpLinesBeginWithTheirIndents_data();
    void helpLinesBeginWithTheirIndents();
    void rowsKeepTheirAsciiSpacesAndParentheses_data();
    void rowsKeepTheirAsciiSpacesAndParentheses();

    void explanationMakesEighteenLinesWithTheMethodNameInLineThree();
    void explanationLinesHaveTheirColoursFromLeftToRight_data();
    void explanationLinesHaveTheirColoursFromLeftToRight();
    void formulaLeadersHaveTheirDots_data();
    void formulaLeadersHaveTheirDots();
    void printingPutsRedAndBlackPiecesSideBySideOnOneLine_data();
    void printingPutsRedAndBlackPiecesSideBySideOnOneLine();

    void fittingKeepsAFontInWhichEveryLineFits();
    void noLineIsCutOffAfterFitting_data();
    void noLineIsCutOffAfterFitting();
    void fittingChangesTheFontOnlyWhereALineIsTooWide_data();
    void fittingChangesTheFontOnlyWhereALineIsTooWide();
    void fittedPrintingDrawsInTheFittedFontAndKeepsTheCanvasFont();

private:
    // Kept out of the slots, or Qt Test would run it as a test of its own.
    void addSurfaces();
};

void TestTextPage::initTestCase()
{
    // Runs once before the first test, because the surfaces ask for a Japanese face by name and
    // the substitutes have to be in place when that name is resolved.
    installJapaneseFontSubstitutes();
}

void TestTextPage::helpPageIsTwentySixWholeLinesInTheDefaultColour()
{
    const TextPage &page = helpPage();
    QCOMPARE(page.size(), std::size_t(26));
    for (const PrintOp &op : page) {
        // As each piece ends its line, piece number and line number are the same on this page. The
        // indent and spacing tables below count on that.
        QVERIFY2(op.endsLine, qPrintable(op.text));
        // A colour of -1 means that the piece sets none and keeps the one in force.
        QCOMPARE(op.colour, -1);
    }
    QCOMPARE(pageLines(page).size(), 26);
}

void TestTextPage::helpPageHasAnEmptyLineBeforeEachHeadingAndNowhereElse()
{
    const QStringList lines = pageLines(helpPage());
    QList<int> empty;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].isEmpty())
            empty.append(i + 1);
    QCOMPARE(empty, QList<int>({1, 7, 19}));
    QCOMPARE(lines[1], QStringLiteral("　【問　　題】"));
    QCOMPARE(lines[7], QStringLiteral("　【実験の考え方】"));
    QCOMPARE(lines[19], QStringLiteral("　【操作方法】"));
    QVERIFY(!lines.last().isEmpty());
}

void TestTextPage::helpLinesBeginWithTheirIndents_data()
{
    // A sentence's first row is indented one ideographic space more than
    // the rows that continue it; a row that continues (continues > 0) has
    // the number of the row whose unfinished sentence it carries on.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("continues");

    QTest::newRow("row 2, heading of the problem") << 2 << 1 << 0;
    QTest::newRow("row 3, sentence of the problem") << 3 << 8 << 0;
    QTest::newRow("row 6, last sentence of the problem") << 6 << 8 << 0;
    QTest::newRow("row 8, heading of the idea") << 8 << 1 << 0;
    QTest::newRow("row 9, sentence of the idea") << 9 << 8 << 0;
    QTest::newRow("row 10 continues row 9") << 10 << 7 << 9;
    QTest::newRow("row 11, next sentence") << 11 << 8 << 0;
    QTest::newRow("row 12 continues row 11") << 12 << 7 << 11;
    QTest::newRow("row 13, the proportion") << 13 << 8 << 0;
    QTest::newRow("row 14 continues row 13") << 14 << 7 << 13;
    QTest::newRow("row 18, last sentence of the idea") << 18 << 8 << 0;
    QTest::newRow("row 20, heading of the operation") << 20 << 1 << 0;
    QTest::newRow("row 21, instruction") << 21 << 9 << 0;
    QTest::newRow("row 22, instruction") << 22 << 9 << 0;
    QTest::newRow("row 23 continues row 22") << 23 << 8 << 22;
    QTest::newRow("row 24, instruction") << 24 << 9 << 0;
    QTest::newRow("row 25 continues row 24") << 25 << 8 << 24;
    QTest::newRow("row 26, last instruction") << 26 << 9 << 0;
}

void TestTextPage::helpLinesBeginWithTheirIndents()
{
    QFETCH(int, row);
    QFETCH(int, indent);
    QFETCH(int, continues);
    const TextPage &page = helpPage();
    // Row 10 is read from index 9. at() checks the range, so a wrong row number in the table
    // throws instead of reading past the page.
    const QString &text = page.at(std::size_t(row - 1)).text;
    QCOMPARE(indentOf(text), indent);
    // Without this a row made of nothing but its indent would pass the comparison above.
    QVERIFY(text.size() > indent);
    if (continues > 0) {
        // Its sentence began on a row that did not end it.
        const QString &before = page.at(std::size_t(continues - 1)).text;
        // For row 10 this looks at row 9: if that row closed with a full stop, row 10 would be
        // starting a sentence and its smaller indent would be wrong.
        QVERIFY2(!before.endsWith(QStringLiteral("。")), qPrintable(before));
    }
}

void TestTextPage::rowsKeepTheirAsciiSpacesAndParentheses_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("closing");

    // The proportion's parentheses balance over two rows, not within one: 3 + 1 opening and 2 + 2
    // closing in rows 13 and 14.
    QTest::newRow("help row 13, the proportion") << "help" << 13 << 0 << 3 << 2;
    QTest::newRow("help row 14, its continuation") << "help" << 14 << 0 << 1 << 2;
    QTest::newRow("help row 15") << "help" << 15 << 1 << 0 << 0;
    QTest::newRow("help row 16") << "help" << 16 << 1 << 0 << 0;
    QTest::newRow("help row 17") << "help" << 17 << 1 << 0 << 0;
    QTest::newRow("help row 18") << "help" << 18 << 1 << 0 << 0;
    QTest::newRow("explanation row 6, side 2r") << "explanation" << 6 << 2 << 0 << 0;
    QTest::newRow("explanation row 7, radius r") << "explanation" << 7 << 2 << 0 << 0;
    QTest::newRow("explanation row 11, n : m") << "explanation" << 11 << 1 << 0 << 0;
    QTest::newRow("explanation row 14, first formula") << "explanation" << 14 << 6 << 0 << 0;
    QTest::newRow("explanation row 18, second formula") << "explanation" << 18 << 0 << 1 << 1;
    QTest::newRow("explanation row 21, n and m") << "explanation" << 21 << 3 << 0 << 0;
}

void TestTextPage::rowsKeepTheirAsciiSpacesAndParentheses()
{
    QFETCH(QString, page);
    QFETCH(int, row);
    QFETCH(int, spaces);
    QFETCH(int, opening);
    QFETCH(int, closing);
    const QString &text = pageNamed(page).at(std::size_t(row - 1)).text;
    QCOMPARE(text.count(QLatin1Char(' ')), spaces);
    QCOMPARE(text.count(QLatin1Char('(')), opening);
    QCOMPARE(text.count(QLatin1Char(')')), closing);
    // Nothing was turned into its full-width twin.
    QCOMPARE(text.count(QChar(0xFF08)) + text.count(QChar(0xFF09)), 0);
}

void TestTextPage::explanationMakesEighteenLinesWithTheMethodNameInLineThree()
{
    const TextPage &page = explanationPage();
    QCOMPARE(page.size(), std::size_t(22));
    const QStringList lines = pageLines(page);
    QCOMPARE(lines.size(), 18);
    QVERIFY(lines[0].isEmpty());
    QCOMPARE(lines[1], QStringLiteral("　　　確率を利用して図形の面積や体積を求める"));
    QCOMPARE(lines[2], QStringLiteral("　　方法をモンテカルロ法といいます。"));
    QCOMPARE(page[3].text, QStringLiteral("モンテカルロ法"));
    QCOMPARE(lines.last(), QStringLiteral("　　の近似値がわかるというわけです。"));
}

void TestTextPage::explanationLinesHaveTheirColoursFromLeftToRight_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<int>>("colours");

    const int black = PaletteColour::Black, red = PaletteColour::LightRed;
    QTest::newRow("line 2, first text") << 2 << QList<int>{black};
    QTest::newRow("line 3, the method's name between black pieces")
        << 3 << QList<int>{black, red, black};
    QTest::newRow("line 11, plain text") << 11 << QList<int>{black};
    QTest::newRow("line 12, first formula and its leader") << 12 << QList<int>{red, black};
    QTest::newRow("line 13, back in black") << 13 << QList<int>{black};
    QTest::newRow("line 15, second formula and its leader") << 15 << QList<int>{red, black};
    QTest::newRow("line 18, last text") << 18 << QList<int>{black};
}

void TestTextPage::explanationLinesHaveTheirColoursFromLeftToRight()
{
    QFETCH(int, line);
    QFETCH(QList<int>, colours);
    // Walk the page as the surface does: a colour holds until the next one.
    int current = -1, onLine = 1;
    // Gets one entry per piece, so two black pieces side by side would give black twice; the pixel
    // test further down merges them.
    QList<int> found;
    for (const PrintOp &op : explanationPage()) {
        if (op.colour != -1)
            current = op.colour;
        if (onLine == line)
            found.append(current);
        // The count goes up after the piece is recorded, since the piece that ends a line still
        // belongs to it. The colour is not reset here, so a line that sets none reports the one
        // carried over.
        if (op.endsLine)
            ++onLine;
    }
    QCOMPARE(found, colours);
}

void TestTextPage::formulaLeadersHaveTheirDots_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QString>("mark");
    QTest::newRow("first formula, mark ①") << 15 << 7 << QStringLiteral("①");
    QTest::newRow("second formula, mark ②") << 19 << 10 << QStringLiteral("②");
}

void TestTextPage::formulaLeadersHaveTheirDots()
{
    QFETCH(int, row);
    QFETCH(int, dots);
    QFETCH(QString, mark);
    const TextPage &page = explanationPage();
    // The row names the leader, and the formula is the piece before it: for row 15 the leader is
    // index 14 and the formula index 13.
    const PrintOp &formula = page.at(std::size_t(row - 2));
    const PrintOp &leader = page.at(std::size_t(row - 1));
    // If the formula ended its line, the leader would be printed below it instead of to its right.
    QVERIFY(!formula.endsLine);
    QCOMPARE(formula.colour, int(PaletteColour::LightRed));
    QVERIFY(leader.endsLine);
    QCOMPARE(leader.colour, int(PaletteColour::Black));
    // For the first formula this is one space, seven half-width dots, one space and the mark, 10
    // characters in all.
    QCOMPARE(leader.text, QString(ideographicSpace) + QString(dots, QChar(0xFF65)) +
                              QString(ideographicSpace) + mark);
}

void TestTextPage::printingPutsRedAndBlackPiecesSideBySideOnOneLine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<QRgb>>("colours");
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);
    QTest::newRow("line 2, all black") << 2 << QList<QRgb>{black};
    QTest::newRow("line 3, red between black") << 3 << QList<QRgb>{black, red, black};
    QTest::newRow("line 12, red formula then black leader") << 12 << QList<QRgb>{red, black};
    QTest::newRow("line 15, red formula then black leader") << 15 << QList<QRgb>{red, black};
}

void TestTextPage::printingPutsRedAndBlackPiecesSideBySideOnOneLine()
{
    QFETCH(int, line);
    QFETCH(QList<QRgb>, colours);
    auto canvas = explanationSurface();
    // Measured with the font the page will really be printed in, and against the image, so that
    // the line height matches the image's resolution.
    const qreal height =
        QFontMetricsF(fittedFont(*canvas, explanationPage()), &canvas->image()).height();
    printFittedPage(*canvas, explanationPage());
    // The scan below looks for pure red and pure black, so these checks tie those two values to
    // the palette before any pixel is read.
    QCOMPARE(paletteRgb(PaletteColour::LightRed), qRgb(255, 0, 0));
    QCOMPARE(paletteRgb(PaletteColour::Black), qRgb(0, 0, 0));

    // The colours met from left to right in the line's band, each run of
    // columns of one colour counted once; antialiased edges count as none.
    const QImage &image = canvas->image();
    const int top = int(std::ceil((line - 1) * height)), bottom = int(std::floor(line * height));
    QList<QRgb> found;
    // Columns form the outer loop, which makes the order of the finds the order from left to
    // right.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            // The alpha bits are set to opaque because qRgb() gives opaque values and the
            // comparison covers all 32 bits.
            const QRgb p = image.pixel(x, y) | 0xff000000u;
            const bool inked = p == qRgb(0, 0, 0) || p == qRgb(255, 0, 0);
            if (inked && (found.isEmpty() || found.last() != p))
                found.append(p);
        }
    }
    QCOMPARE(found, colours);
}

void TestTextPage::fittingKeepsAFontInWhichEveryLineFits()
{
    auto canvas = helpSurface();
    const QFont font = canvas->font();
    // The width is given by hand, 800 against the surface's 597 pixels, to leave room for the
    // longest line at the full 11.25 points.
    const QFont fitted = fitFontToWidth(font, pageLines(helpPage()), 800, canvas->image());
    QCOMPARE(fitted, font);
    QCOMPARE(fitted.pointSizeF(), 11.25);
}

void TestTextPage::addSurfaces()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("help page on the help window's picture") << "help";
    QTest::newRow("explanation on the main window's picture") << "explanation";
}

void TestTextPage::noLineIsCutOffAfterFitting_data()
{
    addSurfaces();
}

void TestTextPage::noLineIsCutOffAfterFitting()
{
    QFETCH(QString, page);
    auto canvas = surfaceFor(page);
    // The own and the fitted font are both taken before the first measurement, which replaces the
    // canvas font.
    const QFont own = canvas->font();
    const QFont fitted = fittedFont(*canvas, pageNamed(page));
    const qreal width = innerWidth(*canvas);
    const qreal widest = widestDrawnLine(*canvas, pageNamed(page), fitted);
    QVERIFY2(widest <= width, qPrintable(QString::number(widest)));
    // Fitting may change the size but not the face. QFontInfo reports the family in use after
    // substitution, not the one asked for.
    QCOMPARE(QFontInfo(fitted).family(), QFontInfo(own).family());
    QVERIFY(fitted.pointSizeF() <= own.pointSizeF());
    // Narrowed no more than needed: one device pixel more and a line
    // would not fit any more.
    if (fitted != own) {
        QFont larger = fitted;
        // A point is 1/72 inch, so at 96 dots per inch one pixel is 0.75 points: from 10.5 points,
        // or 14 pixels, this goes to 11.25 points, or 15 pixels.
        larger.setPointSizeF(fitted.pointSizeF() + 72.0 / 96.0);
        QVERIFY(widestDrawnLine(*canvas, pageNamed(page), larger) > width);
    }
}

void TestTextPage::fittingChangesTheFontOnlyWhereALineIsTooWide_data()
{
    // IPAPGothic at the help page's 11.25 points makes some of its lines
    // wider than the surface; at the explanation's 12 points on the main
    // picture every line fits, so the layout's size is kept there.
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("tooWide");
    QTest::newRow("help window") << "help" << true;
    QTest::newRow("explanation on the main window's picture") << "explanation" << false;
}

void TestTextPage::fittingChangesTheFontOnlyWhereALineIsTooWide()
{
    QFETCH(QString, page);
    QFETCH(bool, tooWide);
    auto canvas = surfaceFor(page);
    // Measuring with the canvas's own font leaves that font in place, so the fitting below still
    // starts from it.
    const qreal widest = widestDrawnLine(*canvas, pageNamed(page), canvas->font());
    QCOMPARE(widest > innerWidth(*canvas), tooWide);
    // Both comparisons expect the same flag, which ties a changed font to a line that is really
    // too wide when drawn.
    QCOMPARE(fittedFont(*canvas, pageNamed(page)) != canvas->font(), tooWide);
}

void TestTextPage::fittedPrintingDrawsInTheFittedFontAndKeepsTheCanvasFont()
{
    auto fittedPrint = helpSurface();
    const QFont own = fittedPrint->font();
    printFittedPage(*fittedPrint, helpPage());
    // Fitting must not leak into the canvas: a second fitted print would otherwise start from the
    // already reduced font.
    QCOMPARE(fittedPrint->font(), own);

    auto reference = helpSurface();
    // Does the same work in separate steps, fitting, setting the font and plain printing, so equal
    // images show that the fitted print used exactly this font.
    reference->setFont(fittedFont(*reference, helpPage()));
    printPage(*reference, helpPage());
    QCOMPARE(fittedPrint->image(), reference->image());

    auto unfitted = helpSurface();
    printPage(*unfitted, helpPage());
    // Holds in both cases: if fitting changed the font the plain print must look different, and if
    // it kept the font the two images must be equal.
    QCOMPARE(unfitted->image() == fittedPrint->image(), reference->font() == own);
}

// Supplies main() with the application object that fonts need. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTextPage)
#include "tst_textpage.moc"
