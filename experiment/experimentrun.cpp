#include "experiment/experimentrun.h"

#include "drawing/canvas.h"
#include "drawing/dotpen.h"
#include "experiment/figuredrawing.h"
#include "experiment/labeltexts.h"
#include "experiment/runwindow.h"
#include "rules/answerreading.h"
#include "rules/estimates.h"
#include "rules/runtexts.h"
#include "rules/targetfigure.h"
#include "services/clock.h"
#include "services/cueplayer.h"
#include "services/dialogs.h"
#include "services/programlifetime.h"

#include <QtGlobal>

#include <limits>

namespace quorvex {

namespace {

struct NumberQuestion {
    QStringView prompt;
    QStringView title;
    QStringView defaultAnswer;
    int low;
    int high;
    // Before asking again after a refusal, Exit and Experiment are enabled.
    bool refusalEnablesButtons;
};

const NumberQuestion &question(int row)
{
    static const NumberQuestion rows[2] = {
        {RunText::experimentsPrompt, RunText::experimentsTitle, u"10", 1, 10000, false},
        {RunText::pointsPrompt, RunText::pointsTitle, u"100", 10, 10000, true},
    };
    return rows[row];
}

// The counters are 16-bit; going past the range is a fault of the program,
// not of the user, whose answers are bounded far below it.
std::int16_t incrementedBy(std::int16_t value, int step)
{
    const int sum = value + step;
    if (sum > std::numeric_limits<std::int16_t>::max())
        qFatal("16-bit counter overflow");
    return std::int16_t(sum);
}

std::int16_t incremented(std::int16_t value)
{
    return incrementedBy(value, 1);
}

// A run's dot: under one logical pixel at every size the picture has.
constexpr float dotRadius = 3.0f;

} // namespace

ExperimentRun::ExperimentRun(RunWindow &window, const RunServices &services)
    : window_(window), services_(services), scatter_(services.clock)
{
}

ExperimentRun::~ExperimentRun()
{
    services_.slices.stop(*this);
}

void ExperimentRun::Command2_Click()
{
    if (phase_ == Phase::Asking)
        return; // a box of this run is open, and modal
    if (phase_ == Phase::Scattering)
        takeStopPath();
    begin();
}

void ExperimentRun::begin()
{
    phase_ = Phase::Asking;
    window_.setButtons(ButtonRow::RunStarts);
    for (RunLabel label : runResultLabels)
        window_.setLabel(label, QString());
    Canvas &picture = window_.picture();
    picture.clear();
    DrawTargetFigure(picture);
    services_.cues.PlayCue(Cue::Pinpon);

    if (!AskNumber(0) || !AskNumber(1)) {
        phase_ = Phase::Idle; // the program has ended
        return;
    }

    window_.setBusyPointer(true);
    window_.setLabel(RunLabel::StopHint, RunText::stopHint);
    window_.setLabel(RunLabel::Experiments, QString::number(fields_.ExperimentCount));
    window_.setLabel(RunLabel::Points, QString::number(fields_.PointCount));
    estimateSum_ = 0.0;
    experimentIndex_ = 1;
    beginExperiment();
    // This machine's pace is measured afresh: the first batch is one point.
    scatter_.reset();
    phase_ = Phase::Scattering;
    services_.slices.start(*this);
}

void ExperimentRun::beginExperiment()
{
    // The figure at once, as the first point would put it down: a frame
    // shown before the next slice must not show a blank picture. The
    // previous experiment's dots all fell in the square, so only the
    // square is put back, not the whole picture cleared.
    restoreTargetSquare(window_.picture());
    window_.setLabel(RunLabel::ExperimentNumber, QString::number(experimentIndex_));
    fields_.InsideCount = 0;
    fields_.PointIndex = 0;
}

bool ExperimentRun::runSlice()
{
    if (services_.lifetime.ended()) {
        // Nothing of the window is touched again.
        phase_ = Phase::Idle;
        return false;
    }
    if (fields_.StopFlag == 1) {
        takeStopPath();
        return false;
    }
    const double sliceEnd = scatter_.read() + PointPacing::sliceSeconds;
    bool firstOfSlice = true;
    while (ScatterPoints(sliceEnd, firstOfSlice)) {
        ShowPointResults();
        ShowExperimentResults();
        if (experimentIndex_ == fields_.ExperimentCount) {
            services_.cues.PlayCue(Cue::Logoff);
            endRun(false);
            return false;
        }
        experimentIndex_ = incremented(experimentIndex_);
        beginExperiment();
        // Not a point's time: neither the next seed nor the pace spans it,
        // and a slice it has used up ends here.
        scatter_.read();
    }
    ShowPointResults();
    return true;
}

bool ExperimentRun::ScatterPoints(double sliceEnd, bool &firstOfSlice)
{
    Canvas &picture = window_.picture();
    DotPen pen(picture, targetFigureStamp(picture), dotRadius);
    const int left = fields_.PointCount - fields_.PointIndex;
    scatter_.scatter(generator_, left, sliceEnd, firstOfSlice,
                     [&](float, const GridPoint *points, int count) {
                         const int inside = plotPoints(pen, points, count);
                         fields_.PointIndex = incrementedBy(fields_.PointIndex, count);
                         fields_.InsideCount = incrementedBy(fields_.InsideCount, inside);
                         pointsScattered_ += count;
                     });
    return fields_.PointIndex == fields_.PointCount;
}

void ExperimentRun::takeStopPath()
{
    fields_.StopFlag = 0;
    window_.setLabel(RunLabel::StopHint, QString());
    endRun(true);
}

void ExperimentRun::endRun(bool stopped)
{
    phase_ = Phase::Idle;
    services_.slices.stop(*this);
    // The experiment a stop interrupts is not recorded.
    const int finished = stopped ? experimentIndex_ - 1 : experimentIndex_;
    window_.setResult(
        runResultText(stopped, finished, finished > 0 ? estimateSum_ / finished : 0.0));
    window_.setButtons(ButtonRow::RunEnds);
    window_.setBusyPointer(false);
    window_.presentNow();
}

bool ExperimentRun::AskNumber(int row)
{
    const NumberQuestion &q = question(row);
    QString &answer = row == 0 ? fields_.ExperimentAnswer : fields_.PointAnswer;
    std::int16_t &count = row == 0 ? fields_.ExperimentCount : fields_.PointCount;
    for (;;) {
        answer = services_.dialogs.inputBox(q.prompt.toString(), q.title.toString(),
                                            q.defaultAnswer.toString());
        if (services_.lifetime.ended())
            return false;
        if (answer.isEmpty()) {
            fields_.QuitAnswer = services_.dialogs.yesNoBox(RunText::quitPrompt.toString(),
                                                            RunText::quitTitleInRun.toString());
            if (fields_.QuitAnswer == AnswerYes) {
                services_.lifetime.endProgram();
                return false;
            }
            if (services_.lifetime.ended())
                return false;
            continue;
        }
        if (const auto accepted = acceptedCount(readLeadingNumber(answer), q.low, q.high)) {
            count = *accepted;
            return true;
        }
        if (q.refusalEnablesButtons)
            window_.setButtons(ButtonRow::PointsRefused);
    }
}

void ExperimentRun::ShowPointResults()
{
    // Before an experiment's first point the labels keep the previous
    // experiment's last.
    if (fields_.PointIndex > 0)
        window_.setPointNumbers(fields_.PointIndex, fields_.PointCount, fields_.InsideCount);
}

void ExperimentRun::ShowExperimentResults()
{
    const auto slot = std::size_t(experimentIndex_);
    fields_.Estimates[slot] = experimentEstimate(fields_.InsideCount, fields_.PointCount);
    estimateSum_ += fields_.Estimates[slot];
    window_.setLabelNumbers(RunLabel::Average, {0, 0, estimateSum_ / experimentIndex_});
}

} // namespace quorvex
