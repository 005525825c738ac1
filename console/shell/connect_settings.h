// How the administrator last reached the unit, kept in the console's profile
// (sections "Settings\Connect" and "Settings\RAS"): the connection kind, the
// LAN page's record, the modem's telephone number, name and port, and one
// initialisation string per modem. The LAN port is kept per address by the
// core's port store, and the password never goes to the profile.
#pragma once

#include <cstdint>
#include <string>

class CMemoryStream;

namespace radurad {

inline constexpr const char* kConnectSection = "Settings\\Connect";
inline constexpr const char* kRasSection = "Settings\\RAS";
inline constexpr uint32_t kDefaultUnitPort = 10000;

// The stored connection kind: 0 LAN, 1 USB, 2 modem; 0 when nothing is
// stored or the stored value is out of range.
int32_t GetConnectProtocol();
void SetConnectProtocol(int32_t kind);

// The whole content of a memory stream as a binary profile value.
bool WriteProfileStream(const std::string& section, const std::string& entry, CMemoryStream& stream);
// The binary value into an empty stream, rewound; false when the value is
// missing or empty or could not be put into the stream whole.
bool GetProfileStream(const std::string& section, const std::string& entry, CMemoryStream& stream);

// The "TCP IP" value: three texts, each a 32-bit length and its bytes.
struct TCPIPProfileRecord {
    std::string first;     // always written empty
    std::string password;  // always written empty: the password is not kept here
    std::string address;   // dotted IPv4 text
};
bool SaveTCPIPSettings(const TCPIPProfileRecord& record);
// False when the value is missing, empty or cut short; the record is then unchanged.
bool LoadTCPIPSettings(TCPIPProfileRecord& record);

struct ModemProfile {
    std::string phoneNumber;
    std::string device;  // list name of the modem last chosen
    uint32_t port = kDefaultUnitPort;
};
ModemProfile LoadModemProfile();
void SaveModemProfile(const ModemProfile& profile);
// The initialisation string kept for a modem's list name (empty when none).
std::string GetModemInitString(const std::string& listName);
void SetModemInitString(const std::string& listName, const std::string& initString);

}  // namespace radurad
