#pragma once

namespace quorvex {

// Keeps from assistive technology what a control's text does while the
// control is hidden: text inserted, removed or replaced, the selection and
// the caret moved. Everything else, and every change of a shown control,
// goes on as Qt sends it.
//
// A box gets its offered answer, selected, before it shows, and Qt tells of
// both at once. A screen reader that handles those events only after it
// has announced the box (one that has just started and is catching up, or
// one that the box's first showing outpaces) takes them for news of the
// focused field and speaks the answer over the box's title and prompt,
// cutting them off. A control that shows is read afresh anyway, its text
// and selection as they are then.
//
// Installs Qt's accessibility update handler once a QApplication exists;
// running it again does nothing.
void installHiddenTextFilter();

} // namespace quorvex
