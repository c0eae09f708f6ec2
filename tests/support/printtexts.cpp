// Writes the texts the scripted tests look for on the screen (window
// titles, captions, the boxes' titles and prompts, the label prefixes, the
// quit question's buttons, the no-display line's start) as one JSON file,
// read by tests/support/texts.py. They are taken from the windows as the
// layouts build them, from RunText and from Qt's translation as the
// program installs it, so that the scripts keep no copies of their own.
//
//     quorvex_print_texts OUTPUT.json

#include "app/displayguard.h"
#include "app/localisation.h"
#include "desktop/qtdialogs.h"
#include "main_window/form19.h"
#include "rules/runtexts.h"
#include "tests/support/windowfakes.h"
#include "text_pages/form2.h"
#include "widgets/pacedlabel.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace quorvex;

namespace {

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "quorvex_print_texts: %s\n", why);
    std::exit(1);
}

QJsonObject helpWindowTexts(const Services &services)
{
    const Form2 form(services);
    return {{QStringLiteral("title"), form.windowTitle()},
            {QStringLiteral("Command1"), form.command1()->text()}};
}

QJsonObject mainWindowTexts(const Services &services)
{
    const Form19 form(services);
    QJsonObject texts{{QStringLiteral("title"), form.windowTitle()}};
    for (int n = 1; n <= 5; ++n)
        texts.insert(QStringLiteral("Command%1").arg(n), form.command(n)->text());
    // The captions the layout gives the labels before any run sets them.
    for (int n = 1; n <= 12; ++n)
        texts.insert(QStringLiteral("Label%1").arg(n), form.label(n)->caption());
    return texts;
}

QJsonObject runTexts()
{
    const auto s = [](QStringView text) { return text.toString(); };
    return {
        {QStringLiteral("experimentsPrompt"), s(RunText::experimentsPrompt)},
        {QStringLiteral("experimentsTitle"), s(RunText::experimentsTitle)},
        {QStringLiteral("pointsPrompt"), s(RunText::pointsPrompt)},
        {QStringLiteral("pointsTitle"), s(RunText::pointsTitle)},
        {QStringLiteral("quitPrompt"), s(RunText::quitPrompt)},
        {QStringLiteral("quitTitleInRun"), s(RunText::quitTitleInRun)},
        {QStringLiteral("quitTitleOnExit"), s(RunText::quitTitleOnExit)},
        {QStringLiteral("stopHint"), s(RunText::stopHint)},
        {QStringLiteral("plottedPrefix"), s(RunText::plottedPrefix)},
        {QStringLiteral("plottedSeparator"), s(RunText::plottedSeparator)},
        {QStringLiteral("insidePrefix"), s(RunText::insidePrefix)},
        {QStringLiteral("pointEstimatePrefix"), s(RunText::pointEstimatePrefix)},
        {QStringLiteral("averagePrefix"), s(RunText::averagePrefix)},
    };
}

// What a screen reader names the buttons of the program's own quit box,
// opened as Exit opens it and answered No at once. Empty where Qt's
// Japanese translation is not installed: the buttons would read in
// English, which is not what the program is meant to show, so the tests
// that look for them fail rather than check the English.
QJsonObject quitBoxButtons(bool translated)
{
    if (!translated)
        return {};
    QJsonObject names;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            fail("the quit box did not open");
        const auto name = [box](QMessageBox::StandardButton which) {
            QAccessibleInterface *button =
                QAccessible::queryAccessibleInterface(box->button(which));
            if (!button)
                fail("the quit box's buttons have no accessible interface");
            return button->text(QAccessible::Name);
        };
        names.insert(QStringLiteral("Yes"), name(QMessageBox::Yes));
        names.insert(QStringLiteral("No"), name(QMessageBox::No));
        seen = true;
        box->button(QMessageBox::No)->click();
    });
    QtDialogs dialogs;
    dialogs.yesNoBox(RunText::quitPrompt.toString(), RunText::quitTitleOnExit.toString());
    if (!seen)
        fail("the quit box closed before its buttons were read");
    return names;
}

void saysFaultsOnly(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quorvex_print_texts: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvex_print_texts OUTPUT.json\n");
        return 2;
    }
    // A build step: no display, whatever the environment says, and quiet
    // but for faults; the offscreen platform warns of what it lacks.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(saysFaultsOnly);
    QApplication app(argc, argv);
    const bool translated = installQtJapaneseTranslations(app);

    testing::FakeServices fakes;
    const Services services = fakes.services();
    const QJsonObject texts{
        {QStringLiteral("Form2"), helpWindowTexts(services)},
        {QStringLiteral("Form19"), mainWindowTexts(services)},
        {QStringLiteral("RunText"), runTexts()},
        {QStringLiteral("QtTranslation"), quitBoxButtons(translated)},
        {QStringLiteral("DisplayGuard"),
         QJsonObject{
             {QStringLiteral("noDisplayLineStart"),
              QString::fromUtf8(noDisplayLineStart.data(), qsizetype(noDisplayLineStart.size()))}}},
    };

    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray json = QJsonDocument(texts).toJson(QJsonDocument::Indented);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json) != json.size() ||
        !out.commit())
        fail("cannot write the output file");
    return 0;
}
