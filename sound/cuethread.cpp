#include "sound/cuethread.h"

#include "sound/cuehandover.h"

#include <SDL.h>

#include <pthread.h>

#include <utility>

namespace quorvex {

namespace {

using State = CuePlayerState;

bool tooLate(SteadyClock::time_point askedAt)
{
    return SteadyClock::now() - askedAt > lateCueLimit;
}

} // namespace

CueThread::CueThread(std::shared_ptr<CueHandOver> handOver, QStringList searchFolders,
                     QStringList preload, QByteArray driver)
    : handOver_(std::move(handOver)), preload_(std::move(preload)), driver_(std::move(driver)),
      device_(std::move(searchFolders))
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
    if (!device_.open(driver_))
        return false;
    for (const QString &fileName : std::as_const(preload_)) {
        if (handOver_->quitting())
            break;
        device_.decode(fileName);
    }
    return true;
}

void CueThread::handle(const CueRequest &request)
{
    if (device_.isOpen() && device_.lost()) {
        handOver_->report(State::Silent);
        device_.close();
    }
    if (tooLate(request.askedAt))
        return;
    if (!device_.isOpen()) {
        if (SteadyClock::now() - lastAttempt_ < reopenInterval)
            return;
        handOver_->report(State::Opening);
        const bool opened = open();
        handOver_->report(opened ? State::Ready : State::Silent);
        if (!opened || tooLate(request.askedAt))
            return;
    }
    device_.play(request);
}

} // namespace quorvex
