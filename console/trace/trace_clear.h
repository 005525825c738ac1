// Clearing the unit's internal trace buffer and its error log: a trace
// command of kind 2 (trace buffer) or 3 (error log), run as a document work
// item under the information window.
#pragma once

#include <cstdint>

class CTransportEngine;

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

// Kinds of the unit's trace command.
enum TraceMotion : uint32_t { kReadTrace = 0, kReadErrorLog = 1, kClearTrace = 2, kClearErrorLog = 3 };

// One clear exchange: 0 or the core's result code (14 for a core exception).
long ClearUnitLog(CTransportEngine& transport, TraceMotion kind);

// Clears what the flags ask, the trace buffer first; true when the window
// ended with success. Neither flag: true without unit work.
bool ClearTraceLogs(CRaduradDoc& doc, bool clearTrace, bool clearErrorLog);

}  // namespace radurad::trace
