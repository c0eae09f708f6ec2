#include "app/windowswitcher.h"

#include "main_window/form19.h"
#include "services/programlifetime.h"
#include "text_pages/form2.h"

#include <QTimer>

namespace quorvex {

WindowSwitcher::WindowSwitcher(Dialogs &dialogs, CuePlayer &cues, SliceLoop &slices, Clock &clock,
                               ProgramLifetime &lifetime)
    : dialogs_(dialogs, *this), services_{dialogs_, cues, slices, clock, lifetime, *this}
{
}

template <class Ask>
auto WindowSwitcher::WatchedDialogs::whileOpen(Ask ask)
{
    ++open_;
    const auto answer = ask();
    --open_;
    // The handler that asked goes on from here and returns to the loop
    // below, where a window left meanwhile can go.
    if (open_ == 0)
        switcher_.scheduleDestroy();
    return answer;
}

QString WindowSwitcher::WatchedDialogs::inputBox(const QString &prompt, const QString &title,
                                                 const QString &defaultText)
{
    return whileOpen([&] { return dialogs_.inputBox(prompt, title, defaultText); });
}

std::int16_t WindowSwitcher::WatchedDialogs::yesNoBox(const QString &prompt, const QString &title)
{
    return whileOpen([&] { return dialogs_.yesNoBox(prompt, title); });
}

WindowSwitcher::~WindowSwitcher() = default;

Form19 *WindowSwitcher::mainWindow() const
{
    return dynamic_cast<Form19 *>(current_.get());
}
Form2 *WindowSwitcher::helpWindow() const
{
    return dynamic_cast<Form2 *>(current_.get());
}

template <class Form>
void WindowSwitcher::show()
{
    if (services_.lifetime.ended())
        return;
    retireCurrent();
    auto window = std::make_unique<Form>(services_);
    Form *form = window.get();
    current_ = std::move(window);
    form->show();
    form->activateWindow();
    // Once per showing, here rather than on every activation event: a box
    // closing or the user coming back from another program is no showing.
    form->Form_Activate();
}

void WindowSwitcher::showMainWindow()
{
    show<Form19>();
}
void WindowSwitcher::showHelpWindow()
{
    show<Form2>();
}

void WindowSwitcher::retireCurrent()
{
    if (!current_)
        return;
    current_->hide();
    retired_.push_back(std::move(current_));
    scheduleDestroy();
}

void WindowSwitcher::scheduleDestroy()
{
    if (destroyScheduled_ || retired_.empty())
        return;
    destroyScheduled_ = true;
    // The handler that asked for the switch, and the button code that
    // called it, are still on the stack: destroy from the event loop.
    QTimer::singleShot(0, &context_, [this] { destroyRetired(); });
}

void WindowSwitcher::destroyRetired()
{
    destroyScheduled_ = false;
    // Any loop delivers the timer, a box's too, and the box's window (whose
    // child the box is, on its handler's stack) may be among those left:
    // the box's return schedules this again.
    if (dialogs_.anyOpen())
        return;
    // From the event loop, so no handler of these windows is on the stack;
    // a run's slices go with its window.
    retired_.clear();
}

} // namespace quorvex
