#pragma once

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

} // namespace quorvex
