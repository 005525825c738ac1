// The reader of the saved automatic connection.

#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"

#include <cstdint>
#include <vector>

// Loads one binary value from the current user's registry and leaves its decoding to
// ParseConnectParams. A null record, a missing key, a missing or empty value and a block that does
// not parse give 0.
int CTransportEngine::LoadAutoConnectParams(_VMConnectParams* params) {
    if (!params) return 0;
    platform::RegKey common;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, vmconnect::kCommonKey, common, false) !=
        platform::RegResult::Ok)
        return 0;
    std::vector<uint8_t> bytes;
    if (common.getBinary(vmconnect::kAutoConnectValue, bytes) != platform::RegResult::Ok || bytes.empty()) return 0;
    return vmconnect::ParseConnectParams(bytes.data(), bytes.size(), *params) ? 1 : 0;
}
