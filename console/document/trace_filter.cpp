/*
 * Converts one trace between the codec's form and the console's filter, passing on only the
 * members that both sides have.
 */
#include "console/document/trace_filter.h"

namespace radurad::trace {

SystemTraceSettings FromCodec(const ::SystemTraceSettings::Trace& trace, const std::string& logFile) {
    SystemTraceSettings f;
    // Only an exact 1 counts as on, so 2 gives 0, while enabled accepts any non-zero value.
    for (int k = 0; k < kKindCount; ++k) f.kinds[k] = trace.switches[k] == 1 ? 1 : 0;
    f.m_bActive = trace.enabled != 0 ? 1 : 0;
    f.m_ports = trace.ports;
    f.m_strLogFile = logFile;
    return f;
}

void ToCodec(const SystemTraceSettings& filter, ::SystemTraceSettings::Trace& trace) {
    for (int k = 0; k < kKindCount; ++k) trace.switches[k] = filter.kinds[k] ? 1 : 0;
    trace.enabled = filter.m_bActive ? 1 : 0;
    // The unit's record holds 24 port flags: a shorter list leaves the rest off.
    std::vector<int> ports(24, 0);
    // With 8 flags, ports 8 to 23 stay 0; with 30, the last 6 are dropped.
    for (size_t p = 0; p < ports.size() && p < filter.m_ports.size(); ++p) ports[p] = filter.m_ports[p] ? 1 : 0;
    trace.ports = ports;
}

}  // namespace radurad::trace
