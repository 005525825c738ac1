// The console's record of trace choices: which kinds of trace record to
// take, on which ports, whether the trace is switched on and into which files
// a trace goes. The real-time and the internal trace filters travel to the
// unit inside the codec's two-trace record; only the members the unit knows
// are exchanged with it.
#pragma once

#include "core/codec/defaults.h"

#include <string>
#include <vector>

namespace radurad::trace {

// Record kinds in the order of the codec's switches.
enum RecordKind { kDialling, kGuidance, kMessage, kProcessEvent, kCallerId, kPin, kDid, kKindCount };

struct SystemTraceSettings {
    int kinds[kKindCount] = {};  // m_bDialling ... m_bDid, 1 = take
    int m_bErrorLog = 0;
    int m_bActive = 1;
    std::vector<int> m_ports;  // one flag per port
    std::string m_strLogFile;
    std::string m_strErrorLogFile;
    int m_bNoPort = 0;
    int m_bSortByPort = 0;
};

// One of the codec's two traces as a filter, with the log file given.
SystemTraceSettings FromCodec(const ::SystemTraceSettings::Trace& trace, const std::string& logFile);
// The filter's unit-side members into one of the codec's traces.
void ToCodec(const SystemTraceSettings& filter, ::SystemTraceSettings::Trace& trace);

}  // namespace radurad::trace
