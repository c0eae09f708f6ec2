#pragma once

namespace quorvex {

class Clock;
class CuePlayer;
class Dialogs;
class ProgramLifetime;
class SliceLoop;
class WindowSwitching;

// What a window needs from outside itself, handed in when it is built:
// the real Qt and sound services in the program, scripted fakes in tests.
struct Services {
    Dialogs &dialogs;
    CuePlayer &cues;
    SliceLoop &slices;
    Clock &clock;
    ProgramLifetime &lifetime;
    WindowSwitching &windows;
};

} // namespace quorvex
