// Why SDL_mixer and not QSoundEffect: in Qt 6.4, QSoundEffect destroys its
// PulseAudio sink whenever the source changes, and that destructor calls
// processEvents, so the program's handlers could run inside PlayCue(); opening
// a stream can block the UI thread; with no sound server it logs an error
// every three seconds; and it refuses 32-bit PCM WAV. SDL_mixer mixes in its
// own audio thread, so starting a cue is only an in-memory hand-over.

#include "sound/sdlcueplayer.h"

#include "sound/cuefolders.h"

#include <QFile>
#include <QLoggingCategory>

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvex {

namespace {

// Debug messages are off unless QT_LOGGING_RULES asks for them: a machine
// without sound is normal for this program and not worth telling anyone.
Q_LOGGING_CATEGORY(lcSound, "quorvex.sound", QtInfoMsg)

// One channel only, so every cue cuts off the one before it.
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

using Clock = std::chrono::steady_clock;

Clock::rep ticks(Clock::time_point moment)
{
    return moment.time_since_epoch().count();
}

// What SDL's audio thread and the player's thread tell each other, as
// steady-clock ticks. The audio thread writes them inside the mixer's
// callbacks; the player's thread writes the cue's only while the channel is
// idle, before its effect is registered under the mixer's lock.
struct MixTimes {
    // When the mixer last asked for samples: it stops asking when the
    // server stops taking them.
    std::atomic<Clock::rep> lastMixed{0};
    // By when the sounding cue's next samples must be mixed to be on time,
    // and whether some were not, which silences the rest of the cue.
    std::atomic<Clock::rep> cueDue{0};
    std::atomic<bool> cueLate{false};
};

constexpr Clock::rep kLateTicks =
    std::chrono::duration_cast<Clock::duration>(SdlCuePlayer::kLateCueLimit).count();

// Called by SDL_mixer after every mixing pass, on SDL's audio thread.
void SDLCALL noteMixing(void *times, Uint8 *, int)
{
    static_cast<MixTimes *>(times)->lastMixed = ticks(Clock::now());
}

// The effect on the cue's channel, run on SDL's audio thread for each block
// of the cue before it is mixed. A server that stopped answering holds that
// thread, and the block comes only when it answers again: from the first
// late block on, the cue is silence, so that it is not heard long after its
// button, nor its rest long after its start. The device is opened as signed
// 16-bit, whose silence is zero.
void SDLCALL keepCueOnTime(int, void *block, int length, void *data)
{
    MixTimes &times = *static_cast<MixTimes *>(data);
    const Clock::rep now = ticks(Clock::now());
    if (times.cueLate || now > times.cueDue) {
        times.cueLate = true;
        std::memset(block, 0, std::size_t(length));
        return;
    }
    times.cueDue = now + kLateTicks;
}

} // namespace

class SdlCuePlayer::Worker {
public:
    // Runs on the player's thread. `shared` stays alive as long as either
    // side holds it, so a thread left behind still owns what it touches.
    static void run(const std::shared_ptr<Shared> &shared);

private:
    // Opens the device, plays what is asked for until told to quit, and
    // closes it again; returns the state to end in.
    static State serve(Shared &s);
};

struct SdlCuePlayer::Shared {
    QStringList searchFolders;
    // File names of the cues to decode as soon as the device is open.
    QStringList preload;
    QByteArray driver;

    std::atomic<State> state{State::Opening};

    struct Request {
        QString fileName;
        Clock::time_point askedAt;
    };

    // Guarded by mutex. The thread holds it only to take a request or to
    // report, never while it calls into SDL, so PlayCue() cannot wait on SDL.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Request> pending;
    bool busy = false;
    bool quit = false;
    bool finished = false;

    // The player's thread only. nullptr records a cue that could not be
    // found or decoded, so it is not looked for again while the device is
    // open.
    QHash<QString, Mix_Chunk *> chunks;
    bool deviceOpen = false;
    Clock::time_point lastAttempt;

    // Shared with SDL's audio thread while the device is open.
    MixTimes times;

    Mix_Chunk *chunkFor(const QString &fileName)
    {
        const auto known = chunks.constFind(fileName);
        if (known != chunks.constEnd())
            return known.value();
        Mix_Chunk *chunk = loadCue(findCueFile(fileName, searchFolders));
        chunks.insert(fileName, chunk);
        return chunk;
    }

    bool quitting()
    {
        const std::lock_guard lock(mutex);
        return quit;
    }

    void report(State now, bool last = false)
    {
        {
            const std::lock_guard lock(mutex);
            state = now;
            finished = last;
        }
        changed.notify_all();
    }

    // Opens the device and decodes the cues; false when there is no device.
    bool open();
    void close();
    // Whether the open device no longer plays: SDL has seen its server go,
    // or the mixer has not been asked for samples for longer than a cue may
    // wait, as when the server stopped answering. Either way a cue started
    // on it would not be heard in time.
    bool deviceLost();
    void handle(const Request &request);
    void start(const Request &request);
};

namespace {

bool openDevice(const QByteArray &driver)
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
        qCDebug(lcSound) << "no audio:" << SDL_GetError();
        return false;
    }
    // A small buffer keeps the delay between a press and its cue short.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        qCDebug(lcSound) << "no audio device:" << Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannel + 1);
    return true;
}

void closeDevice(QHash<QString, Mix_Chunk *> &chunks)
{
    // Chunks may only be freed while no channel reads them, and before the
    // mixer that converted them goes away; SDL itself goes last.
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    for (Mix_Chunk *chunk : std::as_const(chunks)) {
        if (chunk)
            Mix_FreeChunk(chunk);
    }
    chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool tooLate(Clock::time_point askedAt)
{
    return Clock::now() - askedAt > SdlCuePlayer::kLateCueLimit;
}

} // namespace

bool SdlCuePlayer::Shared::open()
{
    lastAttempt = Clock::now();
    if (!openDevice(driver))
        return false;
    deviceOpen = true;
    times.lastMixed = ticks(Clock::now());
    Mix_SetPostMix(noteMixing, &times);
    for (const QString &fileName : std::as_const(preload)) {
        if (quitting())
            break;
        chunkFor(fileName);
    }
    return true;
}

void SdlCuePlayer::Shared::close()
{
    closeDevice(chunks);
    deviceOpen = false;
}

bool SdlCuePlayer::Shared::deviceLost()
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
    const bool stalled = ticks(Clock::now()) - times.lastMixed > kLateTicks;
    if (removed || stalled)
        qCDebug(lcSound) << "audio device lost:" << (removed ? "removed" : "stalled");
    return removed || stalled;
}

void SdlCuePlayer::Shared::handle(const Request &request)
{
    if (deviceOpen && deviceLost()) {
        report(State::Silent);
        // On a server that stopped answering this waits until it answers
        // again or dies.
        close();
    }
    if (tooLate(request.askedAt))
        return;
    if (!deviceOpen) {
        if (Clock::now() - lastAttempt < kReopenInterval)
            return;
        report(State::Opening);
        const bool opened = open();
        report(opened ? State::Ready : State::Silent);
        if (!opened || tooLate(request.askedAt))
            return;
    }
    start(request);
}

void SdlCuePlayer::Shared::start(const Request &request)
{
    Mix_HaltChannel(kChannel);
    Mix_Chunk *chunk = chunkFor(request.fileName);
    if (!chunk)
        return;
    // SDL_mixer drops a channel's effects when its cue ends; a start that
    // failed would leave one behind.
    Mix_UnregisterAllEffects(kChannel);
    times.cueLate = false;
    times.cueDue = ticks(request.askedAt) + kLateTicks;
    Mix_RegisterEffect(kChannel, keepCueOnTime, nullptr, &times);
    Mix_PlayChannel(kChannel, chunk, 0);
}

void SdlCuePlayer::Worker::run(const std::shared_ptr<Shared> &shared)
{
    pthread_setname_np(pthread_self(), "quorvex-sound");
    const State last = serve(*shared);
    // SDL frees its data for a thread (its error text, among others) only
    // for the threads it made itself.
    SDL_TLSCleanup();
    shared->report(last, true);
}

SdlCuePlayer::State SdlCuePlayer::Worker::serve(Shared &s)
{
    s.report(s.open() ? State::Ready : State::Silent);
    for (;;) {
        Shared::Request request;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait(lock, [&s] { return s.quit || s.pending; });
            if (s.quit)
                break;
            request = *std::exchange(s.pending, std::nullopt);
            s.busy = true;
        }
        s.handle(request);
        {
            const std::lock_guard lock(s.mutex);
            s.busy = false;
        }
        s.changed.notify_all();
    }
    if (s.deviceOpen)
        s.close();
    return State::Closed;
}

SdlCuePlayer::SdlCuePlayer(QStringList searchFolders, QList<Cue> preload, QByteArray driver)
    : shared_(std::make_shared<Shared>())
{
    shared_->searchFolders = std::move(searchFolders);
    for (Cue cue : std::as_const(preload))
        shared_->preload.append(cueFileName(cue));
    shared_->driver = std::move(driver);
    thread_ = std::thread(&Worker::run, shared_);
}

SdlCuePlayer::~SdlCuePlayer()
{
    shutDown();
}

void SdlCuePlayer::PlayCue(Cue cue)
{
    // Made before the lock is taken, so the user-interface thread holds it
    // for no more than the hand-over.
    QString fileName = cueFileName(cue);
    const Clock::time_point askedAt = Clock::now();
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->quit)
            return;
        // A cue not yet started is replaced: it would be cut off at once.
        shared_->pending = Shared::Request{std::move(fileName), askedAt};
    }
    shared_->changed.notify_one();
}

SdlCuePlayer::State SdlCuePlayer::state() const
{
    return shared_->state;
}

bool SdlCuePlayer::waitUntilSettled(std::chrono::milliseconds timeout)
{
    Shared &s = *shared_;
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, timeout,
                              [&s] { return s.state != State::Opening && !s.pending && !s.busy; });
}

bool SdlCuePlayer::shutDown(std::chrono::milliseconds grace)
{
    if (!thread_.joinable())
        return closed_;
    Shared &s = *shared_;
    {
        std::unique_lock lock(s.mutex);
        s.quit = true;
        s.changed.notify_all();
        closed_ = s.changed.wait_for(lock, grace, [&s] { return s.finished; });
    }
    if (closed_)
        thread_.join();
    else
        thread_.detach();
    return closed_;
}

} // namespace quorvex
