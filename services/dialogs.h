#pragma once

#include <QString>

#include <cstdint>

namespace quorvex {

// Answer codes of a Yes/No message box.
constexpr std::int16_t AnswerYes = 6;
constexpr std::int16_t AnswerNo = 7;

// The program's two modal boxes. Behind an interface so that tests can
// answer them from a script instead of racing a modal loop with timers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal input box with the default text filled in; returns the typed
    // text, or the empty text when the box is cancelled.
    virtual QString inputBox(const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;
    // Modal box with Yes (the default button) and No, no icon; returns
    // AnswerYes or AnswerNo.
    virtual std::int16_t yesNoBox(const QString &prompt, const QString &title) = 0;
};

} // namespace quorvex
