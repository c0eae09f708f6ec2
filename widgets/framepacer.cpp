#include "widgets/framepacer.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace quorvex {

FramePacer::FramePacer(QObject *parent, NameAnnouncer::Tell tellName)
    : QObject(parent), names_(std::move(tellName))
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const qreal hz = screen->refreshRate();
        // Whole milliseconds rounded down: a frame at least as often as
        // the display shows one (16 ms at 60 Hz, where 17 would give 58).
        if (hz >= 20 && hz <= 500)
            frameMs_ = int(1000.0 / hz);
    }
    queued_.reserve(32);
    presenting_.reserve(32);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { present(); });
    sinceFrame_.start();
}

void FramePacer::enqueue(PacedWidget *widget)
{
    widget->queued_ = true;
    queued_.push_back(widget);
    if (!timer_.isActive()) {
        const qint64 wait = frameMs_ - sinceFrame_.elapsed();
        timer_.start(int(std::clamp<qint64>(wait, 0, frameMs_)));
    }
}

void FramePacer::flushNow()
{
    timer_.stop();
    present();
}

void FramePacer::present()
{
    sinceFrame_.restart();
    // Two lists swapped back and forth keep their capacity, so a frame
    // allocates nothing; a widget that queues itself while presenting
    // waits for the next frame.
    presenting_.swap(queued_);
    for (PacedWidget *widget : presenting_) {
        widget->queued_ = false;
        widget->present();
    }
    presenting_.clear();
}

} // namespace quorvex
