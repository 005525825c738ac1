/*
 * Stores connection profiles as fixed-size records and turns one into the parameters for a
 * connection. On disk each text sits zero-terminated in a field of set width, and one offset table
 * serves both reading and writing. FindProfile looks a record up by name; BuildConnectRecord fills
 * a ProfileConnection from a record, asking the transport for devices when the kind is USB or
 * modem.
 */
#include "schedbackup/engine/profiles.h"

#include "core/transport/transportengine.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace tressavel {

namespace {

// Far more profiles than anyone stores; a larger file is not read.
constexpr size_t kMaxProfileFile = ConnectionProfileRecord::kHeader + ConnectionProfileRecord::kSize * 4096;

// Each offset is the one before plus that field's width: 21, 17, 1, 16, 30, 1, 33, 30 and 58
// bytes, ending at 149 + 58 = 207, which is kSize. Parse and Serialize repeat the text widths as
// literals, so all three must change together.
constexpr size_t kProfileName = 0, kPassword = 21, kKind = 38, kAddress = 39, kPort = 55, kModemIndex = 85, kPhone = 86,
                 kModemPort = 119, kModemInit = 149;

// A field without a zero byte gives its full width, so a name can come back with 21 characters,
// one more than PutProfileField writes.
std::string ProfileField(const uint8_t* p, size_t size) {
    const void* end = std::memchr(p, 0, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : size;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Cuts the text to leave room for the zero: a 25-byte name is stored as its first 20. size must be
// at least 1, or size - 1 wraps around.
void PutProfileField(uint8_t* p, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

}  // namespace

// b must point at kSize readable bytes, since no length is passed; the loop in ReadProfileFile
// ensures it.
ConnectionProfileRecord ConnectionProfileRecord::Parse(const uint8_t* b) {
    ConnectionProfileRecord r;
    r.name = ProfileField(b + kProfileName, 21);
    r.password = ProfileField(b + kPassword, 17);
    r.kind = b[kKind];
    r.address = ProfileField(b + kAddress, 16);
    r.port = ProfileField(b + kPort, 30);
    r.modemIndex = b[kModemIndex];
    r.phone = ProfileField(b + kPhone, 33);
    r.modemPort = ProfileField(b + kModemPort, 30);
    r.modemInit = ProfileField(b + kModemInit, 58);
    return r;
}

std::vector<uint8_t> ConnectionProfileRecord::Serialize() const {
    std::vector<uint8_t> b(kSize, 0);
    PutProfileField(b.data() + kProfileName, 21, name);
    PutProfileField(b.data() + kPassword, 17, password);
    b[kKind] = kind;
    PutProfileField(b.data() + kAddress, 16, address);
    PutProfileField(b.data() + kPort, 30, port);
    b[kModemIndex] = modemIndex;
    PutProfileField(b.data() + kPhone, 33, phone);
    PutProfileField(b.data() + kModemPort, 30, modemPort);
    PutProfileField(b.data() + kModemInit, 58, modemInit);
    return b;
}

// The header's count is not consulted; the length decides. A file of 518 bytes gives two records,
// and its last 100 bytes are ignored.
std::vector<ConnectionProfileRecord> ReadProfileFile(const std::string& path) {
    std::vector<ConnectionProfileRecord> out;
    std::vector<uint8_t> bytes;
    if (!platform::fileExists(path) || !platform::readFile(path, bytes, kMaxProfileFile)) return out;
    // Whole records after the header only.
    for (size_t at = ConnectionProfileRecord::kHeader; at + ConnectionProfileRecord::kSize <= bytes.size();
         at += ConnectionProfileRecord::kSize)
        out.push_back(ConnectionProfileRecord::Parse(bytes.data() + at));
    return out;
}

bool WriteProfileFile(const std::string& path, const std::vector<ConnectionProfileRecord>& records) {
    std::vector<uint8_t> bytes(ConnectionProfileRecord::kHeader, 0);
    const auto count = static_cast<uint32_t>(records.size());
    // Low byte first: 300 records give 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    for (const ConnectionProfileRecord& r : records) {
        const std::vector<uint8_t> one = r.Serialize();
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

// Files are read anew on each call, and one that cannot be read counts as empty, so the search
// goes on. Among equal names the first stored wins.
std::optional<ConnectionProfileRecord> FindProfile(const DataFolder& folder, const std::string& name) {
    for (const char* file : {kProfile50File, kProfile200File})
        for (ConnectionProfileRecord& r : ReadProfileFile(folder.Path(file)))
            if (r.name == name) return std::move(r);
    return std::nullopt;
}

uint16_t PortOfText(const std::string& text) {
    // Five digits keep value at or below 99999, so it cannot overflow; "70000" is then refused by
    // the final test, while "0080" gives 80.
    if (text.empty() || text.size() > 5) return 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value > 0xFFFF ? 0 : static_cast<uint16_t>(value);
}

// params.block is a bare pointer to an object that out owns, so out must outlive the use of
// params. After any result but kReady, out is only partly filled.
ProfileUse BuildConnectRecord(const ConnectionProfileRecord& profile, const std::optional<std::string>& password,
                              CTransportEngine& transport, ProfileConnection& out) {
    out = ProfileConnection{};
    // A given password wins even when empty, because the optional is tested and not its text.
    out.params.SetPassword((password ? *password : profile.password).c_str());
    out.params.userLevel = 1;
    switch (profile.kind) {
        case ConnectionProfileRecord::kLan: {
            out.params.kind = VM_CONNECT_TCPIP;
            vmconnect::GetDefaultLoginCode(VM_CONNECT_TCPIP, out.params.loginCode);
            out.tcp = std::make_unique<_VMTCPIPConnectParams>();
            out.tcp->SetAddress(profile.address.c_str());
            out.tcp->port = PortOfText(profile.port);
            out.tcp->mode = 0;
            out.params.block = out.tcp.get();
            return ProfileUse::kReady;
        }
        case ConnectionProfileRecord::kUsb: {
            out.params.kind = VM_CONNECT_USB;
            vmconnect::GetDefaultLoginCode(VM_CONNECT_USB, out.params.loginCode);
            VMUSBDevice* list = nullptr;
            int count = 0;
            if (transport.DetectUSBDevices(&list, &count) != 0 || !list || count < 1) return ProfileUse::kNoUsbDevice;
            // The first detected unit is taken, and the record points at its own VMUSBDevice, not
            // into the list.
            out.usbDevice = std::make_unique<VMUSBDevice>(list[0]);
            out.usb = std::make_unique<_VMUSBConnectParams>();
            out.usb->device = out.usbDevice.get();
            out.params.block = out.usb.get();
            return ProfileUse::kReady;
        }
        case ConnectionProfileRecord::kModem: {
            out.params.kind = VM_CONNECT_MODEM;
            vmconnect::GetDefaultLoginCode(VM_CONNECT_MODEM, out.params.loginCode);
            VMRASDevice* list = nullptr;
            int count = 0;
            const long detected = transport.DetectRASDevices(&list, &count);
            // Tested apart from the range check because 0xFF is also a number, 255, which a long
            // enough list would accept.
            if (profile.modemIndex == ConnectionProfileRecord::kNoModem) return ProfileUse::kNoModem;
            // A stored index outside the detected list is no modem either.
            if (detected != 0 || !list || profile.modemIndex >= count) return ProfileUse::kNoModem;
            // Names and type come from the detected entry, the init string from the profile.
            out.rasDevice = std::make_unique<VMRASDevice>();
            out.rasDevice->displayName = list[profile.modemIndex].displayName;
            out.rasDevice->deviceType = list[profile.modemIndex].deviceType;
            out.rasDevice->deviceName = list[profile.modemIndex].deviceName;
            out.rasDevice->initString = profile.modemInit.c_str();
            out.modem = std::make_unique<_VMRS232ConnectParams>();
            out.modem->telephoneNumber = profile.phone.c_str();
            out.modem->port = PortOfText(profile.modemPort);
            out.modem->device = out.rasDevice.get();
            out.params.block = out.modem.get();
            return ProfileUse::kReady;
        }
        default:
            return ProfileUse::kUnknownKind;
    }
}

}  // namespace tressavel
