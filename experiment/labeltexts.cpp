/*
 * Builds the texts of a run's number labels, and the text for its end, in fixed buffers of
 * char16_t. The rules in LabelRule chain appends on a LabelText and return the length written;
 * labelText and runResultText supply a stack buffer and turn the result into a QString. No
 * terminator is added, so that length alone marks where a text ends.
 */
#include "experiment/labeltexts.h"

#include "rules/estimates.h"
#include "rules/numberformat.h"
#include "rules/runtexts.h"

#include <algorithm>
#include <cstdint>

namespace quorvex {

namespace {

// A label text written into the caller's buffer: making one allocates
// nothing.
class LabelText {
public:
    // `out` must have room for all that is appended, since no append checks the space left.
    LabelText(char16_t *out, QStringView prefix) : out_(out) { text(prefix); }
    LabelText &text(QStringView text)
    {
        std::copy_n(text.utf16(), text.size(), out_ + size_);
        size_ += int(text.size());
        return *this;
    }
    LabelText &signSpaced(int n)
    {
        // The writer's return value moves size_ on, so the next append starts right behind the
        // number.
        size_ += writeSignSpaced(out_ + size_, n);
        return *this;
    }
    LabelText &estimate(double value)
    {
        size_ += writeEstimate(out_ + size_, value);
        return *this;
    }
    LabelText &shortestEstimate(float value)
    {
        size_ += writeShortestEstimate(out_ + size_, value);
        return *this;
    }
    int size() const { return size_; }

private:
    char16_t *out_;
    int size_ = 0;
};

// The longest prefix, two numbers and the separator fit with room.
static_assert(64 + maxNumberChars <= maxCaptionChars);

} // namespace

namespace LabelRule {

int plotted(char16_t *out, const CaptionNumbers &numbers)
{
    return LabelText(out, RunText::plottedPrefix)
        .signSpaced(numbers.first)
        .text(RunText::plottedSeparator)
        .signSpaced(numbers.second)
        .size();
}

int inside(char16_t *out, const CaptionNumbers &numbers)
{
    return LabelText(out, RunText::insidePrefix).signSpaced(numbers.first).size();
}

int pointEstimate(char16_t *out, const CaptionNumbers &numbers)
{
    // Both numbers must fit 16 bits, as the run's counters do. The quorvex:: is needed: inside
    // this namespace the bare name would find this rule itself.
    return LabelText(out, RunText::pointEstimatePrefix)
        .shortestEstimate(
            quorvex::pointEstimate(std::int16_t(numbers.first), std::int16_t(numbers.second)))
        .size();
}

int average(char16_t *out, const CaptionNumbers &numbers)
{
    return LabelText(out, RunText::averagePrefix).estimate(numbers.value).size();
}

} // namespace LabelRule

QString labelText(RunLabel label, const CaptionNumbers &numbers)
{
    const CaptionRule rule = labelRule(label);
    if (!rule)
        return QString();
    char16_t buffer[maxCaptionChars];
    // Only the part the rule filled is copied into the QString, so the local buffer may go.
    return QString(reinterpret_cast<const QChar *>(buffer), rule(buffer, numbers));
}

QString runResultText(bool stopped, int finished, double average)
{
    // With no experiment finished there is no average to tell, so `stopped` and `average` are
    // ignored here.
    if (finished == 0)
        return RunText::resultStoppedAtOnce.toString();
    char16_t buffer[maxCaptionChars];
    LabelText text(buffer, stopped ? RunText::resultStopped : RunText::resultCompleted);
    text.text(QString::number(finished)).text(RunText::resultCount);
    text.text(RunText::averagePrefix).estimate(average);
    return QString(reinterpret_cast<const QChar *>(buffer), text.size());
}

} // namespace quorvex
