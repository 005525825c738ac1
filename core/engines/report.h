#pragma once
// The report engine: reads a report's data from the unit, or reads it and
// has the unit clear the report. Runs on the caller's thread.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "core/protocol/packet.h"

#include <cstdint>

// One report selection with the buffer for its data.
struct REPORT_SETTINGS {
    uint32_t reportCode = 0;  // the table id of the read or clear command
    _VM::CString mailbox;     // digits; empty for none
    CDataBuffer data;         // copying copies the bytes (VMMemoryException without memory)
    int allMailboxes = 0;
};

class CReportEngine : public COstrellModule {
public:
    CReportEngine() = default;
    ~CReportEngine() override = default;

    // Reads the data of the report into the buffer: for one mailbox (its
    // digits), for all mailboxes, or, with neither, the report as a whole.
    long GetReportData(unsigned int report, CDataBuffer& buffer, const char* mailbox, int allMailboxes);
    // The console's form: the mailbox as a number, 0xFFFFFFFF for none.
    long GetReportData(unsigned int report, CDataBuffer& buffer, unsigned int mailbox, int allMailboxes);
    // Reads the data as GetReportData does and has the unit clear the report.
    long ClearReportData(unsigned int report, CDataBuffer& buffer, const char* mailbox, int allMailboxes);
};
