#pragma once
// The core library's settings and time-outs, kept in the per-user registry
// under the library's own key. A process-wide instance reads them once; the
// static getters hand them out. Profile functions read and write single
// values under the same key, one section (subkey) per caller.

#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"

#include <cstdint>
#include <vector>

inline constexpr const char* kOstrellRegistryKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Ostrell";
inline constexpr const char* kOstrellSettingsSection = "Settings";

class COstrellConfig : public VMObject {
public:
    COstrellConfig(const COstrellConfig&) = delete;
    COstrellConfig& operator=(const COstrellConfig&) = delete;

    // The instance, created on first use (reading the registry then); the
    // values stay as read until ReleaseInstance.
    static SPtr<COstrellConfig> Instance();
    // Drops the process's own reference; the next Instance reads afresh.
    static void ReleaseInstance();

    static int IsFileLayerEnabled();
    static _VM::CString GetFileLayerInput();
    static _VM::CString GetFileLayerOutput();
    static uint32_t GetTCPIPSocketConnectTimeout();
    static uint32_t GetTransportIdleStateTimeout();
    static uint32_t GetReceiveTimeout();
    static uint32_t GetKeepAliveTimeout();
    static uint32_t GetSendKeepAliveTimer();
    static int IsKeepAliveEnabled();
    static uint32_t GetCallExtensionTimeout();
    // "MaxTableSize" as stored (0 when missing); the caller applies its default to 0 and below.
    static int GetMaxTableSizeSetting();

    // "EnableLog" is read afresh on every call, never cached.
    static int IsLogEnabled();

    // Every profile call opens (creating when missing) the library key and
    // the section; a read that fails gives its default, a write FALSE.
    static int GetProfileIntA(const char* section, const char* entry, int defaultValue);
    static _VM::CString GetProfileStringA(const char* section, const char* entry, const char* defaultValue);
    static int WriteProfileInt(const char* section, const char* entry, int value);
    static int WriteProfileStringA(const char* section, const char* entry, const char* value);
    // TRUE with the value's bytes (never for a missing or empty value).
    static int GetProfileBinary(const char* section, const char* entry, std::vector<uint8_t>& out);
    // The same into a buffer allocated with malloc; the caller frees it with free().
    static int GetProfileBinary(const char* section, const char* entry, uint8_t** data, unsigned int* size);
    static int WriteProfileBinary(const char* section, const char* entry, const void* data, unsigned int size);

private:
    COstrellConfig();
    ~COstrellConfig() override = default;

    int m_fileLayerEnabled = 0;
    _VM::CString m_fileLayerInput;
    _VM::CString m_fileLayerOutput;
    uint32_t m_tcpipConnectTimeout = 20000;
    uint32_t m_idleStateTimeout = 1500;
    uint32_t m_receiveTimeout = 300000;
    uint32_t m_keepAliveTimeout = 5000;
    uint32_t m_sendKeepAliveTimer = 5000;
    int m_keepAliveEnabled = 1;
    uint32_t m_callExtensionTimeout = 300000;
    int m_maxTableSize = 0;
};
