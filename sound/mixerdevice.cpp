// Why SDL_mixer and not QSoundEffect: in Qt 6.4, QSoundEffect destroys its
// PulseAudio sink whenever the source changes, and that destructor calls
// processEvents, so the program's handlers could run inside PlayCue(); opening
// a stream can block the UI thread; with no sound server it logs an error
// every three seconds; and it refuses 32-bit PCM WAV. SDL_mixer mixes in its
// own audio thread, so starting a cue is only an in-memory hand-over.

#include "sound/mixerdevice.h"

#include "sound/cuefolders.h"
#include "sound/quietalsa.h"

#include <QFile>
#include <QLoggingCategory>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <iterator>
#include <utility>

namespace quorvex {

namespace {

// Debug messages are off unless QT_LOGGING_RULES asks for them: a machine
// without sound is normal for this program and not worth telling anyone.
Q_LOGGING_CATEGORY(lcSound, "quorvex.sound", QtInfoMsg)

constexpr int kChannel = 0;

// A cue lasts about a second. Anything much larger is not one of ours, and
// decoding it would hold up the cues asked for after it.
constexpr qint64 kMaxCueBytes = 1024 * 1024;

// Only RIFF/WAVE goes to SDL_mixer: given anything else, Mix_LoadWAV tries
// its music decoders, which may load further libraries and take their time.
bool looksLikeWave(QFile &file)
{
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

Mix_Chunk *loadCue(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCueBytes || !looksLikeWave(file)) {
        qCDebug(lcSound) << "not a usable cue:" << path;
        return nullptr;
    }
    file.close();
    Mix_Chunk *chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    if (!chunk)
        qCDebug(lcSound) << "cannot decode" << path << Mix_GetError();
    return chunk;
}

// Called by SDL_mixer after every mixing pass, on SDL's audio thread.
void SDLCALL noteMixing(void *times, Uint8 *, int)
{
    static_cast<MixTimes *>(times)->noteMixing(SteadyClock::now());
}

// The effect on the cue's channel, run on SDL's audio thread for each block
// of the cue before it is mixed. A server that stopped answering holds that
// thread, and the block comes only when it answers again. The device is
// opened as signed 16-bit, whose silence is zero.
void SDLCALL keepCueOnTime(int, void *block, int length, void *times)
{
    if (!static_cast<MixTimes *>(times)->cueBlockOnTime(SteadyClock::now()))
        std::memset(block, 0, std::size_t(length));
}

bool openDevice(const QByteArray &driver, QByteArray &why)
{
    // The audio subsystem brings up SDL's events subsystem, which would
    // otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (driver.isEmpty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.constData(), SDL_HINT_OVERRIDE);
    const QuietAlsa quietAlsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        qCDebug(lcSound) << "no audio:" << why;
        return false;
    }
    // A small buffer keeps the delay between a press and its cue short.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        qCDebug(lcSound) << "no audio device:" << why;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannel + 1);
    return true;
}

} // namespace

MixerDevice::MixerDevice(QStringList searchFolders) : searchFolders_(std::move(searchFolders)) {}

bool MixerDevice::open(const QByteArray &driver)
{
    whyNotOpen_.clear();
    if (!openDevice(driver, whyNotOpen_))
        return false;
    open_ = true;
    times_.noteMixing(SteadyClock::now());
    Mix_SetPostMix(noteMixing, &times_);
    return true;
}

void MixerDevice::close()
{
    // Chunks may only be freed while no channel reads them, and before the
    // mixer that converted them goes away; SDL itself goes last.
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    for (Mix_Chunk *chunk : std::as_const(chunks_)) {
        if (chunk)
            Mix_FreeChunk(chunk);
    }
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

bool MixerDevice::isOpen() const
{
    return open_;
}

const QByteArray &MixerDevice::whyNotOpen() const
{
    return whyNotOpen_;
}

bool MixerDevice::lost()
{
    // SDL's PulseAudio driver reports a stream that failed, as when its
    // server died, as a removed device. Nothing else in the program reads
    // SDL's events, so the player takes the audio ones itself.
    bool removed = false;
    SDL_Event events[8];
    int count = 0;
    while ((count = SDL_PeepEvents(events, int(std::size(events)), SDL_GETEVENT,
                                   SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED)) > 0) {
        for (int i = 0; i < count; ++i)
            removed = removed || !events[i].adevice.iscapture;
    }
    SDL_FlushEvent(SDL_AUDIODEVICEADDED);
    const bool stalled = times_.stalled(SteadyClock::now());
    if (removed || stalled)
        qCDebug(lcSound) << "audio device lost:" << (removed ? "removed" : "stalled");
    return removed || stalled;
}

void MixerDevice::decode(const QString &fileName)
{
    chunkFor(fileName);
}

void MixerDevice::play(const CueRequest &request)
{
    Mix_HaltChannel(kChannel);
    Mix_Chunk *chunk = chunkFor(request.fileName);
    if (!chunk)
        return;
    // SDL_mixer drops a channel's effects when its cue ends; a start that
    // failed would leave one behind.
    Mix_UnregisterAllEffects(kChannel);
    times_.startCue(request.askedAt);
    Mix_RegisterEffect(kChannel, keepCueOnTime, nullptr, &times_);
    Mix_PlayChannel(kChannel, chunk, 0);
}

Mix_Chunk *MixerDevice::chunkFor(const QString &fileName)
{
    const auto known = chunks_.constFind(fileName);
    if (known != chunks_.constEnd())
        return known.value();
    Mix_Chunk *chunk = loadCue(findCueFile(fileName, searchFolders_));
    chunks_.insert(fileName, chunk);
    return chunk;
}

} // namespace quorvex
