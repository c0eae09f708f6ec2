#pragma once

namespace quorvex {

class Clock;
class CuePlayer;
class Dialogs;
class ProgramLifetime;
class SliceLoop;
class WindowSwitching;

// What a run needs from outside itself: the real Qt and sound services in
// the program, scripted fakes in tests.
struct RunServices {
    Dialogs &dialogs;
    CuePlayer &cues;
    SliceLoop &slices;
    Clock &clock;
    ProgramLifetime &lifetime;
};

// What a window needs, handed in when it is built: a run's services and
// the switch to the other window.
struct Services : RunServices {
    WindowSwitching &windows;
};

} // namespace quorvex
