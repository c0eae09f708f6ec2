#pragma once

#include "experimentrun.h"
#include "fakes.h"
#include "recordingrunwindow.h"

namespace quorvex::testing {

// A run on a recording window with scripted services; the script is
// filled in by each test.
struct RunFixture {
    FakeServices fakes;
    RecordingRunWindow window;
    ExperimentRun run{window, fakes.services()};

    QString buttons() const { return window.buttons(); }
    QString label(RunLabel label) const { return window.label(label); }
    const QImage &image() const { return window.image(); }
    RunFields &fields() { return run.fields(); }
    // Runs a whole click with the given answers to the two questions.
    void start(const QString &experiments, const QString &points)
    {
        fakes.dialogs.answer(experiments).answer(points);
        run.Command2_Click();
    }
};

} // namespace quorvex::testing
