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
    CueThread(std::shared_ptr<CueHandOver> handOver, QStringList searchFolders, QStringList preload,
              QByteArray driver);
    CueThread(const CueThread &) = delete;
    CueThread &operator=(const CueThread &) = delete;

    // The thread's body: opens the device, plays what is asked for until
    // told to quit, closes the device and reports the end.
    void run();

private:
    // Opens the device and decodes the cues; false when there is no device.
    bool open();
    void handle(const CueRequest &request);

    std::shared_ptr<CueHandOver> handOver_;
    // File names of the cues to decode as soon as the device is open.
    QStringList preload_;
    QByteArray driver_;
    MixerDevice device_;
    SteadyClock::time_point lastAttempt_;
};

} // namespace quorvex
