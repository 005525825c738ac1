// Packets as they travel between the PC and the unit: a 4-byte header
// (u16 type, u16 payload length, little-endian) followed by the payload.
// Written for the simulator alone; it shares no code with the core library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace unitsim {

using Bytes = std::vector<uint8_t>;

// Packet types.
constexpr uint16_t kCommand = 0;
constexpr uint16_t kData = 1;
constexpr uint16_t kNotification = 2;
constexpr uint16_t kTraceCommand = 3;  // command sent by the PC in real-time-trace mode
constexpr uint16_t kTraceData = 4;

constexpr size_t kHeaderSize = 4;
constexpr size_t kMaxDataPayload = 508;  // payload bytes of one data packet in a block transfer

// Notification codes.
constexpr uint32_t kKeepAlive = 0;                 // PC -> unit
constexpr uint32_t kDisconnectNotice = 1;          // PC -> unit
constexpr uint32_t kKeepAliveAnswer = 0x80000000;  // unit -> PC

// Command codes sent by the PC.
namespace pa {
constexpr uint32_t ReturnOk = 0x00;
constexpr uint32_t ReturnNg = 0x01;
constexpr uint32_t Ready = 0x02;
constexpr uint32_t Read = 0x03;
constexpr uint32_t Write = 0x04;
constexpr uint32_t Connect = 0x05;
constexpr uint32_t MakeBackup = 0x06;
constexpr uint32_t QuickSetup = 0x07;
constexpr uint32_t Restore = 0x08;
constexpr uint32_t List = 0x09;
constexpr uint32_t Call = 0x0A;
constexpr uint32_t Play = 0x0B;
constexpr uint32_t Record = 0x0C;
constexpr uint32_t Stop = 0x0D;
constexpr uint32_t Done = 0x0E;
constexpr uint32_t CallDisconnect = 0x0F;
constexpr uint32_t Import = 0x10;
constexpr uint32_t Turn = 0x11;
constexpr uint32_t LineMonitor = 0x12;
constexpr uint32_t OnLine = 0x13;
constexpr uint32_t OffLine = 0x14;
constexpr uint32_t OffLineCancel = 0x15;
constexpr uint32_t Trace = 0x16;
constexpr uint32_t Reset = 0x17;
constexpr uint32_t Reboot = 0x18;
constexpr uint32_t RebootCancel = 0x19;
constexpr uint32_t Diagnostic = 0x1A;
constexpr uint32_t Versions = 0x1B;
constexpr uint32_t ConsoleCommand = 0x1C;
constexpr uint32_t BackupCancel = 0x1D;
constexpr uint32_t RestoreCancel = 0x1E;
constexpr uint32_t WriteCancel = 0x20;
constexpr uint32_t ReportClear = 0x21;
constexpr uint32_t PromptDelete = 0x23;
constexpr uint32_t TraceReturnOk = 0x24;
constexpr uint32_t ListCancel = 0x26;
constexpr uint32_t ImportCancel = 0x27;
constexpr uint32_t RestorePassword = 0x28;
constexpr uint32_t CountryCode = 0x36;
constexpr uint32_t ProductCheck = 0x37;
constexpr uint32_t CardCheck = 0x38;
constexpr uint32_t WriteChanged = 0x39;
constexpr uint32_t UserLevel = 0x3A;
}  // namespace pa

// Command codes sent by the unit.
namespace ap {
constexpr uint32_t ReturnOk = 0x80000000;
constexpr uint32_t ReturnNg = 0x80000001;
constexpr uint32_t Ready = 0x80000002;
constexpr uint32_t CallDisconnect = 0x8000000F;
constexpr uint32_t CountryOk = 0x8000002B;
constexpr uint32_t CountryNg = 0x8000002C;
constexpr uint32_t CardCheckOk = 0x8000002D;
constexpr uint32_t UserLevelOk = 0x8000002E;
constexpr uint32_t UserLevelNg = 0x8000002F;
constexpr uint32_t PromptOk = 0x80001000;
constexpr uint32_t PromptNg = 0x80001001;
}  // namespace ap

// Error words the simulated unit puts in its RETURN_NG answers.
namespace err {
constexpr uint32_t Refused = 1;          // product check or login refused (default; configurable)
constexpr uint32_t NoSuchTable = 2;      // READ of a table the unit does not hold
constexpr uint32_t BadSize = 3;          // announced or delivered size not acceptable
constexpr uint32_t NotLoggedIn = 4;      // command before a successful connect
constexpr uint32_t BadRequest = 5;       // payload too short for the command
constexpr uint32_t UnknownCommand = 10;  // no handler for the code
constexpr uint32_t PortsInUse = 11;      // OFF-LINE of mode 0 over a port that is in a call
}  // namespace err

void putU16(Bytes& out, uint16_t v);
void putU32(Bytes& out, uint32_t v);
uint32_t getU32(const uint8_t* p);

// One packet as framed from the byte stream.
struct Packet {
    uint16_t type = 0;
    int16_t lengthField = 0;  // the header's length as the wire carried it (read as signed)
    Bytes payload;

    // First u32 of the payload (command or notification code); empty when shorter.
    std::optional<uint32_t> code() const;
    // Number of whole u32 words in the payload, the code word included.
    size_t wordCount() const { return payload.size() / 4; }
    // The i-th u32 of the payload (0 = the code); empty when out of range.
    std::optional<uint32_t> word(size_t i) const;
};

// Whole packet bytes (header and payload). The payload must fit the 15-bit length.
Bytes encodePacket(uint16_t type, std::span<const uint8_t> payload);
// Payload of a command: the code, then the words.
Bytes commandPayload(uint32_t code, std::span<const uint32_t> words = {});
Bytes commandPacket(uint32_t code, std::initializer_list<uint32_t> words = {});

// Cuts a byte stream, delivered in chunks of any size, into packets.
// A header whose length field has its top bit set cannot be framed: the framer
// reports it once and stops (the stream cannot be resynchronised after it).
class Framer {
public:
    using PacketFn = std::function<void(Packet&&)>;
    using MalformedFn = std::function<void(uint16_t type, int16_t lengthField)>;

    Framer(PacketFn onPacket, MalformedFn onMalformed);

    void feed(const uint8_t* bytes, size_t count);
    bool failed() const { return m_failed; }
    size_t buffered() const { return m_buf.size() - m_pos; }

private:
    PacketFn m_onPacket;
    MalformedFn m_onMalformed;
    Bytes m_buf;       // bytes received and not framed yet start at m_pos
    size_t m_pos = 0;
    bool m_feeding = false;  // inside feed(): a nested feed only appends
    bool m_failed = false;
};

}  // namespace unitsim
