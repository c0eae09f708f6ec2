#pragma once

#include "widgets/nameannouncer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace quorvex {

// Something whose changes reach the screen through a FramePacer.
class PacedWidget {
public:
    // Push the latest state to the screen (set a text, schedule a paint).
    virtual void present() = 0;

protected:
    ~PacedWidget() = default;

private:
    bool queued_ = false;
    friend class FramePacer;
};

// Lets the widgets of one window reach the screen at most once per display
// frame, however often their state changes: a run changes its labels and
// its picture after every point, thousands of times a second, and painting
// each change would cost far more than the run itself. The handlers still
// set every state at once; only its presentation is paced.
//
// The pacer's single-shot timer fires in the event loop, between two
// slices of a run, so a frame is presented while the run goes on and shows
// the labels and the picture of one and the same point; it is not a
// handler of the program and runs none.
class FramePacer : public QObject {
public:
    // `tellName` tells assistive technology of a widget's new name (see
    // NameAnnouncer); tests record it instead.
    explicit FramePacer(QObject *parent = nullptr, NameAnnouncer::Tell tellName = {});

    // Queue a widget for the next frame. Cheap when already queued.
    void request(PacedWidget *widget)
    {
        if (!widget->queued_)
            enqueue(widget);
    }
    // Present everything queued now, e.g. when a run ends, so the screen
    // shows its final state without waiting for the next frame.
    void flushNow();
    // What the window's widgets tell assistive technology of their new
    // names, paced as well.
    NameAnnouncer &names() { return names_; }

private:
    void enqueue(PacedWidget *widget);
    void present();

    std::vector<PacedWidget *> queued_;
    std::vector<PacedWidget *> presenting_;
    QTimer timer_;
    QElapsedTimer sinceFrame_;
    NameAnnouncer names_;
    // Milliseconds between two frames, from the primary screen's refresh
    // rate (60 Hz where the platform does not say).
    int frameMs_ = 16;
};

} // namespace quorvex
