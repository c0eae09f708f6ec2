#pragma once

#include "rules/pointpacing.h"
#include "services/clock.h"
#include "services/cueplayer.h"
#include "services/dialogs.h"
#include "services/programlifetime.h"
#include "services/services.h"
#include "services/sliceloop.h"
#include "services/windowswitching.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quorvex::testing {

// One answer to a box, as a column of a test's table.
struct DialogStep {
    enum Kind { Typed, Cancel, Yes, No };
    Kind kind;
    QString text; // what is typed, for Typed

    static DialogStep typed(const QString &text) { return {Typed, text}; }
    static DialogStep cancel() { return {Cancel, {}}; }
    static DialogStep yes() { return {Yes, {}}; }
    static DialogStep no() { return {No, {}}; }
};
using DialogSteps = QList<DialogStep>;

// Answers the boxes from a script, in order, and records every box shown.
// A script that runs dry answers an input box with Cancel and the quit
// question with Yes, so a faulty test ends instead of looping; dry() says
// whether that happened.
class ScriptedDialogs final : public Dialogs {
public:
    struct Box {
        bool input; // input box, or Yes/No box
        QString prompt;
        QString title;
        QString defaultText;
    };

    // An input answer; std::nullopt is Cancel.
    ScriptedDialogs &answer(std::optional<QString> text);
    ScriptedDialogs &yes();
    ScriptedDialogs &no();
    // The steps in order, each as answer(), yes() or no().
    ScriptedDialogs &follow(const DialogSteps &steps);
    // Runs while the next box is open, before it is answered.
    ScriptedDialogs &whileOpen(std::function<void()> action);

    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::int16_t yesNoBox(const QString &prompt, const QString &title) override;

    const std::vector<Box> &shown() const { return shown_; }
    bool dry() const { return dry_; }
    bool finished() const { return script_.empty(); }

private:
    struct Step {
        bool input;
        std::optional<QString> text;
        std::int16_t code = AnswerNo;
        std::function<void()> action;
    };
    std::optional<Step> next(bool input);

    std::deque<Step> script_;
    std::function<void()> pendingAction_;
    std::vector<Box> shown_;
    bool dry_ = false;
};

class RecordingCuePlayer final : public CuePlayer {
public:
    // By file name, so that every expectation checks the table of cues too.
    void PlayCue(Cue cue) override { played.append(cueFileName(cue)); }
    QStringList played;
};

// The event loop of a test. start() only takes the work; the test turns
// the loop with runUntilIdle(), which before every slice calls the test's
// hook with the number of the turn (from 1): where clicks and paints come
// in the program, between two slices.
class ScriptedSlices final : public SliceLoop {
public:
    void start(SlicedWork &work) override { work_ = &work; }
    void stop(const SlicedWork &work) override
    {
        if (work_ == &work)
            work_ = nullptr;
    }
    // Turns until no work is left.
    void runUntilIdle();
    bool idle() const { return work_ == nullptr; }
    // Drops the work unstopped, so that no slice of it runs: for a test
    // that has found it left behind by an object already gone.
    void forget() { work_ = nullptr; }

    int turns = 0;
    std::function<void(int)> onTurn;

private:
    SlicedWork *work_ = nullptr;
};

// Time that passes with the points worked out and with nothing else:
// steady seconds = perPoint x the points that `points` counts, plus the
// pauses passed and the other work; seconds since midnight = start + the
// same, plus the steps passed, wrapping at midnight. By default a point takes a whole slice, so
// every slice is one point. A count that starts again from 0 (a new main
// window's run) goes on from where the previous one left the clock.
class PointClock final : public Clock {
public:
    double secondsSinceMidnight() override
    {
        ++readings;
        return now();
    }
    double steadySeconds() override { return steadyNow(); }
    // The times, without counting as a reading.
    double now() { return timeOfDayAt(counted()); }
    double steadyNow() { return steadyAt(counted()); }
    // The times once `points` points have been worked out, with the other
    // work as it is now.
    double timeOfDayAt(std::int64_t points) const;
    double steadyAt(std::int64_t points) const;

    // Something that happens once `atPoint` points have been worked out.
    struct Event {
        std::int64_t atPoint;
        double seconds;
    };

    double start = 43200.0;
    double perPoint = PointPacing::sliceSeconds;
    std::function<std::int64_t()> points;
    // The time of day set forward (or back, for a negative number) with
    // the steady clock going on: the clock set by hand or by NTP, or a
    // daylight-saving change.
    std::vector<Event> steps;
    // Both clocks move on with no point worked out: another process took
    // the processor.
    std::vector<Event> pauses;
    // Seconds of work other than points done so far, on both clocks.
    std::function<double()> otherWork;
    int readings = 0;

private:
    std::int64_t counted();
    static double passed(const std::vector<Event> &events, std::int64_t counted);

    std::int64_t counted_ = 0;
    std::int64_t last_ = 0;
};

// Records which window a handler asked for, in order.
class RecordingWindowSwitching final : public WindowSwitching {
public:
    void showMainWindow() override { requests.append(QStringLiteral("main")); }
    void showHelpWindow() override { requests.append(QStringLiteral("help")); }
    QStringList requests;
};

// The program's end as a run sees it: ended() and nothing more, since a
// run's test has no windows to hide nor an event loop to end.
class RecordingLifetime final : public ProgramLifetime {
public:
    int ends = 0;

protected:
    void end() override { ++ends; }
};

// Everything a run needs, as fakes. The clock's points are the test's to
// connect to the run it times.
struct FakeRunServices {
    ScriptedDialogs dialogs;
    RecordingCuePlayer cues;
    ScriptedSlices slices;
    PointClock clock;
    RecordingLifetime lifetime;
    RunServices services() { return RunServices{dialogs, cues, slices, clock, lifetime}; }
};

} // namespace quorvex::testing

Q_DECLARE_METATYPE(quorvex::testing::DialogStep)
