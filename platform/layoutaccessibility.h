#pragma once

namespace quorvex {

// What assistive technology sees of a window built from a layout table:
// a control that the layout hides is not there. A window of a class that
// declares itself to Qt (Q_OBJECT), and is not a dialog, lists only the
// children that would show with it; a LayoutButton that would not show
// offers no action and ignores one asked of it, even while it is enabled.
// Installs the Qt accessibility factory that makes this so; it must run
// before such a window or button is first asked for its interface
// (LayoutButton's constructor runs it). Running it again does nothing.
void installLayoutAccessibility();

} // namespace quorvex
