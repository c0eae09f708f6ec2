/*
 * Holds one work and the event-loop depth at its start; each timeout checks both, then halts,
 * waits or runs one slice.
 */
#include "desktop/qtsliceloop.h"

#include "services/programlifetime.h"

#include <QThread>

namespace quorvex {

QtSliceLoop::QtSliceLoop(const ProgramLifetime &lifetime) : lifetime_(lifetime)
{
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
}

void QtSliceLoop::start(SlicedWork &work)
{
    work_ = &work;
    loopLevel_ = QThread::currentThread()->loopLevel();
    // Also undoes the longer interval a waiting turn() may have left.
    timer_.start(0);
}

void QtSliceLoop::stop(const SlicedWork &work)
{
    if (work_ == &work)
        halt();
}

void QtSliceLoop::halt()
{
    work_ = nullptr;
    timer_.stop();
}

void QtSliceLoop::turn()
{
    if (!work_ || lifetime_.ended()) {
        halt();
        return;
    }
    if (QThread::currentThread()->loopLevel() > loopLevel_) {
        if (timer_.interval() == 0)
            timer_.setInterval(whileHandlerRunsMs);
        return;
    }
    if (timer_.interval() != 0)
        timer_.setInterval(0);
    SlicedWork *const work = work_;
    // The slice may itself start other work; stopping by the saved pointer leaves that one
    // running.
    if (!work->runSlice())
        stop(*work);
}

} // namespace quorvex
