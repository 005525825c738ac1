// One scheduled backup against a connected unit: each selected item of the
// job in walk order is asked for with the make-backup exchange, received
// into its item file (temporary name, renamed into place once complete, so
// a failed item leaves no file) and recorded in the model's backup history.
// It runs on the backup worker's thread; other threads may cancel the item
// being received, request the program's exit and read the progress words.
#pragma once

#include "core/foundation/ostrell.h"
#include "console/backup/backup_engine.h"
#include "core/foundation/vmobject.h"
#include "schedbackup/engine/data_paths.h"
#include "schedbackup/engine/scheduled_job.h"
#include "schedbackup/history/unattended_history.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace tressavel {

// A text of (section, key); GetSectionText when empty.
using SectionText = std::function<std::string(const std::string& section, const std::string& key)>;

inline constexpr const char* kMessageBoxSection = "MESSAGEBOX";
inline constexpr const char* kParametersSection = "PARAMETERS";

// Failure codes of an item beyond the transport's: the console's backup codes.
namespace item_code = ::radurad::backup_code;

// The backup result of a job: 0 pending, 1 completed, -1 failed.
namespace job_result {
constexpr int kPending = 0;
constexpr int kCompleted = 1;
constexpr int kFailed = -1;
}  // namespace job_result

struct BackupRunOptions {
    DataFolder folder;
    SectionText text;
    // Local wall-clock now; tests give their own.
    std::function<std::time_t()> clock;
    // The pause between the unit's size answer and READY.
    uint32_t readyDelayMs = 1000;
    // Every wait for the unit (0: the core's ReceiveTimeout).
    uint32_t receiveTimeoutMs = 0;
};

class BackupRun {
public:
    BackupRun(SPtr<ZAZEZIZUDIZuro> core, BackupRunOptions options);

    // The model whose job runs (1, 2; 31 and 32 after a missing profile).
    void SetModel(int model) { m_model = model; }
    int Model() const { return m_model; }

    // The whole job: sets the run name, walks the items and gives the
    // backup result (job_result::kCompleted only when no item failed and
    // at least one completed).
    int RunScheduledJob(const ScheduledJob& job);
    // One item: 0 when it completed or counts as done, else its failure code.
    int32_t RunBackupItem(const std::string& folder, const JobItem& item);
    // After a failed connection: one history record for every selected item,
    // with the result text given (nothing is sent, no file is made).
    void WriteJobFailureHistory(const ScheduledJob& job, const std::string& resultText);

    // "\<stem><model><_mailbox>_YYYYMMDDhhmmss[-2_0].bkp" (with '/' as the
    // separator on this system).
    std::string MakeItemFileName(const JobItem& item, std::time_t start) const;
    std::string MakeItemDescription(const JobItem& item) const;
    std::string MakeRunName() const;
    // The result as the history record stores it (at most 19 bytes where
    // the program knows the result): the console's stored form of a
    // result shown as `shown`.
    std::string HistoryResult(const std::string& shown) const;
    // The item file's header version of the model and item.
    uint32_t ItemFileVersion(const JobItem& item) const;

    // Cancels the item being received (noticed between data packets; the
    // request is consumed by the test, or by ResetCancel before a job).
    void Cancel() { m_cancel.store(true); }
    void ResetCancel() { m_cancel.store(false); }
    // The program is ending: failed items take the cancelled result text.
    void SetExitRequested(bool requested) { m_exitRequested.store(requested); }
    // True while the reply to a make-backup command is awaited.
    bool AwaitingItemReply() const { return m_awaitingReply.load(); }
    // Run once the awaited reply has come when an exit was asked meanwhile
    // (the item's file is dropped first); set by the program shell.
    void SetExitPending(std::function<void()> completeExit);
    // The exit's record of the item whose reply is awaited: the cancelled
    // result text, one history entry.
    void RecordExitOfCurrentItem();

    // The run record, as the last item or job left it.
    std::string RunName() const;
    void SetRunName(std::string name);
    std::string ResultText() const;
    int32_t LastNgCode() const { return m_lastNgCode; }
    bool NothingCompleted() const { return m_nothingCompleted; }
    std::string ItemPath() const;

private:
    int32_t RunBackupKind(const JobItem& item, const std::string& path, uint32_t version);
    int32_t ReceiveItem(const JobItem& item, const std::string& path, uint32_t version);
    long CancelRequest();
    void WriteHistoryEntry();
    std::string Text(const std::string& key, const char* section = nullptr) const;
    std::time_t Now() const;
    uint32_t Timeout() const;

    SPtr<ZAZEZIZUDIZuro> m_core;
    BackupRunOptions m_options;
    int m_model = kModel200Unit;

    mutable std::mutex m_mu;  // guards the texts of the run record
    std::string m_runName, m_itemDescription, m_resultText, m_itemPath;
    std::time_t m_itemStart = 0;
    int32_t m_lastNgCode = 0;
    bool m_nothingCompleted = true;

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_awaitingReply{false};
    std::function<void()> m_completeExit;
};

}  // namespace tressavel
