/*
 * Queues widgets whose names changed and hands them one by one to a callback, spaced by a
 * single-shot timer that is rearmed only while entries wait.
 */
#include "widgets/nameannouncer.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>

namespace quorvex {

NameAnnouncer::NameAnnouncer(Tell tell, QObject *parent) : QObject(parent), tell_(std::move(tell))
{
    if (!tell_)
        tell_ = [](QWidget *widget) {
            QAccessibleEvent event(widget, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        };
    timer_.setSingleShot(true);
    // A coarse timer may fire 5 % early, which would tell more often.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { announceNext(); });
}

void NameAnnouncer::changed(QWidget *widget)
{
    // A destroyed widget's entry reads as null, so it cannot match a new widget at the same
    // address.
    if (std::find(waiting_.begin(), waiting_.end(), widget) != waiting_.end())
        return;
    waiting_.emplace_back(widget);
    if (timer_.isActive())
        return;
    // 20 ms after the last announcement this leaves 30 ms; after 70 ms it is negative and clamped
    // to 0.
    const qint64 wait = sinceLast_.isValid() ? spacingMs - sinceLast_.elapsed() : 0;
    timer_.start(int(std::clamp<qint64>(wait, 0, spacingMs)));
}

void NameAnnouncer::announceNext()
{
    while (!waiting_.empty()) {
        const QPointer<QWidget> widget = waiting_.front();
        // Removed before tell_ runs, so a change reported during that call queues the widget
        // again.
        waiting_.pop_front();
        if (!widget)
            continue; // gone meanwhile
        sinceLast_.start();
        tell_(widget.data());
        break;
    }
    if (!waiting_.empty())
        timer_.start(spacingMs);
}

} // namespace quorvex
