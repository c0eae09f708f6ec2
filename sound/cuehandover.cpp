/*
 * One request slot, guarded by a mutex, with a condition variable on which both sides wait. post()
 * fills the slot, take() empties it and sets busy, and handled() clears busy. Once quit is set,
 * post() ignores requests and take() returns nothing.
 */
#include "sound/cuehandover.h"

#include <utility>

namespace quorvex {

void CueHandOver::post(CueRequest request)
{
    {
        const std::lock_guard lock(mutex_);
        if (guarded_.quit)
            return;
        guarded_.pending = std::move(request);
    }
    changed_.notify_one();
}

CueHandOver::State CueHandOver::state() const
{
    return state_;
}

bool CueHandOver::waitUntilSettled(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] {
        // busy covers the time between take(), which empties pending, and handled().
        return state_ != State::Opening && !guarded_.pending && !guarded_.busy;
    });
}

bool CueHandOver::quitWithin(std::chrono::milliseconds grace)
{
    std::unique_lock lock(mutex_);
    guarded_.quit = true;
    changed_.notify_all();
    return changed_.wait_for(lock, grace, [this] { return guarded_.finished; });
}

std::optional<CueRequest> CueHandOver::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return guarded_.quit || guarded_.pending; });
    if (guarded_.quit)
        return std::nullopt;
    guarded_.busy = true;
    // Moving from an optional leaves it engaged, so the slot is reset here; otherwise the next
    // take() would return at once with a moved-from request.
    return std::exchange(guarded_.pending, std::nullopt);
}

void CueHandOver::handled()
{
    {
        const std::lock_guard lock(mutex_);
        guarded_.busy = false;
    }
    changed_.notify_all();
}

bool CueHandOver::quitting() const
{
    const std::lock_guard lock(mutex_);
    return guarded_.quit;
}

void CueHandOver::report(State now)
{
    report(now, false);
}

void CueHandOver::reportFinished(State last)
{
    report(last, true);
}

void CueHandOver::report(State now, bool last)
{
    {
        const std::lock_guard lock(mutex_);
        state_ = now;
        guarded_.finished = last;
    }
    changed_.notify_all();
}

} // namespace quorvex
