#pragma once

#include "desktop/qtprogramlifetime.h"
#include "services/services.h"
#include "tests/support/fakes.h"

namespace quorvex::testing {

// Everything a window needs, as fakes, with the real program lifetime: its
// end hides the windows and tells the event loop to return, as a window's
// tests expect to see. The clock's points are the test's to connect to the
// run it times.
struct FakeServices {
    ScriptedDialogs dialogs;
    RecordingCuePlayer cues;
    ScriptedSlices slices;
    PointClock clock;
    QtProgramLifetime lifetime;
    RecordingWindowSwitching windows;
    Services services() { return Services{{dialogs, cues, slices, clock, lifetime}, windows}; }
};

} // namespace quorvex::testing
