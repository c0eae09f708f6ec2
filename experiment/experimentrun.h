#pragma once

#include "experiment/pointscatter.h"
#include "experiment/runfields.h"
#include "rules/pointgenerator.h"
#include "services/services.h"
#include "services/sliceloop.h"

#include <cstdint>

namespace quorvex {

class RunWindow;

// The Experiment button's whole run: the two questions, then the
// experiments and their points. The points are scattered in slices of
// half a millisecond that the event loop runs one after another, handling
// clicks and paints in between, so the handler of any enabled button runs
// between two points and Stop takes effect before the next one. The run
// owns its fields; the window only shows what the run tells it.
class ExperimentRun final : private SlicedWork {
public:
    ExperimentRun(RunWindow &window, const RunServices &services);
    ~ExperimentRun();
    ExperimentRun(const ExperimentRun &) = delete;
    ExperimentRun &operator=(const ExperimentRun &) = delete;

    // The click on Experiment: asks the two questions, then hands the
    // points to the event loop and returns. A click while the points of a
    // run are being scattered (possible after a refused number of points,
    // when Experiment stays enabled) does not start a second run on the
    // same counters: the running one takes its stop path, without the end
    // cue, and a fresh run starts as if clicked anew.
    void Command2_Click();

    // From the click until the run has ended or stopped, or the program
    // has ended.
    bool running() const { return phase_ != Phase::Idle; }
    // Every point this run object has plotted, over all its runs.
    std::int64_t pointsScattered() const { return pointsScattered_; }
    // Every point it has worked out, over all its runs: the plotted ones
    // and those worked out again, after a batch whose seed did not hold.
    std::int64_t pointsWorkedOut() const { return scatter_.workedOut(); }

    // The window's handlers set StopFlag (Stop) and QuitAnswer (Exit) here.
    RunFields &fields() { return fields_; }
    const RunFields &fields() const { return fields_; }

private:
    enum class Phase { Idle, Asking, Scattering };

    void begin();
    // Asks one of the two questions until its answer is usable; false when
    // the program has ended instead.
    bool AskNumber(int row);
    void beginExperiment();
    bool runSlice() override;
    // Scatters the current experiment's points until the slice that ends
    // at the steady time `sliceEnd` is over (false) or the experiment's
    // last point is plotted (true).
    bool ScatterPoints(double sliceEnd, bool &firstOfSlice);
    void ShowPointResults();
    void ShowExperimentResults();
    void takeStopPath();
    // The buttons and pointer back, and the result told, for a run that
    // completed or (`stopped`) took the stop path.
    void endRun(bool stopped);

    RunWindow &window_;
    RunFields fields_;
    RunServices services_;
    PointGenerator generator_;
    PointScatter scatter_;
    Phase phase_ = Phase::Idle;
    std::int16_t experimentIndex_ = 0;
    double estimateSum_ = 0.0;
    std::int64_t pointsScattered_ = 0;
};

} // namespace quorvex
