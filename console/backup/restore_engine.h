// The restore engine: sends one backup item file back to the unit. The
// restore command announces kind, item, mailbox and size (all taken from
// the file), the unit answers READY, and the data follows in packets of at
// most 508 bytes, one acknowledgement each. A mailbox item may make the unit
// ask for the restore password on the first packet. Any other refusal ends
// the restore with the unit's reason. It runs on a worker thread and shows
// itself only through a BackupRunState.
#pragma once

#include "console/backup/backup_engine.h"
#include "console/backup/item_file.h"
#include "console/backup/run_state.h"
#include "core/foundation/vmobject.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

class CTransportEngine;
class CDataPacket;

namespace radurad {

struct RestoreEngineOptions {
    uint32_t ackTimeoutMs = 1200000;    // the acknowledgement of a data packet
    uint32_t receiveTimeoutMs = 0;      // every other answer (0: the core's ReceiveTimeout)
    uint32_t afterLastPacketMs = 1000;  // the pause after the last packet
    uint32_t endPauseMs = 10000;        // the pause before the lines come back on-line
};

// Result codes of SendRestoreItem beyond the transport's.
namespace restore_code {
constexpr long kOk = 0;
constexpr long kNoMemory = 1;
constexpr long kCommandRefused = 5;  // kind or item outside the command's set
constexpr long kRefusedByUnit = 9;   // a refusal: RefusalCode() and FailureText() tell why
constexpr long kUnexpected = 10;
constexpr long kFileError = 17;
constexpr long kCancelled = 22;
constexpr long kPasswordRefused = 25;
}  // namespace restore_code

struct RestoreOutcome {
    enum Status { kSucceeded, kCancelled, kFailed };
    Status status = kFailed;
    long code = 0;                   // SendRestoreItem's result (or 0 before it ran)
    std::string message;             // what the user is shown for a failure
    bool restoredProgram = false;    // a program item went (the unit restarts it)
    bool restoredAdminData = false;  // the administration table changed
};

class RestoreEngine {
public:
    // Asks for the restore password (digits); false when the user cancelled.
    using PasswordPrompt = std::function<bool(std::string& digits)>;
    // The installed prompt chosen in the dialog (node ids 2833 to 2842, or 0).
    static constexpr int32_t kFirstPromptNode = 2833;
    static constexpr int32_t kLastPromptNode = 2842;
    static constexpr uint32_t kPacketPayload = 508;
    static constexpr int kPasswordAttempts = 3;

    RestoreEngine(SPtr<CTransportEngine> transport, BackupRunState& state, PasswordPrompt password,
                  RestoreEngineOptions options = {});

    // The history that takes one record for the restore once its item is
    // known (the backups' history), with the run's name; none: no record.
    void SetHistory(BackupEngine::HistorySink sink, std::string runDescription);

    // The whole restore of the file at path: header, lines off-line, the
    // item, a restore-cancel when it was cancelled or the password failed,
    // lines on-line.
    RestoreOutcome Run(const std::string& path, int32_t targetNodeId, IBackupLines& lines);
    // The exchange of the item whose data starts at offset 24 of path.
    long SendRestoreItem(const std::string& path, uint32_t kind, int32_t size, int32_t item, uint32_t mailbox,
                         int32_t targetNodeId, RestoreOutcome& outcome);

    uint32_t RefusalCode() const { return m_refusal; }
    const std::string& FailureText() const { return m_failure; }

private:
    long DataPhase(std::FILE* file, uint32_t kind, uint32_t size);
    long PasswordExchange(CDataPacket& first);
    long CancelRequest();
    uint32_t Timeout() const;
    void Refused(uint32_t code, std::string text);
    // The record of the item restored (its English description) and its result.
    void RecordHistory(const BackupFileInfo& info, int32_t targetNodeId, const std::string& result,
                       std::time_t start);

    SPtr<CTransportEngine> m_transport;
    BackupRunState& m_state;
    PasswordPrompt m_password;
    RestoreEngineOptions m_options;
    uint32_t m_refusal = 0;
    std::string m_failure;
    BackupEngine::HistorySink m_history;
    std::string m_runDescription;
};

}  // namespace radurad
