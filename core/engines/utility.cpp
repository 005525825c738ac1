// The utility engine's line, system and backup operations.

#include "core/engines/utility.h"

#include "core/codec/records.h"
#include "core/engines/utility_internal.h"
#include "core/foundation/vmexception.h"
#include "platform/files.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace vmengine;

namespace {

COstrellModule* CreateUtilityEngine() {
    return new CUtilityEngine();
}

// The initialiser registers the factory as a side effect while the program's static objects are
// set up. The constant itself is never read.
[[maybe_unused]] const OstrellEngineFactory g_utilityRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::Utility, &CreateUtilityEngine);

// Runs an operation, turning a core exception into result 14.
template <class Work>
long CatchingCore(Work&& work) {
    // Only VMException becomes a result; other exceptions pass through to the caller.
    try {
        return work();
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

// Appends the value low byte first, whatever the byte order of the PC: 0x01020304 is written as 04
// 03 02 01.
void PutWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

// Gives the number of record bytes that InitializeSystemOn announces and sends. Versions 10 and 11
// share the length of 8; an unknown version gives 0.
unsigned int VMSystemResetRecord::RecordLength() const {
    switch (version) {
        case 10:
        case 11:
            return 8;
        case 20:
            return 12;
        default:
            return 0;
    }
}

SPtr<CTransportEngine> CUtilityEngine::Transport() const {
    return TransportOf(*this);
}

// ---------------------------------------------------------------- lines

long CUtilityEngine::LineStatusExchange(CTransportEngine& transport, LINE_STATUS* out, unsigned char first,
                                        unsigned char last) {
    // The unit first answers with RETURN_OK, and the status bytes follow only after READY. The
    // caller's array is written last, so a failed transfer leaves it as it was.
    CVMCmdLMon command;
    command.SetStartPortNumber(first);
    command.SetEndPortNumber(last);
    SPtr<CVMCmd> answer;
    if (long rc = Exchange(transport, command, answer, ReceiveTimeout())) return rc;
    auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get());
    if (!ok) return vmresult::kUnexpectedReply;
    // Two bytes a port, whatever size the answer's data word names: more
    // bytes than that end in 10, fewer in the transfer's time-out, and
    // nothing is ever written past the ports asked for.
    if (last < first) return vmresult::kRefused;
    // Both ends count: ports 0 to 3 give 2 * (3 - 0 + 1) = 8 bytes, a single port gives 2. The
    // array behind out must have room for that many.
    const unsigned int expected = 2u * (static_cast<unsigned int>(last) - first + 1);
    if (long rc = transport.SendReady()) return rc;
    std::vector<uint8_t> block(expected);
    if (long rc = transport.ReceiveData(block.data(), expected, ReceiveTimeout())) return rc;
    if (out) std::memcpy(out, block.data(), expected);
    return vmresult::kOk;
}

long CUtilityEngine::GetLineStatus(LINE_STATUS* out, unsigned char first, unsigned char last) {
    return CatchingCore([&]() -> long {
        if (!out) return vmresult::kRefused;
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        return LineStatusExchange(*transport, out, first, last);
    });
}

// Works on a transport the caller already holds, so a longer operation such as the backup can use
// it as one step. Exceptions are left to the caller's CatchingCore.
long CUtilityEngine::OnLine(CTransportEngine& transport, unsigned char first, unsigned char last) {
    CVMCmdOnLn command;
    command.SetStartPortNumber(first);
    command.SetEndPortNumber(last);
    command.SetMode(0);
    return ExchangeExpect(transport, command, AP_RETURN_OK, vmresult::kUnitNG, ReceiveTimeout());
}

long CUtilityEngine::SetLine_OnLine(unsigned char first, unsigned char last) {
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        return OnLine(*transport, first, last);
    });
}

// The time-out is a parameter because SetLine_OffLine lets its caller choose it, while the backup
// passes the engine's own receive time-out.
long CUtilityEngine::OffLine(CTransportEngine& transport, CVMCmdOfLn::Type code, unsigned char mode,
                             unsigned char first, unsigned char last, unsigned long ms) {
    CVMCmdOfLn command(code);
    command.SetMode(mode);
    command.SetStartPortNumber(first);
    command.SetEndPortNumber(last);
    return ExchangeExpect(transport, command, AP_RETURN_OK, vmresult::kUnitNG, ms);
}

long CUtilityEngine::SetLine_OffLine(CVMCmdOfLn::Type code, unsigned char mode, unsigned char first, unsigned char last,
                                     unsigned long ms) {
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        return OffLine(*transport, code, mode, first, last, ms);
    });
}

// The block is handed over before the unit is asked, so the caller owns it even when the status
// read fails. It is freed by a successful RestoreLineStatus or by DeleteSavedLineStatus.
long CUtilityEngine::SaveLineStatus(_VMHandle** out) {
    if (!out) return vmresult::kRefused;
    auto* block = new (std::nothrow) VMSavedLineStatus();
    *out = block;
    if (!block) return vmresult::kNoMemory;
    return GetLineStatus(block->lines, 0, VM_PORT_COUNT - 1);
}

// The cast is unchecked: the handle must be one that SaveLineStatus gave out.
const LINE_STATUS* CUtilityEngine::GetSavedLines(const _VMHandle* handle) {
    return handle ? static_cast<const VMSavedLineStatus*>(handle)->lines : nullptr;
}

// Frees the handle only when all ports are done. After a failure the caller still owns it and can
// try again or delete it; ports already handled stay on-line.
long CUtilityEngine::RestoreLineStatus(_VMHandle* handle) {
    if (!handle) return vmresult::kRefused;
    const LINE_STATUS* lines = GetSavedLines(handle);
    for (unsigned int port = 0; port < VM_PORT_COUNT; ++port) {
        // Ports saved with status 6 are left alone. The others each get their own command, with
        // the same port as start and end.
        if (lines[port].status == 6) continue;
        if (long rc = SetLine_OnLine(static_cast<unsigned char>(port), static_cast<unsigned char>(port))) return rc;
    }
    DeleteSavedLineStatus(handle);
    return vmresult::kOk;
}

void CUtilityEngine::DeleteSavedLineStatus(_VMHandle* handle) {
    // The cast gives delete the type that SaveLineStatus allocated. A null handle does nothing.
    delete static_cast<VMSavedLineStatus*>(handle);
}

// ---------------------------------------------------------------- system

long CUtilityEngine::InitializeSystemOn(CTransportEngine& transport, const VMSystemResetRecord* record, _ADMIEX* admi) {
    // Three steps in a fixed order: the record is written under table 0 with key 26, its bytes
    // going out only after READY; then the unit is reset; then table 0 is read back into the
    // caller's image. A failed step ends the sequence, so the reset is never sent after a failed
    // write.
    const unsigned int length = record->RecordLength();
    CVMCmdWrite write;
    write.SetTableID(0);
    write.SetKeyParameter(26);
    write.SetSizeOfData(length);
    if (long rc = ExchangeExpect(transport, write, AP_READY, vmresult::kUnexpectedReply, ReceiveTimeout())) return rc;
    if (long rc = transport.SendData(record->bytes, length)) return rc;
    CVMCmdReset reset;
    if (long rc = ExchangeExpect(transport, reset, AP_RETURN_OK, vmresult::kUnexpectedReply, ReceiveTimeout()))
        return rc;
    CVMCmdRead read(0);
    CDataBuffer table;
    if (long rc = transport.ReadTable(&read, table, ReceiveTimeout())) return rc;
    // The versions group differently here than in RecordLength: 11 has the short record of version
    // 10 but the image size of version 20. The version comes from admi, so the caller must set it
    // there as well as in the record.
    const bool large = admi->version == 20 || admi->version == 11;
    const unsigned int expected = static_cast<unsigned int>(large ? kAdmiImageSize : kAdmiImageSize10);
    // The size must match exactly before the copy, since the copy takes its length from the
    // version and not from the table.
    if (table.GetSize() != expected) return vmresult::kUnexpectedReply;
    std::memcpy(admi->image, table.GetBytes(), expected);
    return vmresult::kOk;
}

long CUtilityEngine::InitializeSystem(const VMSystemResetRecord* record, _ADMIEX* admi) {
    if (!record || !admi) return vmresult::kRefused;
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        // Keep-alive runs for the whole operation: the reset takes long.
        transport->SetKeepAliveAlwaysEnabled(1);
        // Its destructor switches the setting back on each way out, including an exception. It is
        // declared after the transport, so it is destroyed first, while the transport is still
        // held.
        struct Restore {
            CTransportEngine& t;
            ~Restore() { t.SetKeepAliveAlwaysEnabled(0); }
        } restore{*transport};
        return InitializeSystemOn(*transport, record, admi);
    });
}

// The form for version 10 records: it wraps the record and a temporary image, marks both with
// version 10 and runs the general form. The caller's structure is filled only on success.
long CUtilityEngine::InitializeSystem(const sysrstclr* record, admi_inf* admi) {
    if (!record || !admi) return vmresult::kRefused;
    VMSystemResetRecord full{};
    full.v10 = *record;
    full.version = 10;
    // On the heap, with a failed allocation reported as a result instead of an exception.
    std::unique_ptr<_ADMIEX> holder(new (std::nothrow) _ADMIEX());
    if (!holder) return vmresult::kNoMemory;
    holder->version = 10;
    const long rc = InitializeSystem(&full, holder.get());
    if (rc == vmresult::kOk) std::memcpy(reinterpret_cast<unsigned char*>(admi), holder->image, kAdmiImageSize10);
    return rc;
}

// Ends with the unit's answer to the command; it does not wait for the unit to come up again.
long CUtilityEngine::RebootSystem(unsigned int kind, VMEvent& event) {
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdRebt command(CVMCmdRebt::Reboot);
        command.SetKindOfReboot(kind);
        return ExchangeExpect(*transport, command, AP_RETURN_OK, vmresult::kUnexpectedReply, ReceiveTimeout());
    });
}

long CUtilityEngine::CancelRebootSystem() {
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdRebt command(CVMCmdRebt::Cancel);
        command.SetKindOfReboot(0);
        if (long rc = transport->SendCommand(&command)) return rc;
        // Packets other than commands before the answer are dropped.
        if (long rc = transport->WaitAnyCommand(ReceiveTimeout())) return rc;
        return transport->WaitReturnOK(nullptr, nullptr, ReceiveTimeout());
    });
}

// ---------------------------------------------------------------- backup

long CUtilityEngine::CancelExchange(CVMCmd& command) {
    // Shared by both backup cancels, which differ only in their command. Waiting for a command
    // first skips data packets still ahead of the answer, which would otherwise be taken for it.
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        if (long rc = transport->SendCommand(&command)) return rc;
        if (long rc = transport->WaitAnyCommand(ReceiveTimeout())) return rc;
        CVMCmd* raw = nullptr;
        if (long rc = transport->ReceiveCommand(&raw, ReceiveTimeout(), 0)) return rc;
        auto answer = SPtr<CVMCmd>::Adopt(raw);
        // Any command other than RETURN_OK counts as the unit's refusal, while a failed send or
        // receive keeps its own code.
        return CodeOf(*answer) == AP_RETURN_OK ? vmresult::kOk : vmresult::kUnitNG;
    });
}

long CUtilityEngine::SystemManuallyBackupRequestCancel() {
    CVMCmdMkBkup command(CVMCmdMkBkup::Cancel);
    return CancelExchange(command);
}

long CUtilityEngine::SystemRestoreBackupRequestCancel() {
    CVMCmdRStr command(CVMCmdRStr::Cancel);
    return CancelExchange(command);
}

long CUtilityEngine::BackupRequestOn(CTransportEngine& transport, const _VM::CString& path, unsigned int kindOfData,
                                     unsigned int kindOfItem, unsigned int mailbox) {
    // All lines go off-line before the item is requested, and a failure here ends the backup
    // before anything is asked for.
    if (long rc = OffLine(transport, CVMCmdOfLn::OffLine, 1, 0, VM_PORT_COUNT - 1, ReceiveTimeout())) return rc;
    CVMCmdMkBkup command(CVMCmdMkBkup::Request);
    command.SetKindOfData(kindOfData);
    // 0xFFFFFFFF means not given: the field is left out of the command, yet the value is still
    // written to the file header.
    if (kindOfItem != 0xFFFFFFFFu) command.SetKindOfItem(kindOfItem);
    if (mailbox != 0xFFFFFFFFu) command.SetMailboxes(std::to_string(mailbox).c_str());
    SPtr<CVMCmd> answer;
    if (long rc = Exchange(transport, command, answer, ReceiveTimeout())) return rc;
    auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get());
    if (!ok) return vmresult::kUnitNG;  // the lines stay off-line
    // The item is as long as the unit says; it is taken whole and kept. An
    // item of 0 bytes has no data packet at all (the backup exchange counts
    // the bytes, not the packets): READY ends it.
    std::vector<uint8_t> item;
    if (ok->GetSizeOfData() == 0) {
        if (long rc = transport.SendReady()) return rc;
    } else if (long rc = ReceiveAnnounced(transport, ok->GetSizeOfData(), item, ReceiveTimeout())) {
        return rc;
    }
    // The file is a header of four words followed by the item: kind of data, kind of item,
    // mailbox, item size. An item of 100 bytes makes a file of 116, and an empty one leaves just
    // the 16 header bytes.
    std::string file;
    PutWord(file, kindOfData);
    PutWord(file, kindOfItem);
    PutWord(file, mailbox);
    PutWord(file, static_cast<uint32_t>(item.size()));
    file.append(reinterpret_cast<const char*>(item.data()), item.size());
    // Backup items may hold mailbox records with their passwords: owner only.
    if (path.IsEmpty() || !platform::writeFileAtomic(path.str(), std::string_view(file), 0600))
        return vmtransport::kFileFailed;
    // Reached only once the file is written. The failure returns above leave the lines off-line,
    // so a caller that gets an error has to bring them back with SetLine_OnLine.
    return OnLine(transport, 0, VM_PORT_COUNT - 1);
}

long CUtilityEngine::SystemManuallyBackupRequest(const _VM::CString& path, unsigned int kindOfData,
                                                 unsigned int kindOfItem, unsigned int mailbox) {
    return CatchingCore([&]() -> long {
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        return BackupRequestOn(*transport, path, kindOfData, kindOfItem, mailbox);
    });
}
