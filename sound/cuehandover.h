#pragma once

#include "sound/cuerequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace quorvex {

// What the user-interface thread and the player's thread tell each other:
// the cue asked for, the player's state, and the end. The player's thread
// holds the lock only to take a request or to report, never while it calls
// into SDL, so the user-interface side never waits on SDL. Shared by both
// threads, so that a thread left behind still holds it.
class CueHandOver {
public:
    using State = CuePlayerState;

    // The user-interface side.

    // Replaces a request not yet taken, which would be cut off at once;
    // ignored once the thread has been asked to quit.
    void post(CueRequest request);
    State state() const;
    // Whether, within timeout, the state is past Opening and every request
    // posted has been taken and handled.
    bool waitUntilSettled(std::chrono::milliseconds timeout);
    // Asks the thread to quit, then waits at most grace for it to report
    // that it has finished; true when it did.
    bool quitWithin(std::chrono::milliseconds grace);

    // The player's thread.

    // Waits for the next request and marks the thread busy with it; empty
    // once the thread is to quit.
    std::optional<CueRequest> take();
    // The request taken last has been started or dropped.
    void handled();
    bool quitting() const;
    void report(State now);
    // The last report: the thread touches nothing of the player's after it.
    void reportFinished(State last);

private:
    void report(State now, bool last);

    struct Guarded {
        std::optional<CueRequest> pending;
        bool busy = false;
        bool quit = false;
        bool finished = false;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Guarded guarded_;
    // Written under mutex_, so that a waiter sees it change, and read
    // without it, so that asking for the state never waits.
    std::atomic<State> state_{State::Opening};
};

} // namespace quorvex
