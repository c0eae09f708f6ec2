#pragma once

#include "sound/cuerequest.h"
#include "sound/mixerdevice.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace quorvex {

class CueHandOver;

// The player's thread: it alone opens the device, decodes the cues, starts
// each cue and closes the device, and it alone touches what this object
// holds. Only the hand-over is shared with the user-interface thread.
class CueThread {
public:
    // The files of `preload` are decoded as soon as the device is open.
    // With a `serverSocket`, ALSA stands in for `driver` while nothing
    // listens there (SdlCuePlayer).
    CueThread(std::shared_ptr<CueHandOver> handOver, QStringList searchFolders, QStringList preload,
              QByteArray driver, QByteArray serverSocket);
    CueThread(const CueThread &) = delete;
    CueThread &operator=(const CueThread &) = delete;

    // The thread's body: opens the device, plays what is asked for until
    // told to quit, closes the device and reports the end.
    void run();

private:
    // Opens the device and decodes the cues; false when there is no device.
    bool open();
    // Opens the driver's device, or ALSA's where it may stand in.
    bool openSomeDevice();
    // Whether the cues play through ALSA while a server listens again.
    bool serverCameBack() const;
    // One line on standard error, the first time a cue is lost because
    // neither the server nor ALSA has a device.
    void tellSilentOnce();
    void handle(const CueRequest &request);

    std::shared_ptr<CueHandOver> handOver_;
    // File names of the cues to decode as soon as the device is open.
    QStringList preload_;
    QByteArray driver_;
    QByteArray serverSocket_;
    MixerDevice device_;
    SteadyClock::time_point lastAttempt_;
    bool onAlsa_ = false;
    // SDL's reason when the last open found neither the server nor ALSA.
    QByteArray whyNoDevice_;
    // The user is told once that there is no sound at all, not on every cue.
    bool toldSilent_ = false;
};

} // namespace quorvex
