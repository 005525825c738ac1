// One request of report data from the unit; the requests of one report are
// chained. The document fetches a chain into the requests' buffers.
#pragma once

#include "core/protocol/packet.h"

#include <cstdint>

namespace reports {

struct CReportRequest {
    static constexpr uint32_t kNoMailbox = 0xFFFFFFFFu;

    CReportRequest* next = nullptr;
    // The unit's report code (20 mailbox assignment, 21-33 the report kinds,
    // 2 the class-of-service table).
    uint32_t reportCode = 0;
    // The one mailbox the request is about; kNoMailbox for none.
    uint32_t mailbox = kNoMailbox;
    CDataBuffer data;
    int32_t allMailboxes = 0;
    int32_t firstMailbox = 0;  // 0: none
    int32_t lastMailbox = 0;   // 0: none
};

}  // namespace reports
