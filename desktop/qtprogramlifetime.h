#pragma once

#include "services/programlifetime.h"

namespace quorvex {

// The program's end over Qt: its top-level windows hidden, the event loop
// asked to return 0.
class QtProgramLifetime final : public ProgramLifetime {
protected:
    void end() override;
};

} // namespace quorvex
