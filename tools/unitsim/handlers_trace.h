// The unit's trace command (PA_TRAC {kind}): kind 0 offers the internal trace
// buffer and kind 1 the error log as a block of data; kind 2 clears the trace
// buffer and kind 3 the error log. A test sets the buffers, reads what was
// asked, and can have the command refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/unitsim/guarded.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

struct TraceState {
    Bytes traceBuffer;
    Bytes errorLog;
    std::vector<uint32_t> kinds;      // kinds received, in order
    std::optional<uint32_t> refusal;  // set: every trace command answered RETURN_NG {error}
    // set: the error log's size as announced, whatever it holds
    std::optional<uint32_t> errorLogAnnounced;
};

class TraceUnit : public Guarded<TraceState> {};

std::shared_ptr<TraceUnit> installTraceHandlers(Unit& unit);

}  // namespace unitsim
