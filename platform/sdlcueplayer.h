#pragma once

#include "cueplayer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>

namespace quorvex {

// Plays cues through SDL_mixer on a single channel, so a new cue always
// replaces the one sounding.
//
// Everything that talks to the sound server happens on a thread of the
// player's own: opening the device, decoding the cues, starting each cue and
// closing the device. A sound server that hangs (a lost Bluetooth headset, a
// suspended session) can hold that thread for as long as it likes; the user
// interface never waits for it. Until the device is open, cues are skipped;
// without a usable device the player stays silent for the whole session.
//
// One player at a time: SDL_mixer's state is global. Made and ended on one
// thread, the user-interface thread in the program.
class SdlCuePlayer final : public CuePlayer {
public:
    enum class State {
        Opening, // the thread is opening the device and decoding the cues
        Ready,   // cues are played
        Silent,  // no device could be opened; play() does nothing
        Closed,  // shutDown() has finished
    };

    // Returns at once. `cues` are decoded as soon as the device is open, so
    // that playing one is only a hand-over to the mixer. `driver` names the
    // SDL audio driver to use; empty leaves the choice to SDL.
    SdlCuePlayer(QStringList searchFolders, QStringList cues, QByteArray driver = {});
    // Shuts down with the default grace, if shutDown() was not called.
    ~SdlCuePlayer() override;

    SdlCuePlayer(const SdlCuePlayer &) = delete;
    SdlCuePlayer &operator=(const SdlCuePlayer &) = delete;

    // Asks the player's thread to start the cue and returns: never waits.
    // Skipped unless the player is Ready.
    void play(const QString &fileName) override;

    State state() const;

    // Waits until the device is open, or has failed to open, and every cue
    // asked for so far has been started. For tests and measurements: the
    // program never waits for its sound. False if that took longer.
    bool waitUntilSettled(std::chrono::milliseconds timeout);

    // Stops the sound and closes the device, waiting at most `grace` for the
    // player's thread to finish. True when it did; false when the thread is
    // stuck in the sound server and has been left behind, holding what it
    // uses, in which case the process should end with _exit() rather than
    // run its exit handlers beside it.
    bool shutDown(std::chrono::milliseconds grace = kDefaultGrace);

    // Over twice what a working server takes to let go of the device (50 to
    // 65 ms measured), and short enough that on a loaded machine the program
    // still ends within half a second of the user's asking when the server
    // is stuck. Past it the cue is only cut short: nothing else is lost.
    static constexpr std::chrono::milliseconds kDefaultGrace{150};

private:
    struct Shared;
    class Worker;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool closed_ = false;
};

} // namespace quorvex
