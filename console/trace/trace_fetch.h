// Fetching the unit's trace buffer, its error log and its mailbox address
// list (table 53) as raw bytes: one exchange with the unit each, run as a
// document work item under the full progress window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CTransportEngine;
class CVMCmd;

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

// The largest block the console takes from the unit's trace commands; a
// larger announced size is refused before the unit sends it.
constexpr uint32_t kMaxTraceBlock = 16u * 1024 * 1024;

// Called with the announced byte count before the bytes come.
using BlockStart = std::function<void(uint32_t size)>;

// Sends the command, takes the unit's byte count, sends READY and receives
// exactly that many bytes into out (cleared first). 0 or the core's result
// code (14 for a core exception). A count of 0 leaves out empty. A block
// there is no memory for (or larger than kMaxTraceBlock) gives 14, or, when
// noMemory is given, 0 with out empty and *noMemory set.
long FetchUnitBlock(CTransportEngine& transport, CVMCmd& command, std::vector<uint8_t>& out,
                    const BlockStart& start = {}, bool* noMemory = nullptr);

// The three fetches over the transport. The error log may be had without
// memory for it (noMemory, as above); the others fail with 14.
long ReadTraceLog(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start = {});
long ReadErrorLog(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start = {},
                  bool* noMemory = nullptr);
long ReadMailboxAddressList(CTransportEngine& transport, std::vector<uint8_t>& out, const BlockStart& start = {});

// The document's fetches: a work item under the full progress window; true
// when the window ended with success (out then holds the bytes). A failure
// is shown by the worker with the operation's failure text. An error log
// there is no memory for is a warning and an empty log.
bool ReadTraceLog(CRaduradDoc& doc, std::vector<uint8_t>& out);
bool ReadErrorLog(CRaduradDoc& doc, std::vector<uint8_t>& out);
bool ReadMailboxAddressList(CRaduradDoc& doc, std::vector<uint8_t>& out);

}  // namespace radurad::trace
