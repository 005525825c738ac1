// The backup engine: runs one backup of a selection against the unit. For
// each item of the run order it asks the unit for the item, writes it into
// an item file (temporary name, renamed when complete), and leaves one
// history record whatever the result; the run stops at the first item that
// fails. It runs on a worker thread and shows itself only through a
// BackupRunState. Cancel may be pressed from the request on: while the unit
// prepares the item (the window names it and counts the wait), in the pause
// before READY and after each received packet.
#pragma once

#include "console/backup/catalogue.h"
#include "console/backup/history.h"
#include "console/backup/item_file.h"
#include "console/backup/run_state.h"
#include "core/foundation/vmobject.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class CTransportEngine;
class CUtilityEngine;

namespace radurad {

// Takes the unit's 24 lines off-line for a run and brings them back.
class IBackupLines {
public:
    virtual ~IBackupLines() = default;
    // scheduled: a schedule's run. False when the lines stay on-line.
    virtual bool TakeOffline(bool scheduled) = 0;
    virtual void BringOnline() = 0;
};

// The lines through the core's utility engine: all 24 ports off-line with
// mode 1, and back on-line.
class UtilityEngineLines : public IBackupLines {
public:
    explicit UtilityEngineLines(SPtr<CUtilityEngine> utility);
    ~UtilityEngineLines() override;
    bool TakeOffline(bool scheduled) override;
    void BringOnline() override;

private:
    SPtr<CUtilityEngine> m_utility;
    bool m_offline = false;
};

struct BackupEngineOptions {
    // The pause between the unit's size answer and READY.
    uint32_t readyDelayMs = 1000;
    // Every wait for the unit (0: the core's ReceiveTimeout).
    uint32_t receiveTimeoutMs = 0;
    // An item file of the same name is replaced (every run allows it).
    bool overwrite = true;
    // Asked before an item file of the same name is replaced (empty: the
    // overwrite setting decides alone); false keeps the file, and the item
    // ends as a file error.
    std::function<bool(const std::string& path)> confirmOverwrite;
    // The local time (now) and the start texts; tests give their own.
    std::function<std::time_t()> clock;
};

// Result codes of an item beyond the transport's.
namespace backup_code {
constexpr int32_t kOk = 0;
constexpr int32_t kNoMemory = 1;
constexpr int32_t kRefused = 9;
constexpr int32_t kUnexpected = 10;
constexpr int32_t kException = 14;
constexpr int32_t kNotData = 16;
constexpr int32_t kFileError = 17;
constexpr int32_t kCancelled = 22;
// The unit's refusal that means "this item holds no data".
constexpr uint32_t kNoDataRefusal = 23;
}  // namespace backup_code

// The schedule entry's result words.
namespace backup_entry_result {
constexpr int32_t kUnchanged = -1;
constexpr int32_t kCompleted = 0;
constexpr int32_t kFailed = 1;
constexpr int32_t kCancelled = 2;
constexpr int32_t kNotOffline = 5;
}  // namespace backup_entry_result

struct BackupRunResult {
    int32_t code = 0;  // the first failing item's code, 0 when none failed
    bool offlineFailed = false;
    bool completed = false;        // every item went and at least one completed
    bool nothingCompleted = true;  // no item completed or was cancelled
    int32_t entryResult = backup_entry_result::kUnchanged;
    std::string endMessage;  // shown when the run did not succeed; empty otherwise
    bool succeeded = false;  // the monitor closes as succeeded (completed or cancelled)
    // The run reached the monitor; its elapsed time when it closed.
    bool monitorShown = false;
    uint32_t elapsedHours = 0, elapsedMinutes = 0, elapsedSeconds = 0;
};

class BackupEngine {
public:
    using HistorySink = std::function<bool(const BackupHistoryRecord&)>;

    BackupEngine(SPtr<CTransportEngine> transport, BackupRunState& state, HistorySink history,
                 BackupEngineOptions options = {});

    // The whole run: lines off-line, the selection's items, lines on-line.
    // lastStatus is the monitor's last-status line.
    BackupRunResult Run(const CBackupSelection& selection, const std::string& runDescription, IBackupLines& lines,
                        bool scheduled, const std::string& lastStatus);

    // 0 when every item returned 0, else the first other code.
    int32_t BackupSelectedItems(const CBackupSelection& selection);
    // One item: file, exchange, history record.
    int32_t BackupOneItem(const std::string& folder, int32_t kind, int32_t item, int32_t mailbox);
    // The exchange of one item into the file begun in writer.
    int32_t ReceiveBackupItem(int32_t kind, int32_t item, int32_t mailbox, BackupItemWriter& writer);

    uint32_t LastRefusal() const { return m_lastRefusal; }
    const std::string& ResultText() const { return m_resultText; }
    bool NothingCompleted() const { return m_nothingCompleted; }
    // "31 Jan 2024 09:04:07": the start texts of the monitor and the history.
    static std::string TimeText(std::time_t t);
    // "%02d h %02d min %02d s" of a duration (whole days dropped).
    static std::string ElapsedText(int64_t seconds);

private:
    int32_t DoReceive(int32_t kind, int32_t item, int32_t mailbox, BackupItemWriter& writer);
    long CancelRequest();
    // The cancel while the unit prepares the item, with the answers that
    // may come: the cancel's, and before it the request's when the two
    // crossed on the link.
    long CancelPreparation();
    // The pause before READY; false when the user cancelled in it.
    bool PauseBeforeReady();
    void RecordHistory();
    std::time_t Now() const;
    uint32_t Timeout() const;

    SPtr<CTransportEngine> m_transport;
    BackupRunState& m_state;
    HistorySink m_history;
    BackupEngineOptions m_options;

    std::time_t m_start = 0;
    std::string m_runDescription, m_itemDescription, m_itemPath, m_resultText;
    uint32_t m_lastRefusal = 0;
    bool m_nothingCompleted = true;
    int m_fileError = 0;  // the system's error of the last item file that failed
    bool m_preparationCancelled = false;  // the last cancel came before the unit's answer
};

}  // namespace radurad
