/*
 * Loads the library's settings from the per-user registry into one shared instance and gives typed
 * access to single values. The first getter that needs the instance creates it under a lock, and
 * its constructor pulls each field through the static profile functions. Three numbers are also
 * published as atomics, so their getters can skip the lock. Releasing the instance withdraws them,
 * and the next getter that needs it builds a new one from the registry as it stands then. A
 * setting written while an instance exists therefore reaches the cached getters only after a
 * release.
 */
#include "core/foundation/ostrellconfig.h"

#include "platform/registry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_instanceLock;
COstrellConfig* s_pInstance = nullptr;  // one reference held

// The instance's numbers, for the getters the transport engine calls for
// every packet: read without the lock and without a reference while
// `valid` is set (from the instance's creation to its release).
struct PublishedNumbers {
    std::atomic<bool> valid{false};
    std::atomic<uint32_t> idleStateTimeout{0};
    std::atomic<uint32_t> receiveTimeout{0};
    std::atomic<int> maxTableSize{0};
};
PublishedNumbers g_numbers;

// Opens (creating when missing) the library key and then the section.
bool openSection(const char* section, platform::RegKey& out) {
    platform::RegKey library;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kOstrellRegistryKey, library, true) !=
        platform::RegResult::Ok)
        return false;
    return library.openSubKey(section ? section : "", out, true) == platform::RegResult::Ok;
}

}  // namespace

// Runs while Instance holds g_instanceLock, which is not recursive: reading a setting here through
// a getter that calls Instance would deadlock, so only the profile functions are used. The two
// switches count as on for exactly 1; a stored 2 means off.
COstrellConfig::COstrellConfig()
    : m_fileLayerEnabled(GetProfileIntA(kOstrellSettingsSection, "EnableFileLayer", 0) == 1),
      m_fileLayerInput(GetProfileStringA(kOstrellSettingsSection, "FileLayer_INPUT", "")),
      m_fileLayerOutput(GetProfileStringA(kOstrellSettingsSection, "FileLayer_OUTPUT", "")),
      m_tcpipConnectTimeout(
          static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "TCPIPSocketConnectTimeout", 20000))),
      m_idleStateTimeout(
          static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "TransportIdleStateTimeout", 1500))),
      m_receiveTimeout(static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "ReceiveTimeout", 300000))),
      m_keepAliveTimeout(static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "KeepAliveTimeout", 5000))),
      m_sendKeepAliveTimer(static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "SendKeepAliveTimer", 5000))),
      m_keepAliveEnabled(GetProfileIntA(kOstrellSettingsSection, "EnableKeepAlive", 1) == 1),
      m_callExtensionTimeout(
          static_cast<uint32_t>(GetProfileIntA(kOstrellSettingsSection, "CallExtensionTimeout", 300000))),
      m_maxTableSize(GetProfileIntA(kOstrellSettingsSection, "MaxTableSize", 0)) {}

SPtr<COstrellConfig> COstrellConfig::Instance() {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!s_pInstance) {
        s_pInstance = new COstrellConfig();
        g_numbers.idleStateTimeout.store(s_pInstance->m_idleStateTimeout, std::memory_order_relaxed);
        g_numbers.receiveTimeout.store(s_pInstance->m_receiveTimeout, std::memory_order_relaxed);
        g_numbers.maxTableSize.store(s_pInstance->m_maxTableSize, std::memory_order_relaxed);
        // Must stay after the three relaxed stores. The release order pairs with the getters'
        // acquire load, so a thread that sees true also sees the numbers written before it.
        g_numbers.valid.store(true, std::memory_order_release);
    }
    return SPtr<COstrellConfig>(s_pInstance);
}

void COstrellConfig::ReleaseInstance() {
    // The pointer is taken out under the lock but released after it, so a destructor that runs
    // here does not hold up other threads in Instance. Callers that still hold a counted reference
    // keep the old object and its values.
    COstrellConfig* old;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        g_numbers.valid.store(false, std::memory_order_release);
        old = s_pInstance;
        s_pInstance = nullptr;
    }
    if (old) old->Release();
}

// The temporary reference lasts until the end of the return statement, so the value is copied out
// before a concurrent ReleaseInstance could destroy the object. The other getters that go through
// Instance rely on the same rule.
int COstrellConfig::IsFileLayerEnabled() {
    return Instance()->m_fileLayerEnabled;
}
_VM::CString COstrellConfig::GetFileLayerInput() {
    return Instance()->m_fileLayerInput;
}
_VM::CString COstrellConfig::GetFileLayerOutput() {
    return Instance()->m_fileLayerOutput;
}
uint32_t COstrellConfig::GetTCPIPSocketConnectTimeout() {
    return Instance()->m_tcpipConnectTimeout;
}
uint32_t COstrellConfig::GetTransportIdleStateTimeout() {
    // With the flag clear, before first use or after a release, the call takes the locked path,
    // which creates the instance and publishes the numbers again.
    if (g_numbers.valid.load(std::memory_order_acquire))
        return g_numbers.idleStateTimeout.load(std::memory_order_relaxed);
    return Instance()->m_idleStateTimeout;
}
uint32_t COstrellConfig::GetReceiveTimeout() {
    if (g_numbers.valid.load(std::memory_order_acquire)) return g_numbers.receiveTimeout.load(std::memory_order_relaxed);
    return Instance()->m_receiveTimeout;
}
uint32_t COstrellConfig::GetKeepAliveTimeout() {
    return Instance()->m_keepAliveTimeout;
}
uint32_t COstrellConfig::GetSendKeepAliveTimer() {
    return Instance()->m_sendKeepAliveTimer;
}
int COstrellConfig::IsKeepAliveEnabled() {
    return Instance()->m_keepAliveEnabled;
}
uint32_t COstrellConfig::GetCallExtensionTimeout() {
    return Instance()->m_callExtensionTimeout;
}
int COstrellConfig::GetMaxTableSizeSetting() {
    if (g_numbers.valid.load(std::memory_order_acquire)) return g_numbers.maxTableSize.load(std::memory_order_relaxed);
    return Instance()->m_maxTableSize;
}

int COstrellConfig::IsLogEnabled() {
    return GetProfileIntA(kOstrellSettingsSection, "EnableLog", 0) == 1;
}

// Tries a 4-byte number first, then raw bytes, then text with its terminating zero added. The text
// "1" becomes the bytes 31 00 and so gives 49, not 1. Text of up to three characters fits; four
// characters make five bytes and give the default. An empty binary value gives 0 rather than the
// default.
int COstrellConfig::GetProfileIntA(const char* section, const char* entry, int defaultValue) {
    platform::RegKey key;
    if (!openSection(section, key)) return defaultValue;
    const char* name = entry ? entry : "";
    uint32_t value = 0;
    if (key.getDword(name, value) == platform::RegResult::Ok) return static_cast<int>(value);
    // A value of another type counts when its bytes fit the 4-byte word,
    // read little-endian.
    std::vector<uint8_t> bytes;
    std::string text;
    if (key.getBinary(name, bytes) == platform::RegResult::Ok) {
    } else if (key.getString(name, text) == platform::RegResult::Ok) {
        bytes.assign(text.begin(), text.end());
        bytes.push_back(0);
    } else {
        return defaultValue;
    }
    if (bytes.size() > 4) return defaultValue;
    uint32_t word = 0;
    // Byte 0 is the lowest: 10 27 gives 0x2710, which is 10000. The cast comes before the shift
    // because a top byte of 80 or more, moved up 24 bits, would not fit a signed int.
    for (size_t i = 0; i < bytes.size(); ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int>(word);
}

// Text is preferred and binary data is accepted as text. An existing empty string is returned as
// empty, while an empty binary value gives the default.
_VM::CString COstrellConfig::GetProfileStringA(const char* section, const char* entry, const char* defaultValue) {
    const char* fallback = defaultValue ? defaultValue : "";
    platform::RegKey key;
    if (!openSection(section, key)) return fallback;
    const char* name = entry ? entry : "";
    std::string text;
    if (key.getString(name, text) != platform::RegResult::Ok) {
        std::vector<uint8_t> bytes;
        if (key.getBinary(name, bytes) != platform::RegResult::Ok) return fallback;
        text.assign(bytes.begin(), bytes.end());
        if (text.empty()) return fallback;
    }
    // Binary data may carry its terminator and bytes after it; the result ends before the first
    // zero.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return _VM::CString(std::move(text));
}

int COstrellConfig::WriteProfileInt(const char* section, const char* entry, int value) {
    platform::RegKey key;
    if (!openSection(section, key)) return 0;
    return key.setDword(entry ? entry : "", static_cast<uint32_t>(value)) == platform::RegResult::Ok;
}

// A null value is stored as an empty string; it does not delete the entry.
int COstrellConfig::WriteProfileStringA(const char* section, const char* entry, const char* value) {
    platform::RegKey key;
    if (!openSection(section, key)) return 0;
    return key.setString(entry ? entry : "", value ? value : "") == platform::RegResult::Ok;
}

// Fills a local buffer first, so `out` keeps its old contents when the call returns 0.
int COstrellConfig::GetProfileBinary(const char* section, const char* entry, std::vector<uint8_t>& out) {
    platform::RegKey key;
    if (!openSection(section, key)) return 0;
    std::vector<uint8_t> bytes;
    if (key.getBinary(entry ? entry : "", bytes) != platform::RegResult::Ok || bytes.empty()) return 0;
    out = std::move(bytes);
    return 1;
}

// `size` may be null, `data` may not. Both outputs stay untouched on failure, so the caller has a
// buffer to free only after a result of 1. The vector overload refuses empty values, so malloc is
// not asked for zero bytes.
int COstrellConfig::GetProfileBinary(const char* section, const char* entry, uint8_t** data, unsigned int* size) {
    if (!data) return 0;
    std::vector<uint8_t> bytes;
    if (!GetProfileBinary(section, entry, bytes)) return 0;
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (!buffer) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *data = buffer;
    if (size) *size = static_cast<unsigned int>(bytes.size());
    return 1;
}

int COstrellConfig::WriteProfileBinary(const char* section, const char* entry, const void* data, unsigned int size) {
    // Null data is accepted with size 0 and stores an empty value, which GetProfileBinary then
    // reports as 0, just like a missing one.
    if (!data && size) return 0;
    platform::RegKey key;
    if (!openSection(section, key)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> value(bytes, bytes + size);
    return key.setBinary(entry ? entry : "", value) == platform::RegResult::Ok;
}
