#pragma once

#include "services/sliceloop.h"

#include <QTimer>

namespace quorvex {

class ProgramLifetime;

// The slices over Qt's event loop, as a zero timer: a slice runs whenever
// the event queue has been handled. Once the program has ended no slice
// runs any more.
//
// A handler of the program that opens a modal box (Exit's question) runs
// a loop of its own, deeper than the one the work was started from; while
// it is open no slice runs, since a handler runs to its end before the
// work goes on, and the timer only looks every few milliseconds whether
// the box has closed.
class QtSliceLoop final : public SliceLoop {
public:
    explicit QtSliceLoop(const ProgramLifetime &lifetime);

    void start(SlicedWork &work) override;
    void stop(const SlicedWork &work) override;

private:
    static constexpr int whileHandlerRunsMs = 5;

    void turn();
    void halt();

    const ProgramLifetime &lifetime_;
    QTimer timer_;
    SlicedWork *work_ = nullptr;
    int loopLevel_ = 0;
};

} // namespace quorvex
