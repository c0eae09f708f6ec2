#pragma once

#include "services/services.h"
#include "services/windowswitching.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace quorvex {

class Form19;
class Form2;

// Keeps at most one of the two windows open. Leaving a window hides it at
// once and destroys it, with its controls and drawing, as soon as none of
// its handlers is on the stack any more; the other window is built afresh
// from its layout, placed, shown, and activated exactly once.
class WindowSwitcher final : public WindowSwitching {
public:
    WindowSwitcher(Dialogs &dialogs, CuePlayer &cues, SliceLoop &slices, Clock &clock,
                   ProgramLifetime &lifetime);
    ~WindowSwitcher();

    void showMainWindow() override;
    void showHelpWindow() override;

    // The window on the screen, or nullptr once the program has ended.
    QWidget *current() const { return current_.get(); }
    Form19 *mainWindow() const;
    Form2 *helpWindow() const;

private:
    template <class Form>
    void show();
    void retireCurrent();
    void destroyRetired();

    Services services_;
    std::unique_ptr<QWidget> current_;
    std::vector<std::unique_ptr<QWidget>> retired_;
    bool destroyScheduled_ = false;
};

} // namespace quorvex
