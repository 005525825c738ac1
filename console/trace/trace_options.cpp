/*
 * Holds the state of a trace options dialog apart from its controls. The constructor copies the
 * filter into the members, the setters keep the port rows and the all-ports box in step, and Store
 * writes back what this kind of dialog offers.
 */
#include "console/trace/trace_options.h"

#include <algorithm>

namespace radurad::trace {

const char* PortColumnKey(OptionsKind kind) {
    return kind == OptionsKind::RealTime ? "IDMessageSystemTraceDlg_01" : "IDMessageInternalDisplayDlgCpp00";
}

CTraceOptionsLogic::CTraceOptionsLogic(OptionsKind kind, SystemTraceSettings& filter,
                                       std::vector<std::string> portNames, bool listPorts)
    : m_kind(kind), m_filter(filter) {
    // A filter whose flags do not match the unit's ports starts again from
    // the dialog's fill value (the display lists everything).
    const int fill = kind == OptionsKind::Display ? 1 : 0;
    if (m_filter.m_ports.size() != portNames.size()) m_filter.m_ports.assign(portNames.size(), fill);
    m_ports = m_filter.m_ports;
    if (listPorts) {
        m_names = std::move(portNames);
        for (size_t i = 0; i < m_names.size(); ++i) m_rows.push_back(m_ports[i]);
    }
    // Without ports this is true, as all_of is for an empty range.
    m_allPorts = std::all_of(m_ports.begin(), m_ports.end(), [](int f) { return f != 0; });
    std::copy(std::begin(filter.kinds), std::end(filter.kinds), kinds);
    active = filter.m_bActive != 0;
    noPort = filter.m_bNoPort != 0;
    sortByPort = filter.m_bSortByPort != 0;
    fileName = filter.m_strLogFile;
}

// Checking the last open row does not switch the all-ports box on; only SetAllPorts or the
// constructor does.
void CTraceOptionsLogic::SetRowChecked(size_t row, bool on) {
    if (row >= m_rows.size()) return;
    m_rows[row] = on ? 1 : 0;
    if (!on) m_allPorts = false;
}

void CTraceOptionsLogic::SetAllPorts(bool on) {
    m_allPorts = on;
    std::fill(m_rows.begin(), m_rows.end(), on ? 1 : 0);
}

// Settings without a control in this kind of dialog keep their value in the filter. When the ports
// were not listed there are no rows, and the port flags stay untouched.
void CTraceOptionsLogic::Store() {
    std::copy(std::begin(kinds), std::end(kinds), m_filter.kinds);
    if (HasActiveBox()) m_filter.m_bActive = active ? 1 : 0;
    if (HasDisplayBoxes()) {
        m_filter.m_bNoPort = noPort ? 1 : 0;
        m_filter.m_bSortByPort = sortByPort ? 1 : 0;
    }
    if (HasFileName()) m_filter.m_strLogFile = fileName;
    // The list is exchanged only when it covers every flag.
    if (m_filter.m_ports.size() >= m_rows.size())
        for (size_t i = 0; i < m_rows.size(); ++i) m_filter.m_ports[i] = m_rows[i];
}

}  // namespace radurad::trace
