#pragma once

#include "cueplayer.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct Mix_Chunk;

namespace quorvex {

// The absolute path of the first regular, readable file called fileName in
// folders, searched in order; empty if there is none. fileName must be a bare
// name: anything that could lead out of a folder gives an empty result.
QString findCueFile(const QString &fileName, const QStringList &folders);

// Plays cues through SDL_mixer on a single channel, so a new cue always
// replaces the one sounding. Without a usable sound device the player stays
// silent for the whole session. For the UI thread only.
class SdlCuePlayer final : public CuePlayer {
public:
    explicit SdlCuePlayer(QStringList searchFolders);
    ~SdlCuePlayer() override;

    SdlCuePlayer(const SdlCuePlayer &) = delete;
    SdlCuePlayer &operator=(const SdlCuePlayer &) = delete;

    void play(const QString &fileName) override;

    // Decodes a cue without sounding it. The first play() of a cue otherwise
    // pays for its decoding and resampling, a few milliseconds; preloading
    // the cues at start-up leaves play() only the hand-over to the mixer.
    void preload(const QString &fileName);

    // False when no sound device could be opened; play() then does nothing.
    bool isEnabled() const { return audioOpen_; }

private:
    Mix_Chunk *chunkFor(const QString &fileName);

    QStringList searchFolders_;
    // nullptr records a cue that could not be found or decoded, so it is
    // not looked for again.
    QHash<QString, Mix_Chunk *> chunks_;
    bool audioOpen_ = false;
};

} // namespace quorvex
