#include "sound/cuethread.h"

#include "sound/cuehandover.h"
#include "sound/serverprobe.h"

#include <SDL.h>

#include <pthread.h>

#include <cstdio>
#include <utility>

namespace quorvex {

namespace {

using State = CuePlayerState;

bool tooLate(SteadyClock::time_point askedAt)
{
    return SteadyClock::now() - askedAt > lateCueLimit;
}

const QByteArray kAlsa = QByteArrayLiteral("alsa");

void tellSilent(const QByteArray &why)
{
    const QByteArray line = "quorvex: 音が出せません (no sound server answers and ALSA's default "
                            "device cannot be opened: " +
                            why + ")\n";
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

} // namespace

CueThread::CueThread(std::shared_ptr<CueHandOver> handOver, QStringList searchFolders,
                     QStringList preload, QByteArray driver, QByteArray serverSocket)
    : handOver_(std::move(handOver)), preload_(std::move(preload)), driver_(std::move(driver)),
      serverSocket_(std::move(serverSocket)), device_(std::move(searchFolders))
{
}

void CueThread::run()
{
    pthread_setname_np(pthread_self(), "quorvex-sound");
    handOver_->report(open() ? State::Ready : State::Silent);
    while (const std::optional<CueRequest> request = handOver_->take()) {
        handle(*request);
        handOver_->handled();
    }
    if (device_.isOpen())
        device_.close();
    // SDL frees its data for a thread (its error text, among others) only
    // for the threads it made itself.
    SDL_TLSCleanup();
    handOver_->reportFinished(State::Closed);
}

bool CueThread::open()
{
    lastAttempt_ = SteadyClock::now();
    if (!openSomeDevice())
        return false;
    for (const QString &fileName : std::as_const(preload_)) {
        if (handOver_->quitting())
            break;
        device_.decode(fileName);
    }
    return true;
}

bool CueThread::openSomeDevice()
{
    onAlsa_ = false;
    whyNoDevice_.clear();
    if (device_.open(driver_))
        return true;
    // ALSA's default device is, on a desktop, often the same server again
    // through the pulse ALSA plugin, or a configuration hook that asks that
    // server whether it runs: with a server frozen in a way SDL's driver
    // waited out, ALSA would wait on it as long a second time. So ALSA is
    // tried only where nothing listens at the server's socket: the plugin
    // and the hook, pointed by PULSE_SERVER at that socket, then fail at
    // once, and a frozen server costs the one wait in SDL's driver alone.
    if (serverSocket_.isEmpty() || serverListensAt(serverSocket_))
        return false;
    if (device_.open(kAlsa)) {
        onAlsa_ = true;
        return true;
    }
    whyNoDevice_ = device_.whyNotOpen();
    return false;
}

void CueThread::tellSilentOnce()
{
    if (toldSilent_ || whyNoDevice_.isEmpty())
        return;
    toldSilent_ = true;
    tellSilent(whyNoDevice_);
}

bool CueThread::serverCameBack() const
{
    return onAlsa_ && serverListensAt(serverSocket_);
}

void CueThread::handle(const CueRequest &request)
{
    // A server that comes while the cues play through ALSA takes them over,
    // as it would after a restart: the user's desktop mixes and routes them.
    if (device_.isOpen() && (device_.lost() || serverCameBack())) {
        handOver_->report(State::Silent);
        device_.close();
    }
    if (tooLate(request.askedAt))
        return;
    if (!device_.isOpen()) {
        // Told when a cue is lost for it, not at start: a desktop's server
        // that comes up a moment after the program needs no word.
        if (SteadyClock::now() - lastAttempt_ < reopenInterval) {
            tellSilentOnce();
            return;
        }
        handOver_->report(State::Opening);
        const bool opened = open();
        handOver_->report(opened ? State::Ready : State::Silent);
        if (!opened)
            tellSilentOnce();
        if (!opened || tooLate(request.askedAt))
            return;
    }
    device_.play(request);
}

} // namespace quorvex
