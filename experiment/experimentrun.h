#pragma once

#include "pointgenerator.h"
#include "services.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quorvex {

class Canvas;

// The main window's form-level fields that a run uses; zero or empty when
// the window is made. Counters are 16-bit, as the run's arithmetic on them
// is checked against that range.
struct RunFields {
    // 1 when the user asked to stop; the run sets it back to 0 when it acts
    // on it, and never clears it at its start.
    std::int16_t StopFlag = 0;
    // Answer code of the last quit confirmation (AnswerYes or AnswerNo).
    std::int16_t QuitAnswer = 0;
    QString ExperimentAnswer;
    QString PointAnswer;
    std::int16_t ExperimentCount = 0;
    std::int16_t PointCount = 0;
    std::int16_t PointIndex = 0;
    std::int16_t InsideCount = 0;
    // Slot i holds the estimate of experiment i of the latest run; slot 0
    // is never written.
    std::vector<double> Estimates = std::vector<double>(10001, 0.0);
};

// The moments of a run at which it changes the window's buttons; the
// window maps each to a row of its button table.
enum class RunMoment { Starts, PointsRefused, Ends };

// The narrow view of the main window that a run works through.
class RunWindow {
public:
    virtual RunFields &fields() = 0;
    virtual void setButtons(RunMoment moment) = 0;
    // Label1 to Label12 by number.
    virtual void setLabel(int number, QStringView text) = 0;
    // Arrow with hourglass while busy, the standard arrow otherwise.
    virtual void setBusyPointer(bool busy) = 0;
    virtual Canvas &picture() = 0;
    // Bring the labels and the picture to the screen now rather than at
    // the next display frame.
    virtual void presentNow() = 0;

protected:
    ~RunWindow() = default;
};

// The Experiment button's whole run: the two questions, the experiments
// and their points, one yield to the event queue before every point.
class ExperimentRun {
public:
    ExperimentRun(RunWindow &window, const Services &services);

    // The click on Experiment. A click that arrives while a run is under
    // way (inside its yield) does not start a second run on the same
    // counters: the running one takes its stop path and a fresh run then
    // starts, as if clicked anew.
    void Command2_Click();

    bool running() const { return running_; }

private:
    enum class Outcome { Finished, Stopped, Restart, ProgramEnded };

    Outcome runOnce();
    // Asks one of the two questions until its answer is usable; false when
    // the program has ended instead.
    bool AskNumber(int row);
    void ScatterPoint();
    void ShowPointResults();
    void ShowExperimentResults(std::int16_t experimentIndex, double &estimateSum);
    void endRun();

    RunWindow &window_;
    RunFields &fields_;
    Services services_;
    PointGenerator generator_;
    bool running_ = false;
    bool restartRequested_ = false;
};

} // namespace quorvex
