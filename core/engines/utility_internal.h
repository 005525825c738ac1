#pragma once
// Exchange helpers shared by the utility, report and line engines.

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <cstdint>
#include <vector>

namespace vmengine {

inline unsigned long ReceiveTimeout() {
    return COstrellConfig::GetReceiveTimeout();
}

// The core's transport engine of a bound engine; empty when there is none.
SPtr<CTransportEngine> TransportOf(const COstrellModule& module);

// Sends the command and waits for one answer; *answer holds one reference.
long Exchange(CTransportEngine& transport, CVMCmd& command, SPtr<CVMCmd>& answer, unsigned long ms);

// Sends the command and checks the one answer's code: 0 when it is
// `expected`, else `otherwise`.
long ExchangeExpect(CTransportEngine& transport, CVMCmd& command, uint32_t expected, long otherwise, unsigned long ms);

// Sends READY and receives the block the unit announced with `size`, which
// is checked against "MaxTableSize" before anything is allocated (10). The
// whole announced block is taken, so the reply queue stays in step.
long ReceiveAnnounced(CTransportEngine& transport, uint32_t size, std::vector<uint8_t>& out, unsigned long ms);

// The answer's command code as the unit sent it.
inline uint32_t CodeOf(const CVMCmd& answer) {
    return answer.GetUnitCode();
}

}  // namespace vmengine
