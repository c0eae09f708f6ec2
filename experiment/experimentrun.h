#pragma once

#include "pointgenerator.h"
#include "runfields.h"
#include "services.h"

#include <cstdint>

namespace quorvex {

class Canvas;
class RunWindow;

// The Experiment button's whole run: the two questions, the experiments
// and their points, one yield to the event queue before every point. The
// run owns its fields; the window only shows what the run tells it.
class ExperimentRun {
public:
    ExperimentRun(RunWindow &window, const Services &services);

    // The click on Experiment. A click that arrives while a run is under
    // way (inside its yield) does not start a second run on the same
    // counters: the running one takes its stop path and a fresh run then
    // starts, as if clicked anew.
    void Command2_Click();

    bool running() const { return running_; }

    // The window's handlers set StopFlag (Stop) and QuitAnswer (Exit) here.
    RunFields &fields() { return fields_; }
    const RunFields &fields() const { return fields_; }

private:
    enum class Outcome { Finished, Stopped, Restart, ProgramEnded };

    Outcome runOnce();
    // Asks one of the two questions until its answer is usable; false when
    // the program has ended instead.
    bool AskNumber(int row);
    // The point's reseed takes the reading its yield was paced by.
    void ScatterPoint(double secondsSinceMidnight, Canvas &picture);
    void ShowPointResults();
    void ShowExperimentResults(std::int16_t experimentIndex, double &estimateSum);
    void endRun();

    RunWindow &window_;
    RunFields fields_;
    Services services_;
    PointGenerator generator_;
    bool running_ = false;
    bool restartRequested_ = false;
};

} // namespace quorvex
