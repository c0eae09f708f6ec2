/*
 * Lets a test decide what the user answers, when slices of work run and what time it is. Answers
 * queue up in a script; a box takes the front entry through next(), which first runs the action
 * tied to it. The slice loop turns until its work ends or is stopped, and the clock works out both
 * its times from a running total of points.
 */
#include "tests/support/fakes.h"

#include <cmath>

namespace quorvex::testing {

ScriptedDialogs &ScriptedDialogs::answer(std::optional<QString> text)
{
    script_.push_back({true, std::move(text), AnswerNo, std::move(pendingAction_)});
    // A moved-from std::function has an unspecified value, so it is cleared by hand; otherwise the
    // action might be tied to the next box too.
    pendingAction_ = nullptr;
    return *this;
}

ScriptedDialogs &ScriptedDialogs::yes()
{
    script_.push_back({false, std::nullopt, AnswerYes, std::move(pendingAction_)});
    pendingAction_ = nullptr;
    return *this;
}

ScriptedDialogs &ScriptedDialogs::no()
{
    script_.push_back({false, std::nullopt, AnswerNo, std::move(pendingAction_)});
    pendingAction_ = nullptr;
    return *this;
}

ScriptedDialogs &ScriptedDialogs::follow(const DialogSteps &steps)
{
    for (const DialogStep &step : steps) {
        switch (step.kind) {
        case DialogStep::Typed:
            answer(step.text);
            break;
        case DialogStep::Cancel:
            answer(std::nullopt);
            break;
        case DialogStep::Yes:
            yes();
            break;
        case DialogStep::No:
            no();
            break;
        }
    }
    return *this;
}

ScriptedDialogs &ScriptedDialogs::whileOpen(std::function<void()> action)
{
    pendingAction_ = std::move(action);
    return *this;
}

std::optional<ScriptedDialogs::Step> ScriptedDialogs::next(bool input)
{
    // A box of the other kind leaves the entry in the queue, so finished() stays false until a box
    // of the right kind takes it.
    if (script_.empty() || script_.front().input != input) {
        dry_ = true;
        return std::nullopt;
    }
    // The entry leaves the queue before its action runs, so a box opened by the action gets the
    // entry after it.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.action)
        step.action();
    return step;
}

QString ScriptedDialogs::inputBox(const QString &prompt, const QString &title,
                                  const QString &defaultText)
{
    shown_.push_back({true, prompt, title, defaultText});
    const auto step = next(true);
    return step && step->text ? *step->text : QString();
}

std::int16_t ScriptedDialogs::yesNoBox(const QString &prompt, const QString &title)
{
    shown_.push_back({false, prompt, title, QString()});
    const auto step = next(false);
    return step ? step->code : AnswerYes;
}

void ScriptedSlices::runUntilIdle()
{
    while (work_) {
        ++turns;
        if (onTurn)
            onTurn(turns);
        // The hook may have stopped the work, or started other work.
        SlicedWork *const work = work_;
        if (work && !work->runSlice() && work_ == work)
            work_ = nullptr;
    }
}

std::int64_t PointClock::counted()
{
    const std::int64_t points = this->points ? this->points() : 0;
    // A count below the last one is taken as a new count from 0: after 40, a reading of 50 adds
    // 10, and a following 3 adds 3.
    counted_ += points >= last_ ? points - last_ : points;
    last_ = points;
    return counted_;
}

double PointClock::passed(const std::vector<Event> &events, std::int64_t counted)
{
    double seconds = 0;
    for (const Event &event : events)
        if (counted >= event.atPoint)
            seconds += event.seconds;
    return seconds;
}

double PointClock::steadyAt(std::int64_t points) const
{
    return perPoint * double(points) + passed(pauses, points) + (otherWork ? otherWork() : 0.0);
}

double PointClock::timeOfDayAt(std::int64_t points) const
{
    constexpr double day = 24 * 60 * 60;
    // Seconds since midnight, which start again from 0 at midnight.
    const double seconds = std::fmod(start + steadyAt(points) + passed(steps, points), day);
    // std::fmod keeps the sign of its first operand: a start of 10 set back by 20 gives -10, which
    // becomes 86390.
    return seconds < 0 ? seconds + day : seconds;
}

} // namespace quorvex::testing
