#pragma once

namespace quorvex {

// The program's two windows replace each other; at most one is open.
// Called from a handler of the window being left, after it has done its
// own steps: the window that asks is closed (hidden at once, destroyed
// only once no handler of it is still on the stack) and the other one is
// built afresh from its layout, shown, and activated once.
class WindowSwitching {
public:
    virtual void showMainWindow() = 0;
    virtual void showHelpWindow() = 0;

protected:
    ~WindowSwitching() = default;
};

} // namespace quorvex
