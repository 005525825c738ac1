// The utility engine's LAN settings, quick setup, prompt, console command and
// version operations.

#include "core/engines/utility.h"

#include "core/engines/utility_internal.h"
#include "core/foundation/bcd.h"
#include "core/foundation/textformat.h"
#include "core/foundation/vmexception.h"
#include "platform/messages.h"

#include <cstring>
#include <vector>

using namespace vmengine;

namespace {

// Reads and writes of every layout use this one table number; only the record size (14, 24 or 28
// bytes) tells the layouts apart.
constexpr uint32_t kLanTable = 51;

}  // namespace

// The second position counts in the text that already holds the first separator: 20240131 becomes
// 2024/0131, then 2024/01/31. The clamp to the current length keeps insert from throwing on short
// text, so 2024 gives 2024// and an empty date gives two separators.
_VM::CString CSoftwareVersion::GetDateTime() const {
    std::string text = m_date.str();
    for (size_t position : {size_t{4}, size_t{7}}) text.insert(std::min(position, text.size()), 1, '/');
    return _VM::CString(std::move(text));
}

// ConsoleCommand turns a match into VM_INFINITE for both of its waits, the one for the announced
// size and the one for the data.
bool vmutility::IsUnlimitedConsoleCommand(const _VM::CString& commandLine) {
    return commandLine == "msck 1" || commandLine == "MSCK 1";
}

// ---------------------------------------------------------------- LAN settings

long CUtilityEngine::GetLAN(void* record, unsigned int size, unsigned int* error) {
    // Read in three steps: the read command, the RETURN_OK that announces the size, then READY and
    // the data. Exceptions of the VMException family end here as kException, so the public LAN
    // getters report them as a result code.
    try {
        if (!record) return vmresult::kRefused;
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdRead read(kLanTable);
        if (long rc = transport->SendCommand(&read)) return rc;
        unsigned int announced = 0;
        if (long rc = transport->WaitReturnOK(&announced, error, ReceiveTimeout())) return rc;
        // The size must match exactly, because the record has room for one layout only. A unit
        // that announces 28 bytes to a 14-byte request is refused here, before READY, and the
        // record stays as it was.
        if (announced != size) return vmresult::kRefused;
        if (long rc = transport->SendReady()) return rc;
        // The data goes straight into the caller's record, without the local copy that
        // QS_GetDateTime uses; rely on its contents only when the result is kOk.
        return transport->ReceiveData(record, size, ReceiveTimeout());
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CUtilityEngine::SetLAN(const void* record, unsigned int size, unsigned int* error) {
    try {
        if (!record) return vmresult::kRefused;
        // Cleared before the transport is looked up, so a failure that brings no error word from
        // the unit leaves 0 here and not a value from an earlier call.
        if (error) *error = 0;
        SPtr<CTransportEngine> transport = Transport();
        if (!transport) return vmresult::kNotInitialized;
        CVMCmdWrite write;
        write.SetTableID(kLanTable);
        write.SetSizeOfData(size);
        // The write command has announced table and size; the bytes may go only after AP_READY. A
        // different answer also gives kUnexpectedReply, but returns at this point with the error
        // word still 0.
        if (long rc = ExchangeExpect(*transport, write, AP_READY, vmresult::kUnexpectedReply, ReceiveTimeout()))
            return rc;
        const long rc = transport->SendData(record, size);
        // The unit's error word comes with the RETURN_NG that refused a data
        // packet; the transport's last one may be older than this exchange.
        if (rc == vmresult::kUnexpectedReply && error)
            *error = static_cast<unsigned int>(transport->GetLastReturnNGError());
        return rc;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

// The second parameter is ignored and null goes on to GetLAN, so a caller of this layout learns of
// a failure from the result code alone.
long CUtilityEngine::GetLANSettings_10(LAN_SETTINGS_10* settings, unsigned int*) {
    return GetLAN(settings, sizeof(LAN_SETTINGS_10), nullptr);
}

long CUtilityEngine::GetLANSettings_11(LAN_SETTINGS_11* settings, unsigned int* error) {
    return GetLAN(settings, sizeof(LAN_SETTINGS_11), error);
}

long CUtilityEngine::GetLANSettings(LAN_SETTINGS* settings, unsigned int* error) {
    return GetLAN(settings, sizeof(LAN_SETTINGS), error);
}

long CUtilityEngine::SetLANSettings_10(LAN_SETTINGS_10* settings, unsigned int*) {
    return SetLAN(settings, sizeof(LAN_SETTINGS_10), nullptr);
}

long CUtilityEngine::SetLANSettings_11(LAN_SETTINGS_11* settings, unsigned int* error) {
    // SetLAN would accept null; this entry point refuses it before anything is sent.
    if (!error) return vmresult::kRefused;
    return SetLAN(settings, sizeof(LAN_SETTINGS_11), error);
}

long CUtilityEngine::SetLANSettings(LAN_SETTINGS* settings, unsigned int* error) {
    if (!error) return vmresult::kRefused;
    return SetLAN(settings, sizeof(LAN_SETTINGS), error);
}

// Supplies a local error word because the two-argument form refuses null. The unit's word is
// dropped on return; callers that need it use the other form.
long CUtilityEngine::SetLANSettings(LAN_SETTINGS* settings) {
    unsigned int error = 0;
    return SetLANSettings(settings, &error);
}

// ---------------------------------------------------------------- quick setup

long CUtilityEngine::QS_SendQSet(CVMCmdQSet* command, unsigned int* dataWord) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    if (!command) return vmresult::kRefused;
    if (long rc = transport->SendCommand(command)) return rc;
    // The exchange ends at RETURN_OK with no READY, so this form moves no data. The word it
    // returns is the one other operations read as the announced size.
    return transport->WaitReturnOK(dataWord, nullptr, ReceiveTimeout());
}

// START goes out before the command, SIZE after the announcement and DONE only after a complete
// transfer. A failed step returns its code without DONE, so a progress display has to be ended by
// the result.
long CUtilityEngine::QS_GetDateTime(date_time* out) {
    if (!out) return vmresult::kRefused;
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    transport->SendPCNotification(VM_PROGRESS_START, nullptr, 0);
    CVMCmdQSet command;
    // Kind 2 has the unit send its date and time; kind 3, in QS_SetDateTime, has it take one.
    command.SetKindOfOperation(2);
    if (long rc = transport->SendCommand(&command)) return rc;
    unsigned int size = 0;
    if (long rc = transport->WaitReturnOK(&size, nullptr, ReceiveTimeout())) return rc;
    transport->SendPCNotification(VM_PROGRESS_SIZE, static_cast<int>(size));
    // Six bytes whatever size the unit announced: more end in 10, fewer in
    // the transfer's time-out; the caller's record changes only on success.
    if (long rc = transport->SendReady()) return rc;
    date_time record{};
    if (long rc = transport->ReceiveData(&record, sizeof record, ReceiveTimeout())) return rc;
    *out = record;
    transport->SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
    return vmresult::kOk;
}

// Sends the six bytes as given, with no range check: the year must already be the offset from
// 2000, so 24 for 2024. Fill the record through QS_GetDateTime first, so that its uninterpreted
// last byte goes back unchanged.
long CUtilityEngine::QS_SetDateTime(const date_time* in) {
    if (!in) return vmresult::kRefused;
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    transport->SendPCNotification(VM_PROGRESS_START, nullptr, 0);
    CVMCmdQSet command;
    command.SetKindOfOperation(3);
    command.SetSizeOfData(sizeof(date_time));
    if (long rc = ExchangeExpect(*transport, command, AP_READY, vmresult::kUnexpectedReply, ReceiveTimeout()))
        return rc;
    if (long rc = transport->SendData(in, sizeof(date_time))) return rc;
    transport->SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
    return vmresult::kOk;
}

// ---------------------------------------------------------------- prompts

long CUtilityEngine::SystemPromptsCustomization(FILE* file, VMEvent& cancel) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    if (!file) return vmtransport::kFileFailed;
    transport->SendPCNotification(VM_PROGRESS_START, nullptr, 0);
    CVMCmdList command;
    if (long rc = transport->SendCommand(&command)) return rc;
    unsigned int size = 0;
    if (long rc = transport->WaitReturnOK(&size, nullptr, ReceiveTimeout())) return rc;
    // The announced size is bounded as a table's is: beyond it no READY
    // goes, the unit sends nothing and no byte is written.
    if (size > vmutility::MaxBlockSize()) return vmresult::kUnexpectedReply;
    transport->SendPCNotification(VM_PROGRESS_SIZE, static_cast<int>(size));
    if (long rc = transport->SendReady()) return rc;
    // The cancel event is handed to this transfer only; the wait for the announcement above does
    // not watch it and ends by answer or time-out. The file is not closed here and remains the
    // caller's.
    if (long rc = transport->ReceiveData(file, size, &cancel, ReceiveTimeout())) return rc;
    transport->SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
    return vmresult::kOk;
}

// Passes the three values on without a range check. Only the code of the answer is tested, not
// which command it replies to, as DeletePrompt does.
long CUtilityEngine::TurnOnOff(unsigned int kindOfGuidance, unsigned int guidanceNumber, unsigned int onOff) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    CVMCmdTurn command;
    command.SetKindOfGuidance(kindOfGuidance);
    command.SetGuidanceNumber(guidanceNumber);
    command.SetTurnOnOff(onOff);
    return ExchangeExpect(*transport, command, AP_PRS_RETURN_OK, vmresult::kUnexpectedReply, ReceiveTimeout());
}

long CUtilityEngine::DeletePrompt(long kindOfPrompt, long promptNumber) {
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    CVMCmdPDel command;
    command.SetKindOfPrompt(static_cast<uint32_t>(kindOfPrompt));
    command.SetPromptNumber(static_cast<uint32_t>(promptNumber));
    // The answer object itself is needed, so Exchange is used and not ExchangeExpect. Success
    // takes both the right answer type and PA_PDEL as the command replied to; an OK that belongs
    // to another command counts as kUnexpectedReply.
    SPtr<CVMCmd> answer;
    if (long rc = Exchange(*transport, command, answer, ReceiveTimeout())) return rc;
    auto* ok = dynamic_cast<CVMCmdPRSReturnOK*>(answer.get());
    return ok && ok->GetInReplyTo() == static_cast<int32_t>(PA_PDEL) ? vmresult::kOk : vmresult::kUnexpectedReply;
}

// ---------------------------------------------------------------- console command

long CUtilityEngine::ConsoleExchange(CTransportEngine& transport, const _VM::CString& commandLine, unsigned long limit,
                                     _VM::CString& answer, unsigned int& unitError) {
    CVMCmdCmnd command;
    command.SetCommand(commandLine.c_str());
    // The command leaves after a pause (3 s unless the setting says otherwise):
    // the unit takes a console line only once it has settled after the last.
    const int pause = COstrellConfig::GetProfileIntA(kOstrellSettingsSection, vmutility::kConsolePauseSetting,
                                                     vmutility::kConsolePauseDefaultMs);
    command.SetPauseMs(pause > 0 ? static_cast<uint32_t>(pause) : 0);
    if (long rc = transport.SendCommand(&command)) return rc;
    unsigned int size = 0;
    if (long rc = transport.WaitReturnOK(&size, &unitError, limit)) return rc;
    // The announced size is checked before the answer buffer is made.
    std::vector<uint8_t> text;
    if (long rc = ReceiveAnnounced(transport, size, text, limit)) return rc;
    const auto* bytes = reinterpret_cast<const char*>(text.data());
    answer = _VM::CString(bytes, strnlen(bytes, text.size()));
    return vmresult::kOk;
}

// An empty command line sends nothing, leaves the answer empty and returns kOk, yet the window
// still gets its message. On failure the answer carries a text for the user in place of the unit's
// output, so callers must check the result to tell the two apart.
long CUtilityEngine::ConsoleCommand(_VM::CString& answer, platform::MessageTarget* window, unsigned int message,
                                    _VM::CString commandLine) {
    const unsigned long limit = vmutility::IsUnlimitedConsoleCommand(commandLine) ? VM_INFINITE : ReceiveTimeout();
    answer.Empty();
    long rc = vmresult::kOk;
    if (!commandLine.IsEmpty()) {
        SPtr<CTransportEngine> transport = Transport();
        // Starts at 0 so that a failure before the unit replies, such as a missing transport,
        // selects the general text; a nonzero word from the unit is put into the message.
        unsigned int unitError = 0;
        rc = transport ? ConsoleExchange(*transport, commandLine, limit, answer, unitError) : vmresult::kNotInitialized;
        if (rc != vmresult::kOk) {
            if (unitError != 0)
                answer = vm::FormatText(GetCoreText("IDNewMessageUtilityEngine01").str(), {unitError});
            else
                answer = GetCoreText("IDCmmandsErr1");
        }
    }
    // Posted last, when the answer has its final text, since the receiver may read it as soon as
    // the message arrives.
    if (window) window->post(message, 0, 1);
    return rc;
}

// ---------------------------------------------------------------- versions

long CUtilityEngine::GetSoftwareVersion(CSoftwareVersion* versions, _VM::CString& productId) {
    // The pointer must lead to at least three elements; they are filled in the order ipl, main,
    // dsp.
    if (!versions) return vmresult::kRefused;
    SPtr<CTransportEngine> transport = Transport();
    if (!transport) return vmresult::kNotInitialized;
    CVMCmdVers command;
    if (long rc = transport->SendCommand(&command)) return rc;
    unsigned int size = 0;
    if (long rc = transport->WaitReturnOK(&size, nullptr, ReceiveTimeout())) return rc;
    // The block is 48 bytes: three items of 4 + 8, then 12 for the product id. A different size
    // ends the call before READY, with the caller's objects unchanged.
    if (size != sizeof(VERSION_DATA)) return vmresult::kRefused;
    VERSION_DATA data;
    if (long rc = transport->SendReady()) return rc;
    if (long rc = transport->ReceiveData(&data, sizeof data, ReceiveTimeout())) return rc;
    const VERSION_ITEM* items[3] = {&data.ipl, &data.main, &data.dsp};
    for (int i = 0; i < 3; ++i) {
        // The lengths go along because the fields need not hold a terminating zero: a YYYYMMDD
        // date fills all eight bytes.
        versions[i].SetVersion(MBToString(items[i]->version, sizeof items[i]->version));
        versions[i].SetDateTime(MBToString(items[i]->date, sizeof items[i]->date));
    }
    productId = MBToString(data.productId, sizeof data.productId);
    return vmresult::kOk;
}
