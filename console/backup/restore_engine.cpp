/*
 * Reads a backup file's header, takes the lines off-line, streams the item's data to the unit in
 * acknowledged packets, then brings the lines back and records the result. Run drives the order:
 * SendRestoreItem opens the exchange, DataPhase sends the file's data, and PasswordExchange steps
 * in when the unit refuses a mailbox item's first packet for want of a password. Results come back
 * as long codes, zero for success; a refusal by the unit also leaves its code and text in
 * m_refusal and m_failure for Run to read. Status, progress and the cancel request pass through
 * the shared BackupRunState.
 */
#include "console/backup/restore_engine.h"

#include "console/backup/item_file.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/bcd.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"
#include "platform/wipe.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace radurad {

namespace {

std::string RestoreText(const std::string& key) {
    return text::GetTranslatedText(key);
}

void Pause(uint32_t ms) {
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Overwrites a secret before its memory goes.
void Wipe(std::string& s) {
    platform::WipeSecret(s);
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// The item file for reading, only when it is a regular file; the open never
// waits (a pipe put in the file's place).
std::FILE* OpenRegularFile(const std::string& path) {
    // With O_NONBLOCK the open of a pipe that has no writer returns at once, and the type check
    // then rejects it. fstat looks at the open descriptor, so the type checked belongs to the file
    // that is read even if the path is replaced in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    // fdopen takes the descriptor over only when it succeeds; from then on fclose closes it, so it
    // is closed here only on failure.
    if (!f) ::close(fd);
    return f;
}

// The item the unit is given: a backup of any installed prompt goes into the
// slot chosen.
int32_t RestoredItem(uint32_t kind, int32_t item, int32_t targetNodeId) {
    const bool installedPrompt = kind == 3 && item >= 16 && item <= 25;
    // Nodes 2833 to 2842 map onto items 16 to 25: a file saved from item 16 and aimed at node 2835
    // becomes 2835 - 2817 = 18. A target of 0 or outside the range keeps the file's own item.
    if (installedPrompt && targetNodeId >= RestoreEngine::kFirstPromptNode &&
        targetNodeId <= RestoreEngine::kLastPromptNode)
        return targetNodeId - 2817;
    return item;
}

bool IsMailboxKind(uint32_t kind) {
    return kind == 4 || kind == 5;
}

}  // namespace

RestoreEngine::RestoreEngine(SPtr<CTransportEngine> transport, BackupRunState& state, PasswordPrompt password,
                             RestoreEngineOptions options)
    : m_transport(std::move(transport)), m_state(state), m_password(std::move(password)), m_options(options) {}

uint32_t RestoreEngine::Timeout() const {
    return m_options.receiveTimeoutMs ? m_options.receiveTimeoutMs : COstrellConfig::GetReceiveTimeout();
}

// The methods return only a code, so the details stay in members. They have a meaning only after
// kRefusedByUnit.
void RestoreEngine::Refused(uint32_t code, std::string text) {
    m_refusal = code;
    m_failure = std::move(text);
}

// The outcome starts as kFailed, so the early returns only need to set a message. Once the lines
// are off-line no branch returns early, and BringOnline is reached whatever code comes back.
RestoreOutcome RestoreEngine::Run(const std::string& path, int32_t targetNodeId, IBackupLines& lines) {
    RestoreOutcome outcome;
    const std::time_t start = std::time(nullptr);
    // Cancel stays off during the checks and the command exchange; DataPhase turns it on.
    m_state.EnableCancel(false);
    m_state.SetText(BackupRunState::kDescription, "");
    m_state.SetText(BackupRunState::kLastStatus, "");
    m_state.SetText(BackupRunState::kCurrentStatus, RestoreText("IDS_RaduradDoc_cpp_Bckp15"));
    m_state.SetText(
        BackupRunState::kDateTime,
        text::FormatTranslatedText("IDS_RaduradDoc_cpp_Bckp2", {BackupEngine::TimeText(std::time(nullptr))}));
    bool opened = false;
    // The opened flag separates a file that could not be opened from one whose header gave no
    // info, since the two get different messages.
    std::optional<BackupFileInfo> info = ReadBackupFileInfo(path, &opened);
    if (!opened) {
        outcome.message = RestoreText("IDExceptRaduradDoc_cpp48");
        return outcome;
    }
    // A file that ends before the size it announces is not sent at all.
    if (!info || info->fileBytes < uint64_t{kBackupDataOffset} + info->size || info->size > 0x7FFFFFFFu) {
        // The end of the data is summed in 64 bits, so a huge announced size cannot wrap: with
        // data at offset 24, a size of 1000 needs 1024 bytes. The upper limit keeps the size
        // within the int32_t that SendRestoreItem takes.
        outcome.message = RestoreText("IDMsgBackupFileShort");
        // The record's item text is built from the header, so one is written only when the header
        // makes sense.
        if (info && PlausibleBackupFile(*info)) RecordHistory(*info, targetNodeId, backup_result::kFileError, start);
        return outcome;
    }
    if (!PlausibleBackupFile(*info)) {
        outcome.message = RestoreText("IDMsgRaduradDoc_cpp50");
        return outcome;
    }
    if (!lines.TakeOffline(false)) {
        outcome.message = RestoreText("IDExceptRaduradDoc_cpp49");
        RecordHistory(*info, targetNodeId, backup_result::kNotOffline, start);
        return outcome;
    }
    const long r =
        SendRestoreItem(path, info->header.kind, static_cast<int32_t>(info->size),
                        static_cast<int32_t>(info->header.item), info->header.mailbox, targetNodeId, outcome);
    outcome.code = r;
    // The result as the backups word theirs.
    std::string result = BackupErrorResult(static_cast<uint32_t>(r));
    if (r == restore_code::kOk) {
        Pause(m_options.endPauseMs);
        outcome.status = RestoreOutcome::kSucceeded;
        result = backup_result::kCompleted;
    } else if (r == restore_code::kCancelled || r == restore_code::kPasswordRefused) {
        // Both codes end the exchange from this side, so the unit must be told to drop the
        // restore. If that fails, its message takes precedence over the password one, and a user's
        // cancel is then reported as kFailed instead of kCancelled.
        const bool cancelRefused = CancelRequest() != 0;
        if (cancelRefused)
            outcome.message = RestoreText("IDExceptRaduradDoc_cpp50");
        else if (r == restore_code::kPasswordRefused)
            outcome.message = RestoreText("IDExceptRaduradDoc_cpp52");
        else
            outcome.status = RestoreOutcome::kCancelled;
        // A refused password whose cancel was accepted keeps the wording BackupErrorResult gave
        // for its code.
        if (cancelRefused)
            result = backup_result::kCancelError;
        else if (r == restore_code::kCancelled)
            result = backup_result::kAbandoned;
    } else if (r == restore_code::kRefusedByUnit) {
        outcome.message = m_failure;
        // The history is worded from the unit's own refusal code, not from kRefusedByUnit, which
        // only says that there was one.
        result = BackupErrorResult(m_refusal);
    } else {
        outcome.message = RestoreText("IDExceptRaduradDoc_cpp53");
        if (r == restore_code::kFileError) result = backup_result::kFileError;
    }
    lines.BringOnline();
    RecordHistory(*info, targetNodeId, result, start);
    return outcome;
}

void RestoreEngine::SetHistory(BackupEngine::HistorySink sink, std::string runDescription) {
    m_history = std::move(sink);
    m_runDescription = std::move(runDescription);
}

void RestoreEngine::RecordHistory(const BackupFileInfo& info, int32_t targetNodeId, const std::string& result,
                                  std::time_t start) {
    if (!m_history) return;
    const uint32_t kind = info.header.kind;
    // The slot mapping is repeated here so that the record names the slot written, not the one the
    // file was saved from.
    const int32_t item = RestoredItem(kind, static_cast<int32_t>(info.header.item), targetNodeId);
    // 0xFFFFFFFF in the header stands for no mailbox and becomes kBackupNone, the form the
    // description lookup is given.
    const int32_t mailbox = info.header.mailbox == 0xFFFFFFFFu ? kBackupNone : static_cast<int32_t>(info.header.mailbox);
    BackupHistoryRecord record;
    record.description = m_runDescription;
    record.item = RestoredHistoryItem(GetBackupItemDescription(static_cast<int32_t>(kind), item, mailbox));
    record.result = result;
    record.start = BackupEngine::TimeText(start);
    record.elapsed = BackupEngine::ElapsedText(static_cast<int64_t>(std::time(nullptr) - start));
    m_history(record);
}

// Announces the item, waits for AP_READY and only then hands the file to DataPhase. Returns a
// transport code or one of restore_code.
long RestoreEngine::SendRestoreItem(const std::string& path, uint32_t kind, int32_t size, int32_t item,
                                    uint32_t mailbox, int32_t targetNodeId, RestoreOutcome& outcome) {
    if (!m_transport) return vmresult::kNotConnected;
    if (kind == 1 && (item == 1 || item == 2)) outcome.restoredProgram = true;
    const bool installedPrompt = kind == 3 && item >= 16 && item <= 25;
    if (kind == 2 || installedPrompt) outcome.restoredAdminData = true;
    item = RestoredItem(kind, item, targetNodeId);
    m_state.SetText(
        BackupRunState::kOperation,
        GetBackupItemMonitorText(static_cast<int32_t>(kind), item,
                                 mailbox == 0xFFFFFFFFu ? kBackupNone : static_cast<int32_t>(mailbox), true));
    m_state.SetProgressTotal(static_cast<uint32_t>(size));
    m_state.ShowDetailLayout();
    // Exceptions from the transport or from allocation become result codes here, so that Run still
    // brings the lines back on-line.
    try {
        CVMCmdRStr command(CVMCmdRStr::Request);
        command.SetKindOfData(kind);
        command.SetSizeOfData(size);
        // Item and mailbox are set only when the file has them; a kind without them sends the
        // command with those fields untouched.
        if (item != kBackupNone) command.SetKindOfItem(static_cast<uint32_t>(item));
        if (mailbox != 0xFFFFFFFFu) command.SetMailboxes(static_cast<unsigned int>(mailbox));
        if (long rc = m_transport->SendCommand(&command)) return rc;
        CVMCmd* raw = nullptr;
        if (long rc = m_transport->ReceiveCommand(&raw, Timeout(), 0)) return rc;
        // Adopt takes charge of the received command, so each return below releases it.
        SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
        if (answer->GetCommandID() != AP_READY) {
            if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(answer.get())) {
                Refused(ng->GetErrorCode(), vmGetBackupErrorDescription(static_cast<long>(ng->GetErrorCode())).str());
                return restore_code::kRefusedByUnit;
            }
            return restore_code::kUnexpected;
        }
        std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));
        // The header's fields already went out in the command, so reading starts past it.
        if (!file || std::fseek(file.get(), kBackupDataOffset, SEEK_SET) != 0) return restore_code::kFileError;
        const long r = DataPhase(file.get(), kind, static_cast<uint32_t>(size));
        // DataPhase switches cancel on and has many returns; switching it off here covers them
        // together.
        m_state.EnableCancel(false);
        return r;
    } catch (const VMException&) {
        return vmresult::kException;
    } catch (const std::bad_alloc&) {
        return restore_code::kNoMemory;
    }
}

// Works in lockstep: one packet goes out and its answer is awaited before the next is read. A size
// of 1200 goes as 508, 508 and 184 bytes; a size of 0 sends no packet and succeeds after the
// pause.
long RestoreEngine::DataPhase(std::FILE* file, uint32_t kind, uint32_t size) {
    auto packet = SPtr<CDataPacket>::Adopt(new CDataPacket());
    if (!packet->AllocatePacket(static_cast<short>(kPacketPayload))) return restore_code::kNoMemory;
    packet->SetPacketType(1);
    // The reset must come before cancel is enabled, or a request left from earlier could stop this
    // transfer.
    m_state.ResetCancel();
    m_state.EnableCancel(true);
    uint32_t sent = 0;
    while (sent != size) {
        // Cancel is looked at only between packets, so a request made during a wait acts after
        // that packet's answer, and one made during the last wait has no effect.
        if (m_state.CancelRequested()) return restore_code::kCancelled;
        // The limit by the remaining size keeps bytes that follow the announced data from being
        // sent.
        const size_t want = std::min<uint32_t>(kPacketPayload, size - sent);
        const size_t n = std::fread(packet->GetPayload(), 1, want, file);
        if (n == 0) return restore_code::kFileError;  // the file ended before its size
        packet->SetPayloadSize(static_cast<short>(n));
        if (long rc = m_transport->SendPacket(packet.get())) return rc;
        // The layout changes before the wait for the last answer, because that wait may last up to
        // ackTimeoutMs.
        if (sent + n == size) {
            m_state.SetNoticeMode(BackupRunState::kNoticeRestore);
            m_state.ShowWaitLayout();
        }
        unsigned int refusal = 0;
        const long rc = m_transport->WaitReturnOK(nullptr, &refusal, m_options.ackTimeoutMs);
        if (rc == vmresult::kUnexpectedReply) {
            // Codes 3, 24 and 33 get special handling only on the first packet of a mailbox item.
            // Later, or for another kind, they are ordinary refusals with the general description.
            const bool first = sent == 0 && IsMailboxKind(kind);
            if (refusal == 0) return restore_code::kUnexpected;  // another command than an answer
            if (first && refusal == 3) {
                // Zero means the exchange has sent this same packet again and the unit took it, so
                // control falls through and its bytes are counted once.
                if (long pw = PasswordExchange(*packet)) return pw;
            } else if (first && refusal == 24) {
                Refused(refusal, RestoreText("IDExceptRaduradDoc_cpp46"));
                return restore_code::kRefusedByUnit;
            } else if (first && refusal == 33) {
                Refused(refusal, RestoreText("IDExceptRaduradDoc_cpp47"));
                return restore_code::kRefusedByUnit;
            } else {
                // Every other refusal ends the restore with the unit's reason.
                Refused(refusal, vmGetBackupErrorDescription(static_cast<long>(refusal)).str());
                return restore_code::kRefusedByUnit;
            }
        } else if (rc) {
            return rc;
        }
        sent += static_cast<uint32_t>(n);
        m_state.SetProgress(sent);
    }
    Pause(m_options.afterLastPacketMs);
    return restore_code::kOk;
}

// One attempt is the password command, its OK, the digits in a packet, their OK, and then the
// refused data packet again. Only a password the unit does not accept uses up an attempt; other
// failures return at once.
long RestoreEngine::PasswordExchange(CDataPacket& first) {
    int attempt = 0;
    while (attempt < kPasswordAttempts) {
        std::string digits;
        // Having no prompt function counts as the user cancelling, which makes Run send the
        // restore-cancel.
        if (!m_password || !m_password(digits)) {
            Wipe(digits);
            return restore_code::kCancelled;
        }
        CVMCmdRstrPassword command;
        long rc = m_transport->SendCommand(&command);
        unsigned int refusal = 0;
        if (rc == 0) rc = m_transport->WaitReturnOK(nullptr, &refusal, Timeout());
        if (rc) {
            Wipe(digits);
            return rc;
        }
        // The password needs a packet of its own, because first still holds the file data that
        // must be sent again afterwards.
        auto packet = SPtr<CDataPacket>::Adopt(new CDataPacket());
        if (!packet->AllocatePacket(static_cast<short>(kPacketPayload))) {
            Wipe(digits);
            return restore_code::kNoMemory;
        }
        packet->SetPacketType(1);
        StringToBCD(packet->GetPayload(), digits.c_str(), 8);
        // From here the digits exist only in the payload, which is cleared after sending and
        // before rc is tested, so a failed send clears it too.
        Wipe(digits);
        packet->SetPayloadSize(8);
        rc = m_transport->SendPacket(packet.get());
        platform::WipeSecret(packet->GetPayload(), 8);  // the password's BCD form goes too
        if (rc) return rc;
        if (m_transport->WaitReturnOK(nullptr, &refusal, Timeout()) == 0) {
            rc = m_transport->SendDataPacket(&first);
            // A refusal of the data after a good password is kept with its reason; any other
            // failure goes back as the plain transport code.
            if (rc == vmresult::kUnexpectedReply && m_transport->GetLastReturnNGError() != 0) {
                const auto code = static_cast<uint32_t>(m_transport->GetLastReturnNGError());
                Refused(code, vmGetBackupErrorDescription(static_cast<long>(code)).str());
                return restore_code::kRefusedByUnit;
            }
            return rc;
        }
        ++attempt;
    }
    return restore_code::kPasswordRefused;
}

// Returns 0 only when the unit answers AP_RETURN_OK. It uses m_transport unchecked: Run calls it
// only after codes that come from DataPhase, which is past SendRestoreItem's null check.
long RestoreEngine::CancelRequest() {
    CVMCmdRStr cancel(CVMCmdRStr::Cancel);
    if (long rc = m_transport->SendCommand(&cancel)) return rc;
    CVMCmd* raw = nullptr;
    if (long rc = m_transport->ReceiveCommand(&raw, Timeout(), 0)) return rc;
    SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
    return answer->GetCommandID() == AP_RETURN_OK ? 0 : vmresult::kUnitNG;
}

}  // namespace radurad
