#pragma once

namespace quorvex {

class Clock;
class CuePlayer;
class Dialogs;
class EventPump;
class ProgramLifetime;
class WindowSwitching;

// What a window needs from outside itself, handed in when it is built:
// the real Qt and sound services in the program, scripted fakes in tests.
struct Services {
    Dialogs &dialogs;
    CuePlayer &cues;
    EventPump &pump;
    Clock &clock;
    ProgramLifetime &lifetime;
    WindowSwitching &windows;
};

} // namespace quorvex
