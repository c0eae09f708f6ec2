#pragma once

// What the benches share: the real main window driven from a script.

#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "desktop/systemclock.h"
#include "main_window/form19.h"
#include "services/services.h"
#include "tests/support/fakes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace quorvex::bench {

using Steady = std::chrono::steady_clock;

inline double secondsSince(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// The program's own window, slice loop and clock, but scripted answers and
// no sound.
struct Harness {
    testing::ScriptedDialogs dialogs;
    testing::RecordingCuePlayer cues;
    testing::RecordingWindowSwitching windows;
    QtProgramLifetime lifetime;
    QtSliceLoop slices{lifetime};
    SystemClock clock;
    Form19 form{Services{dialogs, cues, slices, clock, lifetime, windows}};

    Harness()
    {
        form.show();
        form.Form_Activate();
        QCoreApplication::processEvents();
    }

    // The click on Experiment, which returns once the questions are
    // answered; the points are still to come.
    void click(int experiments, int points)
    {
        dialogs.answer(QString::number(experiments)).answer(QString::number(points));
        form.Command2_Click();
    }

    // The event loop as exec() turns it, until the run has ended. Called
    // outside any exec(), like the click, so the slices run at the loop
    // level they were started from; the test of running() after a pass is
    // all this adds to what the program's own loop does.
    void untilRunEnds()
    {
        while (form.run().running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // What the run's end left to the event loop, its last frame's paint
    // above all, handled outside any timing: else whatever is timed next
    // pays for it.
    void settle()
    {
        for (int pass = 0; pass < 2; ++pass)
            QCoreApplication::processEvents();
    }

    // Points a second of one whole run, from the click to its end, the
    // points counted as the run counts them; a run that did not scatter
    // them all says so on standard error.
    double rate(int experiments, int points)
    {
        const std::int64_t before = form.run().pointsScattered();
        const auto start = Steady::now();
        click(experiments, points);
        untilRunEnds();
        const double seconds = secondsSince(start);
        settle();
        const std::int64_t scattered = form.run().pointsScattered() - before;
        if (scattered != std::int64_t(experiments) * points)
            std::fprintf(stderr, "%s: a run of %d x %d scattered %lld points\n",
                         qPrintable(QCoreApplication::applicationName()), experiments, points,
                         static_cast<long long>(scattered));
        return double(scattered) / seconds;
    }
};

} // namespace quorvex::bench
