#pragma once

namespace quorvex {

// The numbers a label's text is made from; what each one means is up to
// the rule that makes the text. A label keeps these rather than a text, so
// that a text changed thousands of times a second is made only when it is
// shown or read.
struct CaptionNumbers {
    int first = 0;
    int second = 0;
    double value = 0.0;
};

// The longest text a rule may make.
constexpr int maxCaptionChars = 512;

// Writes the text of `numbers` into `out`, which holds maxCaptionChars, and
// returns its length. A plain function, so that handing one to a label
// costs no more than copying a pointer.
using CaptionRule = int (*)(char16_t *out, const CaptionNumbers &numbers);

} // namespace quorvex
