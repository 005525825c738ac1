// A unit with something in its diagnostic buffers: the trace buffer as a
// wrapped ring of records of every kind (DTMF digits, a dialling text, a
// guidance record naming prompts, message and process events, caller-ID,
// DID and PIN accesses, a record without a port), an error log whose oldest
// record is not in the first slot, and the mailbox address list (table 53)
// that message events name their mailbox by. The trace handlers answer the
// fetches; their refusal switch refuses them.
#pragma once

#include <memory>

#include "tools/unitsim/handlers_trace.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

// The unit's mailbox address list: 3-byte BCD mailbox numbers.
constexpr uint32_t kMailboxAddressTable = 53;

Bytes sampleTraceBuffer();
Bytes sampleErrorLog();
Bytes sampleMailboxAddressList();

// The trace handlers with the sample buffers and table 53.
std::shared_ptr<TraceUnit> installTraceListHandlers(Unit& unit);

}  // namespace unitsim
