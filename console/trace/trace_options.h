// The rules of the trace option dialogs, without a window: the real-time
// trace options, the internal trace options and the trace display options
// edit a filter through the same controls (trace switched on, record kinds,
// all ports, one check per port, records without a port, sort by port, log
// file). The dialog works on the controls' state; OK stores it into the
// filter, Cancel leaves the filter as it was.
#pragma once

#include "console/document/trace_filter.h"

#include <string>
#include <vector>

namespace radurad::trace {

enum class OptionsKind { RealTime, Internal, Display };

class CTraceOptionsLogic {
public:
    // portNames: the names of the hardware tree's ports, in order. listPorts
    // false keeps the port list empty (the display options before the unit's
    // trace settings were read).
    CTraceOptionsLogic(OptionsKind kind, SystemTraceSettings& filter, std::vector<std::string> portNames,
                       bool listPorts = true);

    OptionsKind Kind() const { return m_kind; }
    bool HasActiveBox() const { return m_kind != OptionsKind::Display; }
    bool HasFileName() const { return m_kind != OptionsKind::Internal; }
    bool HasDisplayBoxes() const { return m_kind == OptionsKind::Display; }

    // The controls' state.
    int kinds[kKindCount] = {};
    bool active = true;
    bool noPort = false;
    bool sortByPort = false;
    std::string fileName;

    size_t RowCount() const { return m_rows.size(); }
    const std::string& RowName(size_t row) const { return m_names[row]; }
    bool RowChecked(size_t row) const { return m_rows[row] != 0; }
    // A row unchecked clears the all-ports box.
    void SetRowChecked(size_t row, bool on);
    bool AllPorts() const { return m_allPorts; }
    // Every row takes the all-ports state.
    void SetAllPorts(bool on);
    // The record kinds, the ports and (real-time) the file follow the trace-on box.
    bool DependentsEnabled() const { return !HasActiveBox() || active; }

    // OK: the controls into the filter.
    void Store();

private:
    OptionsKind m_kind;
    SystemTraceSettings& m_filter;
    std::vector<std::string> m_names;
    std::vector<int> m_rows;
    std::vector<int> m_ports;  // the filter's flags as the dialog edits them
    bool m_allPorts = false;
};

// The column title key of the dialog's port list.
const char* PortColumnKey(OptionsKind kind);

}  // namespace radurad::trace
