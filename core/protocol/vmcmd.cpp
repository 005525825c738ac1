/*
 * Turns command objects into packets for the unit and received payloads into answer objects. For
 * sending, Decode hands an object's fields to WritePacket, which puts the code for the object's
 * direction in front of them. For receiving, VMEncodeUnitCommand reads the code word, has
 * VMCreateUnitCommand make the matching object and lets its Encode check the length and fill the
 * fields. Both ways use little-endian 32-bit words with the code first, so fields start at offset
 * 4.
 */
#include "core/protocol/vmcmd.h"

#include "core/protocol/commands.h"
#include "core/protocol/wire.h"

#include <new>

uint32_t CVMCmd::GetCommandID() const {
    switch (m_direction) {
        case VM_DIRECTION_FROM_UNIT:
            return m_unitCode;
        case VM_DIRECTION_TO_UNIT:
            return m_pcCode;
        default:
            return VM_NO_CODE;
    }
}

long CVMCmd::Encode(const void*, unsigned int) {
    return vmproto::kResultOk;
}

// The base leaves the packet untouched yet reports success, so a class that is to be sent needs
// its own override.
long CVMCmd::Decode(CDataPacket&) {
    return vmproto::kResultOk;
}

long CVMCmd::WritePacket(CDataPacket& packet, std::initializer_list<uint32_t> words, short type) const {
    // The code word plus four bytes per word: two words give 4 * (1 + 2) = 12. The result fits a
    // short for up to 8190 words.
    const short length = static_cast<short>(4 * (1 + words.size()));
    if (!packet.AllocatePacket(length)) return vmproto::kResultNoMemory;
    packet.SetPacketType(type);
    unsigned char* payload = packet.GetPayload();
    vmwire::PutU32(payload, GetCommandID());
    unsigned char* p = payload + 4;
    for (uint32_t word : words) {
        vmwire::PutU32(p, word);
        p += 4;
    }
    return vmproto::kResultOk;
}

namespace {

struct NameRow {
    uint32_t code;
    const char* name;
};

// In the order of the name table: the first matching row wins.
constexpr NameRow kNames[] = {
    {0x00, "PA_RETURN_OK"},
    {0x01, "PA_RETURN_NG"},
    {0x02, "PA_READY"},
    {0x03, "PA_READ"},
    {0x04, "PA_WRITE"},
    {0x05, "PA_CNCT"},
    {0x06, "PA_MBKUP"},
    {0x07, "PA_QSET"},
    {0x08, "PA_RSTR"},
    {0x09, "PA_LIST"},
    {0x0A, "PA_CALL"},
    {0x0B, "PA_PLAY"},
    {0x0C, "PA_REC"},
    {0x0D, "PA_STOP"},
    {0x0E, "PA_DONE"},
    {0x0F, "PA_CALL_DISCON"},
    {0x10, "PA_IMPT"},
    {0x11, "PA_TURN"},
    {0x12, "PA_LMON"},
    {0x13, "PA_ONLN"},
    {0x14, "PA_OFLN"},
    {0x15, "PA_OFLN_CANCEL"},
    {0x16, "PA_TRAC"},
    {0x17, "PA_RESET"},
    {0x18, "PA_REBT"},
    {0x19, "PA_REBT_CANCEL"},
    {0x1A, "PA_DIAG"},
    {0x1B, "PA_VERS"},
    {0x1C, "PA_CMND"},
    {0x1D, "PA_MBKUP_CANCEL"},
    {0x1E, "PA_RSTR_CANCEL"},
    {0x27, "PA_IMPT_CANCEL"},
    {0x26, "PA_LIST_CANCEL"},
    {0x24, "PA_TRACE_RETURN_OK"},
    {0x23, "PA_PDEL"},
    {0x28, "PA_RSTR_PASSWORD"},
    {0x20, "PA_WRITE_CANCEL"},
    {0x36, "PA_COUNTRY_CODE"},
    {0x21, "PA_REP_CLR"},
    {0x37, "PA_PRODUCT_CHECK"},
    {0x38, "PA_CDCK"},
    {0x3A, "PA_LVSET"},
    {0x80000000u, "AP_RETURN_OK"},
    {0x80000001u, "AP_RETURN_NG"},
    {0x80000002u, "AP_READY"},
    {0x8000000Fu, "AP_CALL_DISCON"},
    {0x80001000u, "AP_PRS_RETURN_OK"},
    {0x80001001u, "AP_PRS_RETURN_NG"},
    {0x8000002Bu, "AP_COUNTRY_RETURN_OK"},
    {0x8000002Cu, "AP_COUNTRY_RETURN_NG"},
    {0x8000002Du, "AP_CDCK_RETURN_OK"},
    {0x8000002Eu, "AP_LVSET_RETURN_OK"},
    {0x8000002Fu, "AP_LVSET_RETURN_NG"},
    {0x80000000u, "AP_KEEPALIVE"},
    {0x8000000Fu, "AP_CALL_DISCON"},
};

}  // namespace

// Code 0x80000000 has two rows and the scan stops at AP_RETURN_OK, so AP_KEEPALIVE is never
// returned.
_VM::CString GetCommandName(uint32_t code) {
    for (const NameRow& row : kNames) {
        if (row.code == code) return row.name;
    }
    return "Unknown";
}

// ---- the three common answers

long CVMCmdReady::Encode(const void*, unsigned int) {
    return vmproto::kResultOk;
}

long CVMCmdReady::Decode(CDataPacket& packet) {
    return WritePacket(packet, {});
}

// Up to 4 bytes is a bare answer and sets the size to 0, not to the VM_NO_CODE of a new object, so
// a later Decode would write a data word of 0. With 8 bytes the size comes from offset 4; 5 to 7
// or more than 8 are refused and leave the field unchanged.
long CVMCmdReturnOK::Encode(const void* bytes, unsigned int length) {
    if (length > 8) return vmproto::kResultRefused;
    if (length <= 4) {
        m_data = 0;
        return vmproto::kResultOk;
    }
    // An incomplete second word is refused rather than read past the payload.
    if (length < 8 || !bytes) return vmproto::kResultRefused;
    m_data = vmwire::GetU32(static_cast<const unsigned char*>(bytes) + 4);
    return vmproto::kResultOk;
}

long CVMCmdReturnOK::Decode(CDataPacket& packet) {
    if (m_data == VM_NO_CODE) return WritePacket(packet, {});
    return WritePacket(packet, {m_data});
}

// 8 bytes carry the error alone and leave m_port as it was, 9 to 11 are refused, and from 12 on
// the port at offset 8 is read too and the rest ignored. Every refusal comes before the first
// assignment, so the object then keeps its old values.
long CVMCmdReturnNG::Encode(const void* bytes, unsigned int length) {
    if (length < 8 || !bytes) return vmproto::kResultRefused;
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (length > 8) {
        if (length < 12) return vmproto::kResultRefused;
        m_port = vmwire::GetU32(p + 8);
    }
    m_error = vmwire::GetU32(p + 4);
    return vmproto::kResultOk;
}

long CVMCmdReturnNG::Decode(CDataPacket& packet) {
    if (m_port == VM_NO_CODE) return WritePacket(packet, {m_error});
    return WritePacket(packet, {m_error, m_port});
}

// ---- answers built from received payloads

CVMCmd* VMCreateUnitCommand(uint32_t code) {
    CVMCmd* command = nullptr;
    switch (code) {
        // AP_KEEPALIVE has the same value, so it also ends up here.
        case AP_RETURN_OK:
            command = new (std::nothrow) CVMCmdReturnOK();
            break;
        case AP_RETURN_NG:
            command = new (std::nothrow) CVMCmdReturnNG();
            break;
        case AP_READY:
            command = new (std::nothrow) CVMCmdReady();
            break;
        case AP_CALL_DISCON:
            command = new (std::nothrow) CVMCmdCallDiscon();
            break;
        case AP_COUNTRY_RETURN_OK:
            command = new (std::nothrow) CVMCmdCountryReturnOK();
            break;
        case AP_COUNTRY_RETURN_NG:
            command = new (std::nothrow) CVMCmdCountryReturnNG();
            break;
        case AP_CDCK_RETURN_OK:
            command = new (std::nothrow) CVMCmdCDCK_RETURN_OK();
            break;
        case AP_LVSET_RETURN_OK:
            command = new (std::nothrow) CVMCmdLvSetReturnOK();
            break;
        case AP_LVSET_RETURN_NG:
            command = new (std::nothrow) CVMCmdLvSetReturnNG();
            break;
        case AP_PRS_RETURN_OK:
            command = new (std::nothrow) CVMCmdPRSReturnOK();
            break;
        case AP_PRS_RETURN_NG:
            command = new (std::nothrow) CVMCmdPRSReturnNG();
            break;
        default:
            return nullptr;
    }
    // A CVMCmd starts out directed to the unit; without this, GetCommandID of a received
    // AP_RETURN_NG would give 0x01 instead of 0x80000001.
    if (command) command->SetDirection(VM_DIRECTION_FROM_UNIT);
    return command;
}

namespace {
// VMCreateUnitCommand returns null both for an unknown code and without memory; this check tells
// the two apart. The lists have to change together: a code missing here is reported as 13, one
// missing there as 1.
bool IsUnitAnswerCode(uint32_t code) {
    switch (code) {
        case AP_RETURN_OK:
        case AP_RETURN_NG:
        case AP_READY:
        case AP_CALL_DISCON:
        case AP_COUNTRY_RETURN_OK:
        case AP_COUNTRY_RETURN_NG:
        case AP_CDCK_RETURN_OK:
        case AP_LVSET_RETURN_OK:
        case AP_LVSET_RETURN_NG:
        case AP_PRS_RETURN_OK:
        case AP_PRS_RETURN_NG:
            return true;
        default:
            return false;
    }
}
}  // namespace

long VMEncodeUnitCommand(CVMCmd** out, const void* payload, unsigned int length) {
    if (!out) return vmproto::kResultRefused;
    *out = nullptr;
    if (!payload || length < 4) return vmproto::kResultRefused;
    const uint32_t code = vmwire::GetU32(static_cast<const unsigned char*>(payload));
    if (!IsUnitAnswerCode(code)) return vmproto::kResultUnknownReply;
    CVMCmd* command = VMCreateUnitCommand(code);
    if (!command) return vmproto::kResultNoMemory;
    const long result = command->Encode(payload, length);
    if (result != vmproto::kResultOk) {
        // The new object is held only here, so it is released before the error is returned; the
        // caller's pointer stays null.
        command->Release();
        return result;
    }
    *out = command;
    return vmproto::kResultOk;
}
