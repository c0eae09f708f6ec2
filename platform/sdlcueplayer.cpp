// Why SDL_mixer and not QSoundEffect: in Qt 6.4, QSoundEffect destroys its
// PulseAudio sink whenever the source changes, and that destructor calls
// processEvents, so the program's handlers could run inside play(); opening
// a stream can block the UI thread; with no sound server it logs an error
// every three seconds; and it refuses 32-bit PCM WAV. SDL_mixer mixes in its
// own audio thread, so starting a cue is only an in-memory hand-over.

#include "sdlcueplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <utility>

namespace quorvex {

namespace {

// Debug messages are off unless QT_LOGGING_RULES asks for them: a machine
// without sound is normal for this program and not worth telling anyone.
Q_LOGGING_CATEGORY(lcSound, "quorvex.sound", QtInfoMsg)

// One channel only, so every cue cuts off the one before it.
constexpr int kChannel = 0;

// A cue lasts about a second. Anything much larger is not one of ours, and
// decoding it would stall the first play() that asks for it.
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

// libasound prints its errors straight to stderr: eight lines for each
// device SDL tries on a machine without a sound card, more on every underrun,
// and two for each damaged configuration file, which it reads while SDL's
// audio subsystem starts. The handler must therefore be in place before SDL
// starts, and libasound loaded from then on so that it keeps the handler:
// SDL may be built to load libasound only when it picks the ALSA driver.
using AlsaErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

class QuietAlsa {
public:
    QuietAlsa() : library_(dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL))
    {
        if (!library_)
            return;
        using SetHandler = int (*)(AlsaErrorHandler);
        if (auto setHandler =
                reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler")))
            setHandler(ignoreAlsaError);
    }
    // SDL holds its own reference by now if it uses ALSA; if it does not,
    // nothing is left to quieten.
    ~QuietAlsa()
    {
        if (library_)
            dlclose(library_);
    }
    QuietAlsa(const QuietAlsa &) = delete;
    QuietAlsa &operator=(const QuietAlsa &) = delete;

private:
    void *library_;
};

} // namespace

QString findCueFile(const QString &fileName, const QStringList &folders)
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return {};
    for (const QString &folder : folders) {
        // An empty entry would silently mean the working folder.
        if (folder.isEmpty())
            continue;
        const QFileInfo info(QDir(folder), fileName);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return {};
}

SdlCuePlayer::SdlCuePlayer(QStringList searchFolders) : searchFolders_(std::move(searchFolders))
{
    // The audio subsystem brings up SDL's events subsystem, which would
    // otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    const QuietAlsa quietAlsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        qCDebug(lcSound) << "no audio:" << SDL_GetError();
        return;
    }
    // A small buffer keeps the delay between a press and its cue short.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        qCDebug(lcSound) << "no audio device:" << Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audioOpen_ = true;
    Mix_AllocateChannels(kChannel + 1);
}

SdlCuePlayer::~SdlCuePlayer()
{
    if (!audioOpen_)
        return;
    // Chunks may only be freed while no channel reads them, and before the
    // mixer that converted them goes away; SDL itself goes last.
    Mix_HaltChannel(-1);
    for (Mix_Chunk *chunk : std::as_const(chunks_)) {
        if (chunk)
            Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlCuePlayer::play(const QString &fileName)
{
    if (!audioOpen_)
        return;
    Mix_HaltChannel(kChannel);
    if (Mix_Chunk *chunk = chunkFor(fileName))
        Mix_PlayChannel(kChannel, chunk, 0);
}

void SdlCuePlayer::preload(const QString &fileName)
{
    if (audioOpen_)
        chunkFor(fileName);
}

Mix_Chunk *SdlCuePlayer::chunkFor(const QString &fileName)
{
    const auto known = chunks_.constFind(fileName);
    if (known != chunks_.constEnd())
        return known.value();
    Mix_Chunk *chunk = loadCue(findCueFile(fileName, searchFolders_));
    chunks_.insert(fileName, chunk);
    return chunk;
}

} // namespace quorvex
