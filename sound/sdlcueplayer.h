#pragma once

#include "sound/cuerequest.h"

#include "services/cueplayer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>

namespace quorvex {

class CueHandOver;

// Plays cues through SDL_mixer on a single channel, so a new cue always
// replaces the one sounding.
//
// Everything that talks to the sound server happens on a thread of the
// player's own: opening the device, decoding the cues, starting each cue and
// closing the device. A sound server that hangs (a lost Bluetooth headset, a
// suspended session) can hold that thread for as long as it likes; the user
// interface never waits for it.
//
// A sound server that goes away and comes back is ordinary (a crash, a
// restart by the user, a login where it starts after the program), so the
// device is not given up for good: when a cue is asked for and there is no
// working device, because it never opened, because SDL reports it gone or
// because the mixer has not been asked for samples for kLateCueLimit, the
// thread closes what is left of it and opens it again, at most once per
// kReopenInterval. A cue is played only if it can start within
// kLateCueLimit of its PlayCue(); a cue stalled longer than that, before it
// starts or while it sounds, is silenced rather than heard late.
//
// One player at a time: SDL_mixer's state is global, and the player takes
// the audio events from SDL's queue. Made and ended on one thread, the
// user-interface thread in the program.
class SdlCuePlayer final : public CuePlayer {
public:
    using State = CuePlayerState;

    // Returns at once. The files of `preload` are decoded as soon as the
    // device is open, so that playing one is only a hand-over to the mixer;
    // any other cue is decoded the first time it is played. `driver` names
    // the SDL audio driver to use; empty leaves the choice to SDL.
    // `serverSocket`, where given, is the Unix socket of the server that
    // `driver` plays to: whenever the driver's device does not open and
    // nothing listens there, the cues go through ALSA's default device
    // instead, and back to the server once it listens. Where neither opens,
    // one line on standard error says so, once.
    SdlCuePlayer(QStringList searchFolders, QList<Cue> preload, QByteArray driver = {},
                 QByteArray serverSocket = {});
    // Shuts down with the default grace, if shutDown() was not called.
    ~SdlCuePlayer() override;

    SdlCuePlayer(const SdlCuePlayer &) = delete;
    SdlCuePlayer &operator=(const SdlCuePlayer &) = delete;

    // Hands the cue over to the player's thread, stamped with the time, and
    // returns: never waits. A cue not yet started when another is asked for
    // is dropped.
    void PlayCue(Cue cue) override;

    State state() const;

    // Waits until the device is open, or has failed to open, and every cue
    // asked for so far has been started or dropped. For tests and
    // measurements: the program never waits for its sound. False if that
    // took longer.
    bool waitUntilSettled(std::chrono::milliseconds timeout);

    // Stops the sound and closes the device, waiting at most `grace` for the
    // player's thread to finish. True when it did; false when the thread is
    // stuck in the sound server and has been left behind, holding what it
    // uses, in which case the process should end with _exit() rather than
    // run its exit handlers beside it.
    bool shutDown(std::chrono::milliseconds grace = kDefaultGrace);

    // Over twice what a working server takes to let go of the device (50 to
    // 65 ms measured), and a small part of the half second the program means
    // to end within when the server is stuck: with a frozen server it ended
    // 155 ms after the user's asking. Past it the cue is only cut short:
    // nothing else is lost.
    static constexpr std::chrono::milliseconds kDefaultGrace{150};

    // See cuerequest.h.
    static constexpr std::chrono::milliseconds kLateCueLimit = lateCueLimit;
    static constexpr std::chrono::milliseconds kReopenInterval = reopenInterval;

private:
    std::shared_ptr<CueHandOver> handOver_;
    std::thread thread_;
    bool closed_ = false;
};

} // namespace quorvex
