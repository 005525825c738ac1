/*
 * Runs a scheduled job item by item: it asks the unit over the transport for an item's data,
 * stores it in a .bkp file and appends the outcome to the history. Control goes from
 * RunScheduledJob through RunBackupItem and RunBackupKind to ReceiveItem, whose code RunBackupItem
 * turns into a result text and a decision to go on or stop. The run name, the current item's
 * details, the result text and the pending exit callback are guarded by m_mu, because an exit may
 * record the current item while it is still being received. Cancel and exit requests arrive
 * through atomics.
 */
#include "schedbackup/engine/backup_run.h"

#include "console/backup/backup_engine.h"
#include "console/backup/item_file.h"
#include "core/foundation/bcd.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"
#include "platform/paths.h"
#include "schedbackup/text/language_start.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace tressavel {

namespace {

// Returned by the exchange when the program's exit was completed meanwhile.
constexpr int32_t kExitCompleted = -1000;
// A unit that sends only empty packets never completes the item.
constexpr unsigned kMaxEmptyPackets = 64;

// Formats local time. The format must yield fewer than 64 characters, since strftime leaves the
// buffer undefined when the text does not fit; the longest one used here gives 19.
std::string Stamp(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// A mailbox number as the schedule lists hold it: 1 to 8 digits.
bool ValidMailbox(const std::string& text) {
    if (text.empty() || text.size() > 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A part of a file name: no separator, no ".." step.
std::string NamePart(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\' || c == 0) c = '_';
    // Separators are already replaced, so "a/../b" has become "a_.._b" and just a whole name of
    // "." or ".." could still mean a folder.
    if (text == "." || text == "..") text = "_";
    return text;
}

// Items that get their own file version and the "-2_0" ending in the file name.
bool SystemItem(const JobItem& item) {
    return item.kind == 2 || (item.kind == 1 && item.item == 1);
}

}  // namespace

BackupRun::BackupRun(SPtr<ZAZEZIZUDIZuro> core, BackupRunOptions options)
    : m_core(std::move(core)), m_options(std::move(options)) {}

// A null section means kGlobalsSection. This is also called with m_mu held, so a text hook must
// not call back into methods that lock it, such as RunName or ResultText.
std::string BackupRun::Text(const std::string& key, const char* section) const {
    const std::string sec = section ? section : kGlobalsSection;
    return m_options.text ? m_options.text(sec, key) : GetSectionText(sec, key);
}

// WriteJobFailureHistory calls this with m_mu held, so a clock hook must not lock it either.
std::time_t BackupRun::Now() const {
    return m_options.clock ? m_options.clock() : std::time(nullptr);
}

uint32_t BackupRun::Timeout() const {
    return m_options.receiveTimeoutMs ? m_options.receiveTimeoutMs : COstrellConfig::GetReceiveTimeout();
}

std::string BackupRun::RunName() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_runName;
}

void BackupRun::SetRunName(std::string name) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_runName = std::move(name);
}

std::string BackupRun::ResultText() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_resultText;
}

std::string BackupRun::ItemPath() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_itemPath;
}

// ReceiveItem takes the callback once the unit's reply has arrived and runs it on its own thread.
// A second call before that replaces the first callback.
void BackupRun::SetExitPending(std::function<void()> completeExit) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_completeExit = std::move(completeExit);
}

void BackupRun::RecordExitOfCurrentItem() {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_resultText = Text("IDS_Quenbrook_h_Completed_AB", kMessageBoxSection);
    }
    // Must stay outside the block above: WriteHistoryEntry locks m_mu itself, and std::mutex
    // cannot be locked twice by one thread.
    WriteHistoryEntry();
}

std::string BackupRun::MakeRunName() const {
    return Text("ID_QuenbrookDlg_Description1") + Stamp(Now(), "%Y%m%d%H%M%S");
}

// The result starts with "/" because RunBackupItem appends it straight to the folder. With mailbox
// 123, kind 4 adds "_123" and kind 5 adds "123" without a separator; a start stamp such as
// "_20240131235959" follows, then "-2_0" for system items, then ".bkp".
std::string BackupRun::MakeItemFileName(const JobItem& item, std::time_t start) const {
    std::string name = "/" + NamePart(Text("ID_QuenbrookDlg_Bckup_File_Name" + std::to_string(item.number)));
    // Model numbers that differ by 30 count as the same model, so 31 is treated like 1.
    const int model = m_model % 30;
    if (item.number >= 1 && item.number <= 3) name += model == kModel200Unit ? "200" : "50";
    if (item.kind == 4) name += "_" + NamePart(item.mailbox);
    if (item.kind == 5) name += NamePart(item.mailbox);
    name += Stamp(start, "_%Y%m%d%H%M%S");
    if (SystemItem(item)) name += "-2_0";
    return name + ".bkp";
}

// The mailbox is not passed through NamePart here, since this text goes to the history and not
// into a path.
std::string BackupRun::MakeItemDescription(const JobItem& item) const {
    std::string text = Text("ID_QuenbrookDlg_Bckup_History_Param_Name" + std::to_string(item.number));
    if (item.kind == 4) text += " " + item.mailbox;
    if (item.kind == 5) text += item.mailbox;
    return text;
}

uint32_t BackupRun::ItemFileVersion(const JobItem& item) const {
    const bool model50 = m_model % 30 == kModel50Unit;
    if (SystemItem(item)) return model50 ? 110 : 109;
    return model50 ? 102 : 101;
}

int BackupRun::RunScheduledJob(const ScheduledJob& job) {
    m_lastNgCode = 0;
    // A schedule's runs carry its name, as the console's scheduled runs do.
    SetRunName(job.runName.empty() ? MakeRunName() : job.runName);
    // Stays true until an item counts as done. Items refused with 0x18 or 0x31 let the job go on
    // but leave it set, so a job made up of nothing else ends as kFailed, as does a job without
    // items.
    m_nothingCompleted = true;
    int32_t r = 0;
    // The first nonzero code ends the job, and the items after it are neither requested nor
    // recorded.
    for (const JobItem& item : JobItems(job))
        if ((r = RunBackupItem(job.folder, item)) != 0) break;
    if (r != 0 || m_nothingCompleted) return job_result::kFailed;
    return job_result::kCompleted;
}

int32_t BackupRun::RunBackupItem(const std::string& folder, const JobItem& item) {
    // Taken once, so that the stamp in the file name, the start in the history and the duration
    // all refer to the same moment.
    const std::time_t start = Now();
    const uint32_t version = ItemFileVersion(item);
    const std::string path = folder + MakeItemFileName(item, start);
    {
        // Published before the transfer begins, so that RecordExitOfCurrentItem describes this
        // item and not the previous one.
        std::lock_guard<std::mutex> lock(m_mu);
        m_itemStart = start;
        m_itemPath = path;
        m_itemDescription = MakeItemDescription(item);
    }
    int32_t r = RunBackupKind(item, path, version);
    std::string result;
    if (r == kExitCompleted) {
        // The exit has already recorded this item.
        return item_code::kCancelled;
    } else if (r == item_code::kFileError) {
        result = Text("IDMessageBackupCommonCpp07");
    } else if (r == item_code::kCancelled) {
        // ReceiveItem stopped without acknowledging the last packet, so the unit still has to be
        // told to end the transfer. Whether that works decides the text; r stays nonzero either
        // way, so the job stops here.
        const long cancel = CancelRequest();
        if (cancel != 0) {
            result = Text("IDMessageBackupCommonCpp08");
            r = static_cast<int32_t>(cancel);
        } else {
            result = Text("IDS_Quenbrook_h_Completed_AB", kMessageBoxSection);
        }
        m_nothingCompleted = false;
    } else if (r != 0) {
        char code[16];
        // A code of 0x20 reads "0x00000020": ten characters and the terminator, which fit the 16
        // bytes.
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(m_lastNgCode));
        // The order of these tests matters. A 0x17 refusal counts as done even when Exit was
        // requested; any other failure after an exit request is recorded as abandoned and keeps
        // its nonzero code, so the job does not go on to the next item.
        if (r == item_code::kRefused && m_lastNgCode == 0x17) {
            result = Text("IDMessageBackupCommonCpp04");
            r = 0;
            m_nothingCompleted = false;
        } else if (m_exitRequested.load()) {
            result = Text("IDS_Quenbrook_h_Completed_AB", kMessageBoxSection);
        } else if (m_lastNgCode == 0x31) {
            result = Text("IDPromptNo392", kParametersSection);
            r = 0;
        } else if (m_lastNgCode == 0) {
            // No refusal code was stored, as when the request could not be sent or the reply did
            // not arrive.
            result = Text("ID_QuenbrookDlg_Error4");
        } else if (m_lastNgCode == 0x18) {
            result = Text("IDMessageBackupCommonCpp04");
            r = 0;
        } else {
            result = Text("IDMessageBackupCommonCpp01") + "(" + code + ")";
        }
    } else {
        result = Text("IDMessageBackupCommonCpp00");
        m_nothingCompleted = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_resultText = result;
    }
    WriteHistoryEntry();
    return r;
}

// Turns these exceptions into codes so that RunBackupItem still reaches the history entry. Other
// exception types pass through.
int32_t BackupRun::RunBackupKind(const JobItem& item, const std::string& path, uint32_t version) {
    try {
        return ReceiveItem(item, path, version);
    } catch (const VMException&) {
        return item_code::kException;
    } catch (const std::bad_alloc&) {
        return item_code::kNoMemory;
    }
}

int32_t BackupRun::ReceiveItem(const JobItem& item, const std::string& path, uint32_t version) {
    const bool hasMailbox = item.kind == 4 || item.kind == 5;
    // Checked before a file is begun or the unit is asked. Eight digits are also the most that the
    // four BCD bytes below can hold.
    if (hasMailbox && !ValidMailbox(item.mailbox)) return item_code::kUnexpected;
    radurad::BackupFileHeader header;
    header.version = version;
    header.kind = static_cast<uint32_t>(item.kind);
    header.item = item.item == kNoItem ? 0xFFFFFFFFu : static_cast<uint32_t>(item.item);
    // Without a mailbox the fill bytes stay, and the header field becomes 0xFFFFFFFF.
    unsigned char bcd[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (hasMailbox) StringToBCD(bcd, item.mailbox.c_str(), 4);
    // The first byte goes lowest: bytes 12 34 FF FF (hex) give 0xFFFF3412.
    header.mailbox = uint32_t{bcd[0]} | uint32_t{bcd[1]} << 8 | uint32_t{bcd[2]} << 16 | uint32_t{bcd[3]} << 24;

    // Built under a temporary name and renamed into place once complete:
    // a failed item leaves no file and never replaces a good one.
    radurad::BackupItemWriter writer;
    // Begun before the request, so a folder that cannot be written to fails without involving the
    // unit.
    if (!writer.Begin(path, header, true)) return item_code::kFileError;

    SPtr<CTransportEngine> transport = m_core ? m_core->GetTransportEngine() : SPtr<CTransportEngine>();
    if (!transport) return static_cast<int32_t>(vmresult::kNotConnected);
    CVMCmdMkBkup command(CVMCmdMkBkup::Request);
    command.SetKindOfData(static_cast<uint32_t>(item.kind));
    if (item.item != kNoItem) command.SetKindOfItem(static_cast<uint32_t>(item.item));
    command.SetMailboxes(hasMailbox ? item.mailbox.c_str() : "");
    if (long rc = transport->SendCommand(&command)) return static_cast<int32_t>(rc);

    CVMCmd* raw = nullptr;
    m_awaitingReply.store(true);
    const long received = transport->ReceiveCommand(&raw, Timeout(), 0);
    m_awaitingReply.store(false);
    // Adopted before the error test, so that a command handed over along with an error is released
    // too.
    SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
    if (received) return static_cast<int32_t>(received);
    std::function<void()> completeExit;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        // Moved out under the lock but called after it is released, because a callback that
        // records the item or reads the results needs m_mu. The explicit reset is needed since a
        // moved-from std::function has an unspecified value.
        completeExit = std::move(m_completeExit);
        m_completeExit = nullptr;
    }
    if (completeExit) {
        // Dropped before the callback runs, so the unfinished file does not depend on what the
        // exit does next.
        writer.Abort();
        completeExit();
        return kExitCompleted;
    }
    uint32_t size = 0;
    // Both the type and the command id must match; an OK object with another id ends as
    // kUnexpected.
    if (auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get()); ok && answer->GetCommandID() == AP_RETURN_OK) {
        size = ok->GetSizeOfData();
    } else if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(answer.get())) {
        // Kept for RunBackupItem, which chooses the text by it, and for HistoryResult, which
        // stores it.
        m_lastNgCode = static_cast<int32_t>(ng->GetErrorCode());
        return item_code::kRefused;
    } else {
        return item_code::kUnexpected;
    }
    if (m_options.readyDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.readyDelayMs));
    if (long rc = transport->SendReady()) return static_cast<int32_t>(rc);
    if (!writer.WriteSize(size)) return item_code::kFileError;
    uint32_t done = 0;
    transport->SendPCNotification(3, static_cast<int>(done));
    unsigned empty = 0;
    // With size 1000 and packets of 400, 400 and 200 bytes, done goes 400, 800, 1000 and the loop
    // ends. A size of 0 skips the loop and commits at once. A cancel is noticed when the next
    // packet arrives, not during the wait for it.
    while (done < size) {
        CDataPacket* rawPacket = nullptr;
        if (long rc = transport->Receive(&rawPacket, Timeout(), 0)) return static_cast<int32_t>(rc);
        SPtr<CDataPacket> packet = SPtr<CDataPacket>::Adopt(rawPacket);
        transport->RemovePaketFromQueue(packet.get());
        if (packet->GetPacketType() != 1) return item_code::kNotData;
        // The cancel is consumed by this test; the packet is not acknowledged.
        if (m_cancel.exchange(false)) return item_code::kCancelled;
        if (long rc = transport->SendReturnOK()) return static_cast<int32_t>(rc);
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        // A negative length counts as an empty packet, so the conversion to unsigned cannot turn
        // it into a huge size.
        const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
        if (!writer.Append(payload, n)) return item_code::kFileError;
        done += n;
        transport->SendPCNotification(3, static_cast<int>(done));
        // Just an unbroken row counts: after 63 empty packets one with data starts the count
        // again, while a 64th ends the item.
        if (n == 0 && ++empty >= kMaxEmptyPackets) return item_code::kUnexpected;
        if (n != 0) empty = 0;
    }
    if (!writer.Commit()) return item_code::kFileError;
    return 0;
}

// Returns 0 when the unit confirms the cancel. Any other answer becomes kUnitNG, and transport
// errors are passed on as they are.
long BackupRun::CancelRequest() {
    SPtr<CTransportEngine> transport = m_core ? m_core->GetTransportEngine() : SPtr<CTransportEngine>();
    if (!transport) return vmresult::kNotConnected;
    try {
        CVMCmdMkBkup cancel(CVMCmdMkBkup::Cancel);
        if (long rc = transport->SendCommand(&cancel)) return rc;
        CVMCmd* raw = nullptr;
        if (long rc = transport->ReceiveCommand(&raw, Timeout(), 0)) return rc;
        SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
        return answer->GetCommandID() == AP_RETURN_OK ? 0 : vmresult::kUnitNG;
    } catch (const VMException&) {
        return item_code::kException;
    }
}

// Works backwards from the shown text by comparing it with the current translations, so a text
// must come from the same source here as when it was set. Texts without a row, such as
// IDPromptNo392, are stored as shown.
std::string BackupRun::HistoryResult(const std::string& shown) const {
    // The history's result field holds 19 bytes: the record keeps the
    // console's own short stored forms, which the console translates again
    // when it shows them, rather than a translated text cut in the middle.
    using namespace radurad::backup_result;
    struct Stored {
        const char* key;
        const char* section;
        const char* stored;
    };
    static constexpr Stored kStored[] = {
        {"IDMessageBackupCommonCpp00", nullptr, kCompleted},
        {"IDMessageBackupCommonCpp07", nullptr, kFileError},
        {"IDMessageBackupCommonCpp08", nullptr, kCancelError},
        {"IDMessageBackupCommonCpp04", nullptr, kNoData},
        {"IDS_Quenbrook_h_Completed_AB", kMessageBoxSection, kAbandoned},
        {"ID_QuenbrookDlg_Error4", nullptr, kNotConnected},
        {"ID_QuenbrookDlg_Error5", nullptr, kProfileError},
        {"ID_QuenbrookDlg_Error6", nullptr, kUnitBusy},
        {"ID_QuenbrookDlg_Error7", nullptr, kNoFolder},
        {"ID_QuenbrookDlg_Error8", nullptr, kConsoleRefused},
    };
    if (shown.empty()) return shown;
    // The first match wins, so the row order decides if two keys share one translation.
    for (const Stored& s : kStored)
        if (shown == Text(s.key, s.section)) return s.stored;
    // Compared as a prefix because RunBackupItem appends the code in brackets to this text.
    if (shown.rfind(Text("IDMessageBackupCommonCpp01"), 0) == 0) return radurad::BackupErrorResult(m_lastNgCode);
    return shown;
}

void BackupRun::WriteHistoryEntry() {
    HistoryEntry entry;
    std::time_t start;
    std::string shown;
    {
        // Copies what it needs and releases the lock, so that text lookups and file writing do not
        // hold up other threads.
        std::lock_guard<std::mutex> lock(m_mu);
        entry.runName = m_runName;
        entry.item = m_itemDescription;
        shown = m_resultText;
        start = m_itemStart;
    }
    entry.result = HistoryResult(shown);
    entry.start = Stamp(start, "%d/%m/%Y %H:%M:%S");
    bool zero = false;
    // These four results always get a duration of zero, whatever time has passed since the start.
    for (const char* key :
         {"ID_QuenbrookDlg_Error5", "ID_QuenbrookDlg_Error6", "ID_QuenbrookDlg_Error7", "ID_QuenbrookDlg_Error8"})
        zero = zero || shown == Text(key);
    entry.duration = radurad::BackupEngine::ElapsedText(zero ? 0 : static_cast<int64_t>(Now() - start));
    const std::optional<std::string> path = HistoryPath(m_options.folder.Root(), m_model);
    if (!path) return;
    platform::makeDirs(path->substr(0, path->rfind('/')), 0700);
    UnattendedHistory history(*path);
    // A failed write is just logged and does not change the result of the backup.
    std::string failure;
    // The program's log (standard error) says what was not recorded.
    if (!history.Append(entry, m_model, Now(), &failure))
        std::fprintf(stderr, "tressavel: the backup history cannot be written: %s\n", failure.c_str());
}

// Writes one entry for each item of a job, all with the same start and text. The run name is not
// set here, so the caller must have called SetRunName, or the entries carry the previous run's
// name.
void BackupRun::WriteJobFailureHistory(const ScheduledJob& job, const std::string& resultText) {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_itemStart = Now();
        m_resultText = resultText;
    }
    for (const JobItem& item : JobItems(job)) {
        {
            std::lock_guard<std::mutex> lock(m_mu);
            m_itemDescription = MakeItemDescription(item);
        }
        WriteHistoryEntry();
    }
}

}  // namespace tressavel
