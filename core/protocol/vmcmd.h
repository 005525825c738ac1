#pragma once
// The command model: every command and answer on the wire is an object of a
// class derived from CVMCmd. Decode writes the object's packet for sending;
// Encode fills its fields from a payload the unit sent.
//
// Sending a command:
//     CVMCmdRead read(1);
//     read.SetMailboxNumber("123");
//     CDataPacket packet;
//     if (long rc = read.Decode(packet)) ...          // 1, 5 or 18
//     send(packet.GetPacket(), packet.GetEntireSize());
// Parsing an answer:
//     CVMCmd* answer = nullptr;
//     if (long rc = VMEncodeUnitCommand(&answer, payload, length)) ...  // 5, 13 or 1
//     SPtr<CVMCmd> held = SPtr<CVMCmd>::Adopt(answer);

#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"
#include "core/protocol/packet.h"
#include "core/protocol/results.h"

#include <cstdint>
#include <initializer_list>

// Command codes. PA codes go from the PC to the unit, AP codes the other way.
enum : uint32_t {
    PA_RETURN_OK = 0x00,
    PA_RETURN_NG = 0x01,
    PA_READY = 0x02,
    PA_READ = 0x03,
    PA_WRITE = 0x04,
    PA_CNCT = 0x05,
    PA_MBKUP = 0x06,
    PA_QSET = 0x07,
    PA_RSTR = 0x08,
    PA_LIST = 0x09,
    PA_CALL = 0x0A,
    PA_PLAY = 0x0B,
    PA_REC = 0x0C,
    PA_STOP = 0x0D,
    PA_DONE = 0x0E,
    PA_CALL_DISCON = 0x0F,
    PA_IMPT = 0x10,
    PA_TURN = 0x11,
    PA_LMON = 0x12,
    PA_ONLN = 0x13,
    PA_OFLN = 0x14,
    PA_OFLN_CANCEL = 0x15,
    PA_TRAC = 0x16,
    PA_RESET = 0x17,
    PA_REBT = 0x18,
    PA_REBT_CANCEL = 0x19,
    PA_DIAG = 0x1A,
    PA_VERS = 0x1B,
    PA_CMND = 0x1C,
    PA_MBKUP_CANCEL = 0x1D,
    PA_RSTR_CANCEL = 0x1E,
    PA_WRITE_CANCEL = 0x20,
    PA_REP_CLR = 0x21,
    PA_PDEL = 0x23,
    PA_TRACE_RETURN_OK = 0x24,
    PA_LIST_CANCEL = 0x26,
    PA_IMPT_CANCEL = 0x27,
    PA_RSTR_PASSWORD = 0x28,
    PA_COUNTRY_CODE = 0x36,
    PA_PRODUCT_CHECK = 0x37,
    PA_CDCK = 0x38,
    PA_WRITE_CHANGED = 0x39,
    PA_LVSET = 0x3A,
    AP_RETURN_OK = 0x80000000u,
    AP_KEEPALIVE = 0x80000000u,
    AP_RETURN_NG = 0x80000001u,
    AP_READY = 0x80000002u,
    AP_CALL_DISCON = 0x8000000Fu,
    AP_COUNTRY_RETURN_OK = 0x8000002Bu,
    AP_COUNTRY_RETURN_NG = 0x8000002Cu,
    AP_CDCK_RETURN_OK = 0x8000002Du,
    AP_LVSET_RETURN_OK = 0x8000002Eu,
    AP_LVSET_RETURN_NG = 0x8000002Fu,
    AP_PRS_RETURN_OK = 0x80001000u,
    AP_PRS_RETURN_NG = 0x80001001u,
};

inline constexpr uint32_t VM_NO_CODE = 0xFFFFFFFFu;
// Directions of a command object.
inline constexpr int VM_DIRECTION_FROM_UNIT = 0;
inline constexpr int VM_DIRECTION_TO_UNIT = 1;

class CVMCmd : public VMObject {
public:
    CVMCmd() = default;
    ~CVMCmd() override = default;

    // Fills the fields from a received payload (code word included in length).
    // 0, or 5 when the class does not accept the payload. Never reads past length.
    virtual long Encode(const void* bytes, unsigned int length);
    // Writes the command's packet. 0; 1 without memory; 5 or 18 for a refused
    // field (the packet is then left as it was).
    virtual long Decode(CDataPacket& packet);

    // The code for the object's direction, 0xFFFFFFFF for any other direction.
    uint32_t GetCommandID() const;
    int GetClassID() const { return m_classId; }
    void SetDirection(int direction) { m_direction = direction; }
    int GetDirection() const { return m_direction; }
    uint32_t GetUnitCode() const { return m_unitCode; }
    uint32_t GetPCCode() const { return m_pcCode; }

protected:
    CVMCmd(int classId, uint32_t pcCode, uint32_t unitCode)
        : m_classId(classId), m_unitCode(unitCode), m_pcCode(pcCode) {}

    // Writes the header (type, length), the code for the direction and the words.
    long WritePacket(CDataPacket& packet, std::initializer_list<uint32_t> words, short type = VM_PACKET_COMMAND) const;

    int m_classId = -1;
    uint32_t m_unitCode = VM_NO_CODE;
    uint32_t m_pcCode = VM_NO_CODE;
    int m_direction = VM_DIRECTION_TO_UNIT;
};

// The name of a command code for the communication log, or "Unknown".
_VM::CString GetCommandName(uint32_t code);

class CVMCmdReady : public CVMCmd {
public:
    CVMCmdReady() : CVMCmd(2, PA_READY, AP_READY) {}
    long Encode(const void* bytes, unsigned int length) override;
    long Decode(CDataPacket& packet) override;
};

class CVMCmdReturnOK : public CVMCmd {
public:
    CVMCmdReturnOK() : CVMCmd(3, PA_RETURN_OK, AP_RETURN_OK) {}
    long Encode(const void* bytes, unsigned int length) override;
    long Decode(CDataPacket& packet) override;
    // 0xFFFFFFFF: no data word.
    void SetSizeOfData(uint32_t size) { m_data = size; }
    uint32_t GetSizeOfData() const { return m_data; }

private:
    uint32_t m_data = VM_NO_CODE;
};

class CVMCmdReturnNG : public CVMCmd {
public:
    CVMCmdReturnNG() : CVMCmd(4, PA_RETURN_NG, AP_RETURN_NG) {}
    long Encode(const void* bytes, unsigned int length) override;
    long Decode(CDataPacket& packet) override;
    void SetErrorCode(uint32_t error) { m_error = error; }
    uint32_t GetErrorCode() const { return m_error; }
    // 0xFFFFFFFF: no port.
    void SetPortNo(uint32_t port) { m_port = port; }
    uint32_t GetPortNo() const { return m_port; }

private:
    uint32_t m_error = 0;
    uint32_t m_port = VM_NO_CODE;
};

// The object of the answer class for a code the unit sends, direction set to
// "from the unit"; null for a code no class answers to.
CVMCmd* VMCreateUnitCommand(uint32_t code);
// Builds and parses the answer for a received command payload: 0 with *out
// holding one reference for the caller; 13 for an unknown code; 5 for a
// payload without a whole code word or one the class refuses; 1 without memory.
long VMEncodeUnitCommand(CVMCmd** out, const void* payload, unsigned int length);
