#pragma once

#include "experiment/experimentrun.h"
#include "tests/support/fakes.h"
#include "tests/support/recordingrunwindow.h"

namespace quorvex::testing {

// A run on a recording window (its picture at the given device pixel
// ratio) with scripted services, its clock timed by the run's points; the
// script is filled in by each test.
struct RunFixture {
    explicit RunFixture(qreal devicePixelRatio = 1.0) : window(devicePixelRatio)
    {
        fakes.clock.points = [this] { return run.pointsWorkedOut(); };
    }

    FakeRunServices fakes;
    RecordingRunWindow window;
    ExperimentRun run{window, fakes.services()};

    QString buttons() const { return window.buttons(); }
    QString label(RunLabel label) const { return window.label(label); }
    const QImage &image() const { return window.image(); }
    Canvas &picture() { return window.picture(); }
    RunFields &fields() { return run.fields(); }
    // A click on Experiment, and the event loop until the run is over.
    void click()
    {
        run.Command2_Click();
        fakes.slices.runUntilIdle();
    }
    // A whole click with the given answers to the two questions.
    void start(const QString &experiments, const QString &points)
    {
        fakes.dialogs.answer(experiments).answer(points);
        click();
    }
};

} // namespace quorvex::testing
