// Stored connection profiles: "ProfileData.bin" of each model folder, a
// 4-byte header and fixed 207-byte records, and the connect record that a
// profile becomes. Profile files hold passwords: they are written for the
// owner only, and a password is never logged or shown.
#pragma once

#include "core/transport/connectparams.h"
#include "schedbackup/engine/data_paths.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTransportEngine;

namespace tressavel {

struct ConnectionProfileRecord {
    static constexpr size_t kSize = 207;
    static constexpr size_t kHeader = 4;
    static constexpr uint8_t kLan = 1, kUsb = 2, kModem = 3;
    static constexpr uint8_t kNoModem = 0xFF;

    std::string name;      // at most 20 characters
    std::string password;  // at most 16 characters
    uint8_t kind = kLan;
    std::string address;  // LAN: dotted address, at most 15 characters
    std::string port;     // LAN: decimal text
    uint8_t modemIndex = kNoModem;
    std::string phone, modemPort, modemInit;

    // Texts are read up to their field's end, never beyond it.
    static ConnectionProfileRecord Parse(const uint8_t* bytes);
    std::vector<uint8_t> Serialize() const;
};

// The records of a profile file (nothing when it is missing, unreadable or
// too short to hold one).
std::vector<ConnectionProfileRecord> ReadProfileFile(const std::string& path);
// Writes a profile file (mode 0600, temporary name renamed into place).
bool WriteProfileFile(const std::string& path, const std::vector<ConnectionProfileRecord>& records);
// The profile of that exact name: the 50 model's file first, then the 200's.
std::optional<ConnectionProfileRecord> FindProfile(const DataFolder& folder, const std::string& name);

// A decimal port text as a 16-bit port; 0 for text that is not a number or
// does not fit.
uint16_t PortOfText(const std::string& text);

// The connect record of a profile, owning its connection block.
struct ProfileConnection {
    _VMConnectParams params;
    std::unique_ptr<_VMTCPIPConnectParams> tcp;
    std::unique_ptr<VMUSBDevice> usbDevice;
    std::unique_ptr<_VMUSBConnectParams> usb;
    std::unique_ptr<VMRASDevice> rasDevice;
    std::unique_ptr<_VMRS232ConnectParams> modem;
};

enum class ProfileUse {
    kReady,        // the record is built
    kNoUsbDevice,  // USB: no unit found ("IDMsgDornleth1")
    kNoModem,      // modem: none chosen or not among the detected ("IDMsgDornleth2")
    kUnknownKind,  // any other connection kind
};

// Builds the connect record of the profile; password, when given, replaces
// the stored one; the login code is the connection kind's default login
// code (the setting "DefaultLoginCodes"). USB and modem kinds ask the
// transport for its devices.
ProfileUse BuildConnectRecord(const ConnectionProfileRecord& profile, const std::optional<std::string>& password,
                              CTransportEngine& transport, ProfileConnection& out);

}  // namespace tressavel
