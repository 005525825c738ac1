/*
 * Runs the request-and-answer steps that engine operations are built from. Exchange drops any
 * earlier answer, sends one command and takes one reply; ExchangeExpect reduces that reply to a
 * result code. ReceiveAnnounced handles the data phase that follows an announced size. Failure
 * codes from the transport pass through unchanged.
 */
#include "core/engines/utility_internal.h"

#include "core/engines/utility.h"

#include <new>

namespace vmengine {

SPtr<CTransportEngine> TransportOf(const COstrellModule& module) {
    SPtr<ZAZEZIZUDIZuro> core = module.GetOstrell();
    if (!core) return {};
    return core->GetTransportEngine();
}

long Exchange(CTransportEngine& transport, CVMCmd& command, SPtr<CVMCmd>& answer, unsigned long ms) {
    answer.Reset();
    if (long rc = transport.SendCommand(&command)) return rc;
    CVMCmd* raw = nullptr;
    if (long rc = transport.ReceiveCommand(&raw, ms, 0)) return rc;
    answer = SPtr<CVMCmd>::Adopt(raw);
    return vmresult::kOk;
}

long ExchangeExpect(CTransportEngine& transport, CVMCmd& command, uint32_t expected, long otherwise, unsigned long ms) {
    SPtr<CVMCmd> answer;
    if (long rc = Exchange(transport, command, answer, ms)) return rc;
    return CodeOf(*answer) == expected ? vmresult::kOk : otherwise;
}

long ReceiveAnnounced(CTransportEngine& transport, uint32_t size, std::vector<uint8_t>& out, unsigned long ms) {
    out.clear();
    if (size > vmutility::MaxBlockSize()) return vmresult::kUnexpectedReply;  // no READY: the unit sends nothing
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return vmresult::kNoMemory;
    }
    // The buffer exists before READY goes out, so a lack of memory ends the operation before the
    // unit is told to send.
    if (long rc = transport.SendReady()) return rc;
    return transport.ReceiveData(out.data(), size, ms);
}

}  // namespace vmengine

uint32_t vmutility::MaxBlockSize() {
    // Read with the other settings, once per configuration instance: not a
    // registry read for every table.
    const int value = COstrellConfig::GetMaxTableSizeSetting();
    // Zero or a negative setting selects the default; cast directly, -1 would become a limit of
    // 4294967295.
    return value > 0 ? static_cast<uint32_t>(value) : CTransportEngine::kDefaultMaxTableSize;
}
