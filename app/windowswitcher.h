#pragma once

#include "services/dialogs.h"
#include "services/services.h"
#include "services/windowswitching.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

namespace quorvex {

class Form19;
class Form2;

// Keeps at most one of the two windows open. Leaving a window hides it at
// once and destroys it, with its controls and drawing, as soon as none of
// its handlers is on the stack any more; the other window is built afresh
// from its layout, placed, shown, and activated exactly once. The windows
// ask their boxes through the switcher: while one is open, its own loop
// runs events with the handler that asked still on the stack, and no
// window is destroyed until the box has returned.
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
    // The boxes the windows ask, passed on, with the count of those open.
    class WatchedDialogs final : public Dialogs {
    public:
        WatchedDialogs(Dialogs &dialogs, WindowSwitcher &switcher)
            : dialogs_(dialogs), switcher_(switcher)
        {
        }
        QString inputBox(const QString &prompt, const QString &title,
                         const QString &defaultText) override;
        std::int16_t yesNoBox(const QString &prompt, const QString &title) override;
        bool anyOpen() const { return open_ > 0; }

    private:
        template <class Ask>
        auto whileOpen(Ask ask);

        Dialogs &dialogs_;
        WindowSwitcher &switcher_;
        int open_ = 0;
    };

    template <class Form>
    void show();
    void retireCurrent();
    void scheduleDestroy();
    void destroyRetired();

    WatchedDialogs dialogs_;
    Services services_;
    std::unique_ptr<QWidget> current_;
    std::vector<std::unique_ptr<QWidget>> retired_;
    bool destroyScheduled_ = false;
    // Receives the posted destruction, so that none outlives the switcher.
    QObject context_;
};

} // namespace quorvex
