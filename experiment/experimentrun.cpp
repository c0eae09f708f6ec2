#include "experimentrun.h"

#include "answerreading.h"
#include "canvas.h"
#include "clock.h"
#include "cueplayer.h"
#include "dialogs.h"
#include "estimates.h"
#include "eventpump.h"
#include "figuredrawing.h"
#include "palette.h"
#include "programlifetime.h"
#include "runtexts.h"
#include "runwindow.h"
#include "targetfigure.h"

#include <QtGlobal>

#include <algorithm>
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
std::int16_t incrementedBy(std::int16_t value, bool step)
{
    if (value == std::numeric_limits<std::int16_t>::max() && step)
        qFatal("16-bit counter overflow");
    return std::int16_t(value + step);
}

std::int16_t incremented(std::int16_t value)
{
    return incrementedBy(value, true);
}

} // namespace

ExperimentRun::ExperimentRun(RunWindow &window, const Services &services)
    : window_(window), services_(services)
{
}

void ExperimentRun::Command2_Click()
{
    if (running_) {
        restartRequested_ = true;
        return;
    }
    running_ = true;
    Outcome outcome;
    do {
        restartRequested_ = false;
        outcome = runOnce();
    } while (outcome == Outcome::Restart);
    running_ = false;
}

ExperimentRun::Outcome ExperimentRun::runOnce()
{
    window_.setButtons(ButtonRow::RunStarts);
    for (RunLabel label : runResultLabels)
        window_.setLabel(label, QString());
    Canvas &picture = window_.picture();
    picture.clear();
    DrawTargetFigure(picture);
    services_.cues.play(QStringLiteral("pinpon.wav"));

    if (!AskNumber(0) || !AskNumber(1))
        return Outcome::ProgramEnded;

    picture.clear();
    window_.setBusyPointer(true);
    window_.setLabel(RunLabel::StopHint, RunText::stopHint);
    window_.setLabel(RunLabel::Experiments, QString::number(fields_.ExperimentCount));
    window_.setLabel(RunLabel::Points, QString::number(fields_.PointCount));
    double estimateSum = 0.0;

    for (std::int16_t experimentIndex = 1; experimentIndex <= fields_.ExperimentCount;
         experimentIndex = incremented(experimentIndex)) {
        picture.clear();
        window_.setLabel(RunLabel::ExperimentNumber, QString::number(experimentIndex));
        fields_.InsideCount = 0;
        const std::int16_t pointCount = fields_.PointCount;
        for (fields_.PointIndex = 1; fields_.PointIndex <= pointCount;
             fields_.PointIndex = incremented(fields_.PointIndex)) {
            DrawTargetFigure(picture);
            // One reading a point, for the yield's pacing and the reseed.
            const double now = services_.clock.secondsSinceMidnight();
            services_.pump.yieldAt(now);
            if (services_.lifetime.ended())
                return Outcome::ProgramEnded;
            if (fields_.StopFlag == 1 || restartRequested_) {
                fields_.StopFlag = 0;
                window_.setLabel(RunLabel::StopHint, QString());
                endRun();
                return restartRequested_ ? Outcome::Restart : Outcome::Stopped;
            }
            ScatterPoint(now, picture);
            ShowPointResults();
        }
        ShowExperimentResults(experimentIndex, estimateSum);
    }

    services_.cues.play(QStringLiteral("logoff.wav"));
    endRun();
    return Outcome::Finished;
}

void ExperimentRun::endRun()
{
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

void ExperimentRun::ScatterPoint(double secondsSinceMidnight, Canvas &picture)
{
    generator_.reseed(float(secondsSinceMidnight));
    const int gridX = gridCoordinateOfDraw(generator_.nextDraw());
    const int gridY = gridCoordinateOfDraw(generator_.nextDraw());
    // Without a branch on the outcome, which is as random as the point.
    const bool inside = insideCircle(gridX, gridY);
    fields_.InsideCount = incrementedBy(fields_.InsideCount, inside);
    picture.circle(QPoint(gridX, gridY), 3.0f,
                   inside ? PaletteColour::LightRed : PaletteColour::Green);
}

void ExperimentRun::ShowPointResults()
{
    window_.setPointNumbers(fields_.PointIndex, fields_.PointCount, fields_.InsideCount);
}

void ExperimentRun::ShowExperimentResults(std::int16_t experimentIndex, double &estimateSum)
{
    fields_.Estimates[std::size_t(experimentIndex)] =
        experimentEstimate(fields_.InsideCount, fields_.PointCount);
    estimateSum += fields_.Estimates[std::size_t(experimentIndex)];
    window_.setLabelNumbers(RunLabel::Average, {0, 0, estimateSum / experimentIndex});
}

} // namespace quorvex
