/*
 * Keeps the connection settings in the user's profile. Integers go straight through a RegKey,
 * while strings and binary values go through AppProfile. The TCP/IP record is first written to a
 * CMemoryStream as a run of strings and then stored as a single binary value, so its save and load
 * functions must agree on the order of the strings.
 */
#include "console/shell/connect_settings.h"

#include "console/common/registry_profile.h"
#include "outside/templates/memstream.h"
#include "platform/registry.h"

#include <vector>

namespace radurad {

namespace {

using platform::RegKey;
using platform::RegResult;

bool SectionKey(const std::string& section, RegKey& key) {
    const std::string path = std::string("Software\\") + kAppRegistryRoot + "\\" + kAppName + "\\" + section;
    return RegKey::open(platform::RegRoot::CurrentUser, path, key, true) == RegResult::Ok;
}

// Gives def when the key cannot be opened or the entry cannot be read. The value is stored
// unsigned, and the casts bring a negative number back: -1 is kept as 0xFFFFFFFF.
int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t def) {
    RegKey key;
    uint32_t value = 0;
    if (!SectionKey(section, key) || key.getDword(entry, value) != RegResult::Ok) return def;
    return static_cast<int32_t>(value);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value) {
    RegKey key;
    return SectionKey(section, key) && key.setDword(entry, static_cast<uint32_t>(value)) == RegResult::Ok;
}

}  // namespace

// The range is enforced on reading, since SetConnectProtocol stores what it is given: a stored 3
// or -1 comes back as 0.
int32_t GetConnectProtocol() {
    const int32_t kind = GetProfileInt(kConnectSection, "Protocol", 0);
    return kind < 0 || kind > 2 ? 0 : kind;
}

void SetConnectProtocol(int32_t kind) {
    WriteProfileInt(kConnectSection, "Protocol", kind);
}

bool WriteProfileStream(const std::string& section, const std::string& entry, CMemoryStream& stream) {
    if (stream.IsNull()) return false;
    // Moving to the end makes the position equal the size. The stream must then be rewound, or the
    // read below would find nothing left.
    if (stream.Seek(0, 2) != 0) return false;
    const uint32_t size = stream.GetPosition();
    stream.SeekToBegin();
    std::vector<uint8_t> bytes(size);
    if (size && stream.Read(bytes.data(), size) != size) return false;
    return AppProfile().WriteProfileBinary(section, entry, bytes);
}

bool GetProfileStream(const std::string& section, const std::string& entry, CMemoryStream& stream) {
    std::vector<uint8_t> bytes;
    // An empty value counts as missing, so a stream of size 0 can be written but is not read back.
    if (!AppProfile().GetProfileBinary(section, entry, bytes) || bytes.empty()) return false;
    // Only a null stream is created here; one that already exists is written to at its current
    // position.
    if (stream.IsNull() && !stream.Create(static_cast<uint32_t>(bytes.size()))) return false;
    if (stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
    // Writing leaves the position behind the data, so the stream is rewound for the caller's first
    // read.
    stream.SeekToBegin();
    return true;
}

bool SaveTCPIPSettings(const TCPIPProfileRecord& record) {
    CMemoryStream stream(true);
    try {
        // The address has to be the third string, because LoadTCPIPSettings reads it in that
        // place. An int thrown by the stream turns into a false result.
        stream.WriteString(std::string()).WriteString(std::string()).WriteString(record.address);
    } catch (int) {
        return false;
    }
    return WriteProfileStream(kConnectSection, "TCP IP", stream);
}

bool LoadTCPIPSettings(TCPIPProfileRecord& record) {
    CMemoryStream stream;
    if (!GetProfileStream(kConnectSection, "TCP IP", stream)) return false;
    // Read into a local record first, so a failure halfway leaves the caller's record as it was.
    TCPIPProfileRecord read;
    try {
        stream.ReadString(read.first).ReadString(read.password).ReadString(read.address);
    } catch (int) {
        return false;
    }
    record = std::move(read);
    return true;
}

ModemProfile LoadModemProfile() {
    ModemProfile p;
    CRegistryProfile profile = AppProfile();
    p.phoneNumber = profile.GetProfileString(kConnectSection, "Modem_PhoneNo", "");
    p.device = profile.GetProfileString(kConnectSection, "Modem_Device", "");
    // A port that was never saved comes back as kDefaultUnitPort.
    p.port = static_cast<uint32_t>(GetProfileInt(kConnectSection, "Modem_Port", kDefaultUnitPort));
    return p;
}

void SaveModemProfile(const ModemProfile& p) {
    CRegistryProfile profile = AppProfile();
    profile.WriteProfileString(kConnectSection, "Modem_PhoneNo", p.phoneNumber.c_str());
    profile.WriteProfileString(kConnectSection, "Modem_Device", p.device.c_str());
    WriteProfileInt(kConnectSection, "Modem_Port", static_cast<int32_t>(p.port));
}

// The list name serves as the entry name, so each list name has an init string of its own.
std::string GetModemInitString(const std::string& listName) {
    return AppProfile().GetProfileString(kRasSection, listName, "");
}

void SetModemInitString(const std::string& listName, const std::string& initString) {
    CRegistryProfile profile = AppProfile();
    profile.WriteProfileString(kRasSection, listName.c_str(), initString.c_str());
}

}  // namespace radurad
