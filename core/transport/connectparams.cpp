/*
 * Fills the fixed-size fields of a connection record and converts the whole record to and from a
 * flat run of bytes. SerializeConnectParams writes the kind, password, login code and then a block
 * that depends on the kind; ParseConnectParams reads them back in exactly that order, so a change
 * to one needs the same change in the other. The blocks that parsing allocates belong to the
 * record until FreeConnectBlock deletes them.
 */
#include "core/transport/connectparams.h"

#include "core/foundation/ostrellconfig.h"
#include "platform/wipe.h"

#include <algorithm>
#include <cstring>
#include <memory>

// The rest of the field is padded with 0xFF, and null gives a field of 0xFF alone. Longer text is
// cut, and no terminator is added, so the field must be read by its size.
void _VMConnectParams::SetPassword(const char* text) {
    std::memset(password, 0xFF, sizeof password);
    if (text) std::memcpy(password, text, std::min(std::strlen(text), sizeof password));
}

void _VMConnectParams::SetLoginCode(const char* code) {
    std::memset(loginCode, 0, sizeof loginCode);
    if (code) std::memcpy(loginCode, code, std::min(std::strlen(code), sizeof loginCode));
}

// Copies at most one byte less than the field, so the zero fill always leaves a terminator.
void _VMTCPIPConnectParams::SetAddress(const char* text) {
    std::memset(address, 0, sizeof address);
    if (text) std::memcpy(address, text, std::min(std::strlen(text), sizeof address - 1));
}

namespace vmconnect {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The length goes first and no terminator follows: "abc" becomes 03 00 00 00 61 62 63.
void putText(std::vector<uint8_t>& out, const _VM::CString& text) {
    putU32(out, static_cast<uint32_t>(text.GetLength()));
    out.insert(out.end(), text.str().begin(), text.str().end());
}

// Reads the saved bytes front to back; every read fails once the bytes end.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool Bytes(void* out, size_t n) {
        // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + n could. With
        // size 10 and position 8, a read of 4 fails because 4 > 2, and the position stays.
        if (n > m_size - m_pos) return false;
        std::memcpy(out, m_bytes + m_pos, n);
        m_pos += n;
        return true;
    }
    bool U32(uint32_t& v) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
            static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool U16(uint16_t& v) {
        unsigned char b[2];
        if (!Bytes(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool Text(_VM::CString& out) {
        uint32_t length = 0;
        // The length is compared with the bytes left before the string is built, so a damaged
        // length fails here instead of reading past the end.
        if (!U32(length) || length > m_size - m_pos) return false;
        out = _VM::CString(reinterpret_cast<const char*>(m_bytes + m_pos), length);
        m_pos += length;
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

// The text holds one code after another, with the kind as index. A text shorter than one code is
// replaced by the built-in one, and a kind above VM_CONNECT_MODEM takes the first code.
void GetDefaultLoginCode(uint32_t kind, unsigned char out[VM_LOGIN_CODE_SIZE]) {
    _VM::CString codes =
        COstrellConfig::GetProfileStringA(kOstrellSettingsSection, kDefaultLoginCodesValue, kDefaultLoginCodes);
    std::string text = codes.str();
    if (text.size() < VM_LOGIN_CODE_SIZE) text = kDefaultLoginCodes;
    size_t offset = kind <= VM_CONNECT_MODEM ? kind * VM_LOGIN_CODE_SIZE : 0;
    // A text with too few codes also falls back to the first: with two codes, kind 2 would need
    // the third.
    if (offset + VM_LOGIN_CODE_SIZE > text.size()) offset = 0;
    std::memcpy(out, text.data() + offset, VM_LOGIN_CODE_SIZE);
}

// After false the output may already hold the kind, password and login code, so the caller must
// discard it.
bool SerializeConnectParams(const _VMConnectParams& record, std::vector<uint8_t>& out) {
    out.clear();
    if (record.kind > VM_CONNECT_FILE) return false;
    putU32(out, record.kind);
    // The password and login code are kept, so that a reconnect reaches a
    // unit that has a password; the per-user registry file is readable by
    // its owner alone.
    out.insert(out.end(), record.password, record.password + VM_PASSWORD_FIELD_SIZE);
    out.insert(out.end(), record.loginCode, record.loginCode + VM_LOGIN_CODE_SIZE);
    switch (record.kind) {
        case VM_CONNECT_TCPIP: {
            const auto* block = static_cast<const _VMTCPIPConnectParams*>(record.block);
            if (!block) return false;
            out.insert(out.end(), block->address, block->address + sizeof block->address);
            putU32(out, block->mode);
            putU16(out, block->port);
            break;
        }
        case VM_CONNECT_USB: {
            const auto* block = static_cast<const _VMUSBConnectParams*>(record.block);
            if (!block || !block->device) return false;
            putText(out, block->device->model);
            putText(out, block->device->manufacturer);
            putText(out, block->device->identity);
            break;
        }
        case VM_CONNECT_MODEM: {
            const auto* block = static_cast<const _VMRS232ConnectParams*>(record.block);
            if (!block || !block->device) return false;
            putText(out, block->telephoneNumber);
            putText(out, block->device->deviceName);
            putText(out, block->device->deviceType);
            putText(out, block->device->displayName);
            putU16(out, block->port);
            break;
        }
        default:
            break;
    }
    return true;
}

// The record changes only once everything has been read, so false leaves it as it was. Its old
// block pointer is overwritten without being freed; a block it owns has to go through
// FreeConnectBlock first. Bytes after the last field are ignored.
bool ParseConnectParams(const uint8_t* bytes, size_t size, _VMConnectParams& record) {
    if (!bytes) return false;
    Reader in(bytes, size);
    uint32_t kind = 0;
    unsigned char password[VM_PASSWORD_FIELD_SIZE];
    unsigned char login[VM_LOGIN_CODE_SIZE];
    if (!in.U32(kind) || kind > VM_CONNECT_FILE || !in.Bytes(password, sizeof password) ||
        !in.Bytes(login, sizeof login))
        return false;

    void* block = nullptr;
    switch (kind) {
        case VM_CONNECT_TCPIP: {
            // The unique_ptr frees the half-read block when a read fails.
            auto tcp = std::make_unique<_VMTCPIPConnectParams>();
            if (!in.Bytes(tcp->address, sizeof tcp->address) || !in.U32(tcp->mode) || !in.U16(tcp->port)) return false;
            // The saved bytes may fill the whole field, so the terminator is set again.
            tcp->address[sizeof tcp->address - 1] = 0;
            block = tcp.release();
            break;
        }
        case VM_CONNECT_USB: {
            auto device = std::make_unique<VMUSBDevice>();
            if (!in.Text(device->model) || !in.Text(device->manufacturer) || !in.Text(device->identity)) return false;
            auto usb = std::make_unique<_VMUSBConnectParams>();
            // The device is released only when the block that takes it exists, so a failed
            // allocation above still frees it.
            usb->device = device.release();
            block = usb.release();
            break;
        }
        case VM_CONNECT_MODEM: {
            auto modem = std::make_unique<_VMRS232ConnectParams>();
            auto device = std::make_unique<VMRASDevice>();
            if (!in.Text(modem->telephoneNumber) || !in.Text(device->deviceName) || !in.Text(device->deviceType) ||
                !in.Text(device->displayName) || !in.U16(modem->port))
                return false;
            modem->device = device.release();
            block = modem.release();
            break;
        }
        default:
            break;
    }

    record.kind = kind;
    std::memcpy(record.password, password, sizeof record.password);
    std::memcpy(record.loginCode, login, sizeof record.loginCode);
    platform::WipeSecret(password, sizeof password);
    platform::WipeSecret(login, sizeof login);
    record.block = block;
    return true;
}

// The block is an untyped pointer and the kind alone selects the type to delete, so the kind must
// not change while a block is attached. USB and modem devices are deleted with their block and so
// must not be shared with another owner.
void FreeConnectBlock(_VMConnectParams& record) {
    switch (record.kind) {
        case VM_CONNECT_TCPIP:
            delete static_cast<_VMTCPIPConnectParams*>(record.block);
            break;
        case VM_CONNECT_USB:
            if (auto* usb = static_cast<_VMUSBConnectParams*>(record.block)) {
                delete usb->device;
                delete usb;
            }
            break;
        case VM_CONNECT_MODEM:
            if (auto* modem = static_cast<_VMRS232ConnectParams*>(record.block)) {
                delete modem->device;
                delete modem;
            }
            break;
        default:
            break;
    }
    // A second call then finds null and deletes nothing.
    record.block = nullptr;
}

}  // namespace vmconnect
