#pragma once

namespace quorvex {

// What assistive technology sees of a window built from a layout table:
// a control that the layout hides is not there. A top-level window that is
// not a dialog is a window (AT-SPI's frame, which a screen reader
// announces as it opens) and lists only the children that would show with
// it, in reading order: top to bottom, then left to right, by where they
// are now; a box is not among them. A LayoutButton that would not show, or
// whose window a modal box blocks, offers no action and ignores one asked
// of it, even while it is enabled (the picture too, while blocked); a
// disabled one offers no Press. A press asked is a click from the event
// loop, at once: as soon as the events already waiting have been handled,
// and only if the button could still be clicked then.
// Installs the Qt accessibility factory that makes this so; it must run
// before such a window or button is first asked for its interface (the
// layout builder runs it). Running it again does nothing.
void installLayoutAccessibility();

} // namespace quorvex
