#pragma once
// The connect record a client fills to open a connection, the blocks of each
// connection kind, and the saved connection ("Reconnect", "AutoConnect").
//
// The saved connection (kind, 16-byte password field, 8-byte login code, the
// kind's block) keeps the password and the login code, so that a reconnect
// and the automatic connection reach a unit that has a password. They live
// in the per-user registry file, which only its owner can read (mode 0600);
// they never go to a log (the communication log masks the connect record)
// and are never shown.

#include "core/foundation/vmstring.h"

#include <cstdint>
#include <string>
#include <vector>

// Connection kinds.
enum : uint32_t {
    VM_CONNECT_TCPIP = 0,
    VM_CONNECT_USB = 1,
    VM_CONNECT_MODEM = 2,
    VM_CONNECT_FILE = 3,
};

inline constexpr unsigned int VM_PASSWORD_FIELD_SIZE = 16;
inline constexpr unsigned int VM_LOGIN_CODE_SIZE = 8;
inline constexpr unsigned int VM_CONNECT_RECORD_SIZE = 24;  // login code, then password field

struct _VMConnectParams {
    unsigned char password[VM_PASSWORD_FIELD_SIZE] = {};  // characters, then 0xFF; no terminator
    unsigned char loginCode[VM_LOGIN_CODE_SIZE] = {};     // 8 characters, no terminator
    unsigned char countryCode[4] = {};                    // from the unit's country answer
    uint32_t userLevel = 0;
    uint32_t reserved = 0;
    uint32_t kind = VM_CONNECT_TCPIP;
    void* block = nullptr;  // the kind's block; owned by whoever filled the record

    // Copying copies every field: the block pointer is copied, the block is not.

    // Fills the password field from a text: its bytes (at most 16), then 0xFF.
    void SetPassword(const char* text);
    // Copies 8 bytes of the code (shorter codes are padded with 0).
    void SetLoginCode(const char* code);
};

struct _VMTCPIPConnectParams {
    char address[16] = {};  // dotted IPv4 text, zero-terminated within the field
    uint16_t port = 10000;
    uint16_t unused = 0;
    uint32_t mode = 0;  // 0 from the console; the modem layer's inner link sets 2

    void SetAddress(const char* text);
};

// A unit found on the USB bus.
struct VMUSBDevice {
    _VM::CString model;
    _VM::CString manufacturer;
    _VM::CString identity;
};

struct _VMUSBConnectParams {
    VMUSBDevice* device = nullptr;
};

// A dial-up device.
struct VMRASDevice {
    _VM::CString displayName;
    _VM::CString deviceType;
    _VM::CString deviceName;
    _VM::CString initString;
};

struct _VMRS232ConnectParams {
    _VM::CString telephoneNumber;
    VMRASDevice* device = nullptr;
    uint16_t port = 0;

    _VMRS232ConnectParams() = default;
};

namespace vmconnect {

// The settings of the saved connection and of the default login codes.
inline constexpr const char* kReconnectValue = "Reconnect";
inline constexpr const char* kAutoConnectValue = "AutoConnect";
inline constexpr const char* kCommonKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Common";
// Three 8-character login codes side by side: LAN, USB, modem.
inline constexpr const char* kDefaultLoginCodesValue = "DefaultLoginCodes";
inline constexpr const char* kDefaultLoginCodes = "kbe_wornkbe_wornkbe_worn";

// The default login code of a connection kind (the LAN code for kinds
// without one of their own), from the setting "DefaultLoginCodes".
void GetDefaultLoginCode(uint32_t kind, unsigned char out[VM_LOGIN_CODE_SIZE]);

// The saved-connection bytes of a record; false for a kind above 3 or a
// kind whose block is missing.
bool SerializeConnectParams(const _VMConnectParams& record, std::vector<uint8_t>& out);
// Fills the record from saved bytes and allocates the kind's block (and its
// device record) with new; false for bytes cut short, a kind above 3 or a
// text longer than the bytes left. Nothing is allocated on false.
bool ParseConnectParams(const uint8_t* bytes, size_t size, _VMConnectParams& record);
// Frees a block (and its device record) made by ParseConnectParams.
void FreeConnectBlock(_VMConnectParams& record);

}  // namespace vmconnect
