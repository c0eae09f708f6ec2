// Times whole runs of the real main window on the offscreen platform, with
// the real yield and clock and scripted answers. Prints a table; not a test.
#include "clock.h"
#include "eventpump.h"
#include "fakes.h"
#include "form19.h"
#include "localisation.h"
#include "programlifetime.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace quorvex;

namespace {

double pointsPerSecond(int experiments, int points)
{
    testing::ScriptedDialogs dialogs;
    testing::RecordingCuePlayer cues;
    ProgramLifetime lifetime;
    QtEventPump pump(lifetime);
    SystemClock clock;
    testing::RecordingWindowSwitching windows;
    Form19 form(Services{dialogs, cues, pump, clock, lifetime, windows});
    form.show();
    QCoreApplication::processEvents();
    dialogs.answer(QString::number(experiments)).answer(QString::number(points));
    QElapsedTimer timer;
    timer.start();
    form.Command2_Click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return double(experiments) * points / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installJapaneseFontSubstitutes();
    std::printf("| run | points a second |\n|---|---|\n");
    for (const auto &[experiments, points] : {std::pair{1, 10000}, std::pair{10, 10000}})
        std::printf("| %d x %d | %.0f |\n", experiments, points, pointsPerSecond(experiments, points));
    return 0;
}
