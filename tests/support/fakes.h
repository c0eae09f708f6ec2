#pragma once

#include "clock.h"
#include "cueplayer.h"
#include "dialogs.h"
#include "eventpump.h"
#include "programlifetime.h"
#include "services.h"
#include "windowswitching.h"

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
    void play(const QString &fileName) override { played.append(fileName); }
    QStringList played;
};

// A yield that handles nothing but calls a test's hook with the number of
// the yield (from 1), and keeps the clock reading it was handed, if any.
class ScriptedPump final : public EventPump {
public:
    void yield() override
    {
        ++count;
        if (onYield)
            onYield(count);
    }
    int count = 0;
    double lastReading = -1;
    std::function<void(int)> onYield;

private:
    void pumpAt(double now) override
    {
        lastReading = now;
        yield();
    }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(double seconds = 43200.0) : seconds(seconds) {}
    double secondsSinceMidnight() override { return seconds; }
    double seconds;
};

// Records which window a handler asked for, in order.
class RecordingWindowSwitching final : public WindowSwitching {
public:
    void showMainWindow() override { requests.append(QStringLiteral("main")); }
    void showHelpWindow() override { requests.append(QStringLiteral("help")); }
    QStringList requests;
};

// Everything a window needs, as fakes, with the real program lifetime.
struct FakeServices {
    ScriptedDialogs dialogs;
    RecordingCuePlayer cues;
    ScriptedPump pump;
    FixedClock clock;
    ProgramLifetime lifetime;
    RecordingWindowSwitching windows;
    Services services() { return Services{dialogs, cues, pump, clock, lifetime, windows}; }
};

} // namespace quorvex::testing

Q_DECLARE_METATYPE(quorvex::testing::DialogStep)
