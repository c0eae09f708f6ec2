#pragma once

#include <QTimer>

namespace quorvex {

// Work done in short slices (see SliceLoop).
class SlicedWork {
public:
    // One slice, short enough that nothing waits for it: half a
    // millisecond or so. False when the work is done.
    virtual bool runSlice() = 0;

protected:
    ~SlicedWork() = default;
};

// Long work that hands the thread back to the event loop between slices,
// so that clicks, paints and timers are handled between two of them, with
// no handler waiting or pumping the event queue inside itself.
class SliceLoop {
public:
    virtual ~SliceLoop() = default;
    // From the event loop, once what is pending has been handled, runs
    // work.runSlice() again and again until it returns false or the work is
    // stopped. Work started before is replaced. Called from a handler, in
    // the event loop the work is to run in.
    virtual void start(SlicedWork &work) = 0;
    // Nothing more of `work` runs. Other work, or none, is left alone.
    virtual void stop(const SlicedWork &work) = 0;
};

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
