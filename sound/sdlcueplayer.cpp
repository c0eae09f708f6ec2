#include "sound/sdlcueplayer.h"

#include "sound/cuehandover.h"
#include "sound/cuethread.h"

#include <utility>

namespace quorvex {

SdlCuePlayer::SdlCuePlayer(QStringList searchFolders, QList<Cue> preload, QByteArray driver,
                           QByteArray serverSocket)
    : handOver_(std::make_shared<CueHandOver>())
{
    QStringList preloadNames;
    for (Cue cue : std::as_const(preload))
        preloadNames.append(cueFileName(cue));
    // The thread owns its object, so that a thread left behind by
    // shutDown() still holds everything it touches.
    auto cueThread =
        std::make_unique<CueThread>(handOver_, std::move(searchFolders), std::move(preloadNames),
                                    std::move(driver), std::move(serverSocket));
    thread_ = std::thread([cueThread = std::move(cueThread)] { cueThread->run(); });
}

SdlCuePlayer::~SdlCuePlayer()
{
    shutDown();
}

void SdlCuePlayer::PlayCue(Cue cue)
{
    // Made before the lock is taken, so the user-interface thread holds it
    // for no more than the hand-over.
    CueRequest request{cueFileName(cue), SteadyClock::now()};
    handOver_->post(std::move(request));
}

SdlCuePlayer::State SdlCuePlayer::state() const
{
    return handOver_->state();
}

bool SdlCuePlayer::waitUntilSettled(std::chrono::milliseconds timeout)
{
    return handOver_->waitUntilSettled(timeout);
}

bool SdlCuePlayer::shutDown(std::chrono::milliseconds grace)
{
    if (!thread_.joinable())
        return closed_;
    closed_ = handOver_->quitWithin(grace);
    if (closed_)
        thread_.join();
    else
        thread_.detach();
    return closed_;
}

} // namespace quorvex
