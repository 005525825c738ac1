/*
 * Turns command objects into request packets for the unit and parses the unit's answers back into
 * objects. Each Decode checks its fields, picks the words its command code needs and mostly leaves
 * the packet itself to WritePacket; a refused combination returns an error code before anything is
 * written. Each Encode goes the other way: it checks the length of the received payload, skips the
 * four code bytes and stores the rest in members. Apart from one atomic model value shared by the
 * process, all state lives in the command objects, so the setters must run before Decode.
 */
#include "core/protocol/commands.h"

#include "core/foundation/bcd.h"
#include "core/protocol/wire.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace vmproto;

namespace {

// The packed BCD text form of a text in 4 bytes, as a little-endian word.
uint32_t PackedWord(const char* text) {
    unsigned char bytes[4];
    StringToBCD(bytes, text, 4);
    return vmwire::GetU32(bytes);
}

constexpr uint32_t kAllPorts = 0xFFFFFFFFu;

}  // namespace

// ---- tables

int32_t CVMCmdRead::DecodeBCD(const char* text) {
    return static_cast<int32_t>(PackedWord(text));
}

long CVMCmdRead::Decode(CDataPacket& packet) {
    // A mailbox number takes precedence over the all-mailboxes flag. With neither set, the payload
    // is one word shorter and holds only the table id, with no placeholder.
    if (!m_mailbox.IsEmpty())
        return WritePacket(packet, {m_tableId, static_cast<uint32_t>(DecodeBCD(m_mailbox.c_str()))});
    if (m_allMailboxes) return WritePacket(packet, {m_tableId, 0xFFFFFFFFu});
    return WritePacket(packet, {m_tableId});
}

bool CVMCmdWrite::IsWritableTable(uint32_t id) {
    return id <= 9 || id == 14 || id == 15 || id == 50 || id == 51 || id == 52;
}

long CVMCmdWrite::Decode(CDataPacket& packet) {
    if (!IsWritableTable(m_tableId)) return kResultBadTableId;
    // All ones stands in the second word unless table 0 supplies its key or table 1 is in delete
    // mode. Delete mode has no effect on other tables, and the key is ignored outside table 0.
    uint32_t parameter = 0xFFFFFFFFu;
    if (m_tableId == 0)
        parameter = m_key;
    else if (m_tableId == 1 && m_deleteMode)
        parameter = 0x0000FFFEu;
    return WritePacket(packet, {m_tableId, parameter, m_size},
                       m_traceMode ? VM_PACKET_TRACE_COMMAND : VM_PACKET_COMMAND);
}

long CVMCmdWriteChanged::Decode(CDataPacket& packet) {
    // The old number goes through LongRotate after packing, a step the mailbox word of a table
    // read does not take, so the two words are not interchangeable.
    const uint32_t oldMailbox =
        static_cast<uint32_t>(LongRotate(static_cast<int32_t>(PackedWord(m_oldMailbox.c_str()))));
    return WritePacket(packet, {m_tableId, oldMailbox, m_size});
}

long CVMCmdCodeOnly::Decode(CDataPacket& packet) {
    return WritePacket(packet, {});
}

long CVMCmdCnct::Decode(CDataPacket& packet) {
    return WritePacket(packet, {m_size});
}

// ---- backup and restore

void CVMCmdMkBkup::SetMailboxes(const char* mailboxes) {
    StringToBCD(m_mailboxes, mailboxes, 4);
}

uint32_t CVMCmdMkBkup::GetMailboxes() const {
    return vmwire::GetU32(m_mailboxes);
}

// Fills one to three words depending on the kind of data, so the caller's array needs room for at
// least three. On refusal count stays 0. The item limit of kind 1 is a parameter because backup
// passes 2 and restore 7: kind 1 with item 5 is refused for a backup but gives {1, 5} for a
// restore.
long CVMCmdMkBkup::BuildRequestWords(uint32_t highestKind1Item, uint32_t* words, unsigned int& count) const {
    const uint32_t item = m_kindOfItem;
    count = 0;
    switch (m_kindOfData) {
        case 1:
            if (item < 1 || item > highestKind1Item) return kResultRefused;
            words[count++] = 1;
            words[count++] = item;
            return kResultOk;
        case 2:
            words[count++] = 2;
            return kResultOk;
        case 3:
            if (!(item <= 7 || (item >= 16 && item <= 25))) return kResultRefused;
            words[count++] = 3;
            words[count++] = item;
            return kResultOk;
        case 4:
            // Kind 4 is the only one that sends both an item and the mailbox word; kind 5 sends
            // the mailbox word without an item.
            if (item < 130 || item > 135) return kResultRefused;
            words[count++] = 4;
            words[count++] = item;
            words[count++] = GetMailboxes();
            return kResultOk;
        case 5:
            words[count++] = 5;
            words[count++] = GetMailboxes();
            return kResultOk;
        default:
            return kResultRefused;
    }
}

long CVMCmdMkBkup::Decode(CDataPacket& packet) {
    // A cancel sends a single zero word and skips the kind and item checks, so it works whatever
    // those fields hold.
    if (m_pcCode == PA_MBKUP_CANCEL) return WritePacket(packet, {0});
    if (m_pcCode != PA_MBKUP) return kResultRefused;
    uint32_t w[4];
    unsigned int n = 0;
    // Relies on kResultOk being zero: any other result is returned to the caller unchanged.
    if (long rc = BuildRequestWords(2, w, n)) return rc;
    // The word list is a braced list whose length is fixed where it is written, so each count
    // needs its own call. The default branch is the three-word case.
    switch (n) {
        case 1:
            return WritePacket(packet, {w[0]});
        case 2:
            return WritePacket(packet, {w[0], w[1]});
        default:
            return WritePacket(packet, {w[0], w[1], w[2]});
    }
}

long CVMCmdRStr::Decode(CDataPacket& packet) {
    if (m_pcCode == PA_RSTR_CANCEL) return WritePacket(packet, {0});
    if (m_pcCode != PA_RSTR) return kResultRefused;
    uint32_t w[4];
    unsigned int n = 0;
    // Uses the same checks as a backup with a wider item range for kind 1. The size always goes
    // last, so its position shifts with the kind: second for kind 2, fourth for kind 4.
    if (long rc = BuildRequestWords(7, w, n)) return rc;
    const uint32_t size = static_cast<uint32_t>(m_size);
    switch (n) {
        case 1:
            return WritePacket(packet, {w[0], size});
        case 2:
            return WritePacket(packet, {w[0], w[1], size});
        default:
            return WritePacket(packet, {w[0], w[1], w[2], size});
    }
}

// ---- quick setup

long CVMCmdQSet::Decode(CDataPacket& packet) {
    if (m_kind > 5) return kResultRefused;
    // Only operation 3 is followed by data, so only it carries a size word.
    if (m_kind == 3) return WritePacket(packet, {m_kind, m_size});
    return WritePacket(packet, {m_kind});
}

// ---- prompts

bool VMIsValidPromptKind(uint32_t kind) {
    return kind <= 7 || (kind >= 16 && kind <= 25) || (kind >= 130 && kind <= 135);
}

bool VMPromptKindHasNumber(uint32_t kind) {
    // Must stay a subset of the valid kinds. It leaves out 0 to 2 and 130, for which the commands
    // send a zero in place of the number.
    return (kind >= 3 && kind <= 7) || (kind >= 16 && kind <= 25) || (kind >= 131 && kind <= 135);
}

bool VMPromptKindIsMailbox(uint32_t kind) {
    return kind >= 130 && kind <= 135;
}

int32_t CVMCmdCall::DecodeBCD(const _VM::CString& text) {
    return static_cast<int32_t>(PackedWord(text.c_str()));
}

long CVMCmdCall::Decode(CDataPacket& packet) {
    return WritePacket(packet, {static_cast<uint32_t>(DecodeBCD(m_extension))});
}

long CVMCmdPlayRecord::Decode(CDataPacket& packet) {
    if (!VMIsValidPromptKind(m_kind)) return kResultRefused;
    // The number word is always present, so the payload length does not depend on the kind: kind
    // 130 with number 7 set still sends {130, 0}.
    return WritePacket(packet, {m_kind, VMPromptKindHasNumber(m_kind) ? m_number : 0u});
}

int32_t CVMCmdImpt::DecodeBCD(uint32_t number) {
    _BCD32 bcd;
    // Cleared before the assignment so that the word read back cannot contain leftover stack
    // bytes.
    std::memset(bcd.bytes, 0, sizeof bcd.bytes);
    bcd = number;
    return static_cast<int32_t>(bcd.AsWord());
}

long CVMCmdImpt::Decode(CDataPacket& packet) {
    if (!VMIsValidPromptKind(m_kind)) return kResultRefused;
    // All ones marks a prompt that belongs to no mailbox. The stored mailbox number is neither
    // checked nor sent for such kinds.
    uint32_t mailboxWord = 0xFFFFFFFFu;
    if (VMPromptKindIsMailbox(m_kind)) {
        // Nine and ten digit numbers have no 32-bit BCD form.
        if (m_mailbox > 99999999u) return kResultRefused;
        mailboxWord = static_cast<uint32_t>(DecodeBCD(m_mailbox));
    }
    return WritePacket(packet, {m_kind, VMPromptKindHasNumber(m_kind) ? m_number : 0u, mailboxWord, m_size});
}

long CVMCmdTurn::Decode(CDataPacket& packet) {
    // Narrower than the general prompt check: kinds such as 3 or 131 are valid prompts elsewhere
    // but are refused here.
    if (m_kind < 16 || m_kind > 25) return kResultRefused;
    return WritePacket(packet, {m_kind, m_number, m_onOff});
}

// ---- lines

void CVMCmdLMon::PortWords(uint32_t& start, uint32_t& end) const {
    // Only the exact full range is replaced by the marker; 0 to 22 goes out as {0, 22}. The
    // on-line and off-line commands use this, while line monitoring sends its ports unchanged.
    if (m_start == 0 && m_end == 23) {
        start = end = kAllPorts;
    } else {
        start = m_start;
        end = m_end;
    }
}

long CVMCmdLMon::Decode(CDataPacket& packet) {
    if (m_start > m_end) return kResultRefused;
    return WritePacket(packet, {m_start, m_end});
}

long CVMCmdOnLn::Decode(CDataPacket& packet) {
    if (m_start > m_end) return kResultRefused;
    uint32_t start, end;
    PortWords(start, end);
    return WritePacket(packet, {start, end});
}

long CVMCmdOfLn::Decode(CDataPacket& packet) {
    // The type can be changed after construction, so it is checked again here before it decides
    // the payload layout.
    if (m_pcCode != PA_OFLN && m_pcCode != PA_OFLN_CANCEL) return kResultRefused;
    if (m_start > m_end) return kResultRefused;
    uint32_t start, end;
    PortWords(start, end);
    // Taking lines off carries the mode word in front of the ports; the cancel has no mode, so its
    // ports start one word earlier.
    if (m_pcCode == PA_OFLN) return WritePacket(packet, {m_mode, start, end});
    return WritePacket(packet, {start, end});
}

// ---- system

long CVMCmdTrac::Decode(CDataPacket& packet) {
    if (m_kind > 3) return kResultRefused;
    return WritePacket(packet, {m_kind});
}

long CVMCmdTraceReturnOK::Decode(CDataPacket& packet) {
    return WritePacket(packet, {}, VM_PACKET_TRACE_COMMAND);
}

long CVMCmdRebt::Decode(CDataPacket& packet) {
    return WritePacket(packet, {m_kind});
}

long CVMCmdDiag::Decode(CDataPacket& packet) {
    return WritePacket(packet, {m_kind});
}

long CVMCmdCmnd::Decode(CDataPacket& packet) {
    const std::size_t textLength = static_cast<std::size_t>(m_command.GetLength());
    // The total length has to fit a signed 16-bit value: 32763 text bytes plus the 4 code bytes
    // make 32767. The check must come before the cast to short below.
    if (textLength > 0x7FFF - 4u) return kResultRefused;
    const short length = static_cast<short>(4 + textLength);
    if (!packet.AllocatePacket(length)) return kResultNoMemory;
    packet.SetPacketType(VM_PACKET_COMMAND);
    // The text is raw bytes, not words, so the payload is assembled by hand: first the code, then
    // the text from offset 4.
    unsigned char* payload = packet.GetPayload();
    vmwire::PutU32(payload, GetCommandID());
    if (textLength) std::memcpy(payload + 4, m_command.c_str(), textLength);
    // Blocks the calling thread with the packet already complete; a pause of 0 skips the sleep.
    if (m_pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
    return kResultOk;
}

long CVMCmdRepClr::Decode(CDataPacket& packet) {
    // An unset report number is -1 and so goes out as 0xFFFFFFFF, like the two fixed words after
    // it.
    return WritePacket(packet, {static_cast<uint32_t>(m_report), 0xFFFFFFFFu, 0xFFFFFFFFu});
}

namespace {
// Atomic so that one thread can set the model while another builds a product check.
std::atomic<int> g_unitModel{-1};
}

void SetQuenbrookESQModel(int model) {
    g_unitModel.store(model);
}

int GetQuenbrookESQModel() {
    return g_unitModel.load();
}

uint32_t CVMCmdProductCheck::TagForModel(int model) {
    return model == 1 ? kProductTagModel1 : kProductTagDefault;
}

long CVMCmdProductCheck::Decode(CDataPacket& packet) {
    return WritePacket(packet, {TagForModel(GetQuenbrookESQModel())});
}

long CVMCmdLvSet::Decode(CDataPacket& packet) {
    return WritePacket(
        packet, {static_cast<uint32_t>(m_level), static_cast<uint32_t>(m_first), static_cast<uint32_t>(m_second)});
}

// ---- answers from the unit

long CVMCmdPRSReturnOK::Encode(const void* bytes, unsigned int length) {
    // Accepts short answers: under 8 bytes nothing is read, so even a null pointer passes, and
    // from 8 bytes only the reply code is taken. The prompt size needs 12 bytes. Members the
    // payload does not reach keep their values.
    if (length >= 8 && !bytes) return kResultRefused;
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (length >= 8) m_inReplyTo = static_cast<int32_t>(vmwire::GetU32(p + 4));
    if (length >= 12) m_promptSize = static_cast<int32_t>(vmwire::GetU32(p + 8));
    return kResultOk;
}

long CVMCmdPRSReturnNG::Encode(const void* bytes, unsigned int length) {
    // Unlike the positive answer, this one must have exactly three words, since both fields after
    // the code are read unconditionally.
    if (length != 12 || !bytes) return kResultRefused;
    const auto* p = static_cast<const unsigned char*>(bytes);
    m_error = vmwire::GetU32(p + 4);
    m_inReplyTo = static_cast<int32_t>(vmwire::GetU32(p + 8));
    return kResultOk;
}

long CVMCmdCountryReturnOK::Encode(const void* bytes, unsigned int length) {
    if (length != 12 || !bytes) return kResultRefused;
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The version word is read from its most significant byte down; a zero byte ends the text.
    for (int i = 7; i >= 4 && p[i] != 0; --i) m_version += static_cast<char>(p[i]);
    // The last word is also taken from its top byte down: the country in byte 11, then the three
    // values in bytes 10, 9 and 8.
    m_country = p[11];
    m_values[0] = p[10];
    m_values[1] = p[9];
    m_values[2] = p[8];
    return kResultOk;
}

long CVMCmdCountryReturnNG::Encode(const void* bytes, unsigned int length) {
    if (length != 8 || !bytes) return kResultRefused;
    m_error = vmwire::GetU32(static_cast<const unsigned char*>(bytes) + 4);
    return kResultOk;
}

CVMCmdCDCK_RETURN_OK::CVMCmdCDCK_RETURN_OK() : CVMCmdUnitAnswer(40, AP_CDCK_RETURN_OK) {
    // Until an answer is parsed, the card data reads as all 0xFF bytes.
    std::memset(m_cardData, 0xFF, sizeof m_cardData);
}

long CVMCmdCDCK_RETURN_OK::Encode(const void* bytes, unsigned int length) {
    // A longer payload is accepted and its extra bytes are ignored; at least 28 bytes are needed,
    // 4 for the code and 24 of card data.
    if (length < 4 + kCardDataSize || !bytes) return kResultRefused;
    std::memcpy(m_cardData, static_cast<const unsigned char*>(bytes) + 4, kCardDataSize);
    return kResultOk;
}

long CVMCmdLvSetReturnOK::Encode(const void* bytes, unsigned int length) {
    // This answer is nothing but its code, so the code itself is compared here; the length alone
    // could not tell it from the negative answer, which is also 4 bytes long.
    if (length != 4 || !bytes || vmwire::GetU32(static_cast<const unsigned char*>(bytes)) != AP_LVSET_RETURN_OK)
        return kResultRefused;
    return kResultOk;
}

long CVMCmdLvSetReturnNG::Encode(const void* bytes, unsigned int length) {
    if (length != 4 || !bytes || vmwire::GetU32(static_cast<const unsigned char*>(bytes)) != AP_LVSET_RETURN_NG)
        return kResultRefused;
    return kResultOk;
}
