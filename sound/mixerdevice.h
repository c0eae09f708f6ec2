#pragma once

#include "sound/cuerequest.h"
#include "sound/mixtimes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct Mix_Chunk;

namespace quorvex {

// The SDL_mixer device and the cues decoded for it, played on a single
// channel so that a new cue always replaces the one sounding. Used on the
// player's thread alone; SDL's audio thread meanwhile reads and writes only
// the times. One at a time: SDL_mixer's state is global.
class MixerDevice {
public:
    // Cues are looked for by bare name in searchFolders, in order.
    explicit MixerDevice(QStringList searchFolders);
    MixerDevice(const MixerDevice &) = delete;
    MixerDevice &operator=(const MixerDevice &) = delete;

    // Opens the device through `driver`, the SDL audio driver to use (empty
    // leaves the choice to SDL); false when there is no device.
    bool open(const QByteArray &driver);
    // Stops the sound, frees the decoded cues and closes the device. On a
    // server that stopped answering this waits until it answers again or
    // dies.
    void close();
    bool isOpen() const;
    // SDL's reason when the last open() failed, in its own words.
    const QByteArray &whyNotOpen() const;
    // Whether the open device no longer plays: SDL has seen its server go,
    // or the mixer has not been asked for samples for longer than a cue may
    // wait, as when the server stopped answering. Either way a cue started
    // on it would not be heard in time.
    bool lost();

    // Decodes the cue of fileName unless that was tried before while the
    // device is open: one that could not be found or decoded is not looked
    // for again until the device is opened again.
    void decode(const QString &fileName);
    // Cuts off the sounding cue and starts the request's, if it can be
    // played; the cue falls silent once it falls behind, counted from the
    // request's askedAt.
    void play(const CueRequest &request);

private:
    Mix_Chunk *chunkFor(const QString &fileName);

    QStringList searchFolders_;
    // nullptr records a cue that could not be found or decoded.
    QHash<QString, Mix_Chunk *> chunks_;
    bool open_ = false;
    QByteArray whyNotOpen_;
    // Read by SDL's audio thread while the device is open.
    MixTimes times_;
};

} // namespace quorvex
