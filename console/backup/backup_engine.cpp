/*
 * Backs up a selection item by item. Run takes the lines off-line, BackupSelectedItems walks the
 * items, BackupOneItem opens the file and settles the outcome, and DoReceive holds the exchange
 * with the unit. Outcomes travel up as integer codes, while the history's result text, the unit's
 * refusal number and the system's file error travel beside them in members that describe the
 * latest item. Those members have no lock, so one engine serves one run at a time. A cancel is
 * noticed in DoReceive, but the unit is told of it in BackupOneItem, after the file has been
 * dropped.
 */
#include "console/backup/backup_engine.h"

#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/engines/utility.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace radurad {

namespace {

// A unit that sends only empty packets never completes the item.
constexpr unsigned kMaxEmptyPackets = 64;

std::string T(const std::string& key) {
    return text::GetTranslatedText(key);
}

}  // namespace

UtilityEngineLines::UtilityEngineLines(SPtr<CUtilityEngine> utility) : m_utility(std::move(utility)) {}

// Covers a run that is left without BringOnline, for instance by an exception: the lines do not
// stay off-line once this object is gone.
UtilityEngineLines::~UtilityEngineLines() {
    if (m_offline) BringOnline();
}

// Ports 0 to 23 are asked for in one call. m_offline is set only when the call returns 0, so after
// a failed attempt BringOnline does nothing. The scheduled flag makes no difference here.
bool UtilityEngineLines::TakeOffline(bool) {
    if (!m_utility) return false;
    m_offline = m_utility->SetLine_OffLine(CVMCmdOfLn::OffLine, 1, 0, 23, COstrellConfig::GetReceiveTimeout()) == 0;
    return m_offline;
}

void UtilityEngineLines::BringOnline() {
    if (!m_offline || !m_utility) return;
    // Cleared before the call, so a second BringOnline or the destructor does not send the request
    // again.
    m_offline = false;
    m_utility->SetLine_OnLine(0, 23);
}

BackupEngine::BackupEngine(SPtr<CTransportEngine> transport, BackupRunState& state, HistorySink history,
                           BackupEngineOptions options)
    : m_transport(std::move(transport)), m_state(state), m_history(std::move(history)), m_options(std::move(options)) {}

std::time_t BackupEngine::Now() const {
    return m_options.clock ? m_options.clock() : std::time(nullptr);
}

uint32_t BackupEngine::Timeout() const {
    return m_options.receiveTimeoutMs ? m_options.receiveTimeoutMs : COstrellConfig::GetReceiveTimeout();
}

std::string BackupEngine::TimeText(std::time_t t) {
    // The date and time in the default form of the user's locale.
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    // strftime returns 0 when the text does not fit, and the buffer's content is then undefined,
    // so an empty text is given instead.
    if (std::strftime(buf, sizeof buf, "%x %X", &tm) == 0) return {};
    return buf;
}

// 90061 seconds give "25 h 01 min 01 s": 90061 / 3600 is 25, 90061 / 60 is 1501 and leaves 1
// minute, and 1 second remains. A negative span, as when the clock was set back during an item,
// counts as zero.
std::string BackupEngine::ElapsedText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[64];
    // Hours are not bounded: a run past a day keeps its whole length.
    std::snprintf(buf, sizeof buf, "%02lld h %02d min %02d s", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

BackupRunResult BackupEngine::Run(const CBackupSelection& selection, const std::string& runDescription,
                                  IBackupLines& lines, bool scheduled, const std::string& lastStatus) {
    BackupRunResult result;
    m_runDescription = runDescription;
    m_start = Now();
    m_state.SetNoticeMode(BackupRunState::kNoticeBackup);
    m_state.ShowWaitLayout();
    m_state.SetText(BackupRunState::kDateTime,
                    text::FormatTranslatedText("IDS_RaduradDoc_cpp_Bckp2", {TimeText(m_start)}));
    m_state.EnableCancel(false);
    m_state.SetText(BackupRunState::kDescription, T("IDS_RaduradDoc_cpp_Bckp3") + " " + runDescription);
    m_state.SetText(BackupRunState::kLastStatus, lastStatus);
    m_state.SetText(BackupRunState::kCurrentStatus, T("IDS_RaduradDoc_cpp_Bckp6"));

    // No item is asked for when the lines stay on-line. The history still gets one record, under
    // the first selected item's description because no item has set its own yet. result.code stays
    // 0 on this path, so a caller has to look at offlineFailed or succeeded.
    if (!lines.TakeOffline(scheduled)) {
        result.offlineFailed = true;
        result.entryResult = backup_entry_result::kNotOffline;
        m_resultText = backup_result::kNotOffline;
        m_itemDescription = GetFirstSelectedItemDescription(selection);
        RecordHistory();
        result.endMessage = T("IDS_RaduradDoc_cpp_Bckp7");
        return result;
    }
    const int32_t code = BackupSelectedItems(selection);
    // Comes before the result is looked at, so the lines return whichever code the items ended
    // with.
    lines.BringOnline();
    result.code = code;
    result.nothingCompleted = m_nothingCompleted;
    // Only a cancel that the unit confirmed arrives as kCancelled. When the cancel itself failed,
    // its error code arrives instead and the run counts as failed below.
    if (code == backup_code::kCancelled) {
        result.entryResult = backup_entry_result::kCancelled;
        result.succeeded = true;
    } else if (code != 0) {
        result.entryResult = backup_entry_result::kFailed;
        if (code == backup_code::kFileError && m_fileError != 0)
            // The folder and the system's reason: what the user can fix.
            result.endMessage = text::FormatTranslatedText(
                "IDMsgBackupFileNotMade", {selection.folder, platform::errorText(m_fileError)});
        else if (code == backup_code::kFileError)
            result.endMessage = T("IDS_RaduradDoc_cpp_Bckp8");
        else if (code == backup_code::kRefused)
            result.endMessage = vmGetBackupErrorDescription(static_cast<long>(m_lastRefusal)).str();
        else
            result.endMessage = T("IDS_RaduradDoc_cpp_Bckp9");
    } else if (m_nothingCompleted) {
        // Reached when each item was refused for lack of data, or when nothing was selected.
        // entryResult keeps kUnchanged and succeeded stays false.
        result.endMessage = T("IDS_RaduradDoc_cpp_Bckp10");
    } else {
        result.entryResult = backup_entry_result::kCompleted;
        result.completed = true;
        result.succeeded = true;
    }
    return result;
}

// Stops at the first code other than 0; files of items completed before it stay. An item without
// data returns 0, so the run goes on past it.
int32_t BackupEngine::BackupSelectedItems(const CBackupSelection& selection) {
    m_nothingCompleted = true;
    for (const BackupItemRef& r : SelectedBackupItems(selection))
        if (int32_t code = BackupOneItem(selection.folder, r.kind, r.item, r.mailbox)) return code;
    return 0;
}

int32_t BackupEngine::BackupOneItem(const std::string& folder, int32_t kind, int32_t item, int32_t mailbox) {
    // Each item starts its own clock: its file name, history record and
    // elapsed time all tell the item's own start.
    m_start = Now();
    std::tm tm{};
    localtime_r(&m_start, &tm);
    // The folder and the name are joined as they are; no separator is added here.
    m_itemPath = folder + BuildBackupItemFileName(kind, item, mailbox, tm);
    m_itemDescription = GetBackupItemDescription(kind, item, mailbox);
    int32_t code = 0;
    BackupFileHeader header;
    header.kind = static_cast<uint32_t>(kind);
    header.item = static_cast<uint32_t>(item);
    header.mailbox = static_cast<uint32_t>(mailbox);
    BackupItemWriter writer;
    bool overwrite = m_options.overwrite;
    if (overwrite && m_options.confirmOverwrite && platform::fileExists(m_itemPath))
        overwrite = m_options.confirmOverwrite(m_itemPath);
    // Cleared for each item, since Run shows the system's reason whenever this is not 0.
    m_fileError = 0;
    if (!writer.Begin(m_itemPath, header, overwrite)) {
        m_resultText = backup_result::kFileError;
        code = backup_code::kFileError;
        m_fileError = writer.LastError();
    } else {
        const int32_t r = ReceiveBackupItem(kind, item, mailbox, writer);
        // Commit is tried only after a complete exchange. Its failure is reported like a file that
        // could not be begun, though the unit has sent everything.
        if (r == 0 && !writer.Commit()) {
            m_resultText = backup_result::kFileError;
            code = backup_code::kFileError;
            m_fileError = writer.LastError();
        } else if (r == 0) {
            m_resultText = backup_result::kCompleted;
            m_nothingCompleted = false;
        } else {
            writer.Abort();  // nothing of the item remains
            if (r == backup_code::kCancelled) {
                // The two cancels differ in what may still arrive. If the wait for the size answer
                // was broken off, that answer may yet come and has to be read past; otherwise it
                // has already been taken and only the cancel's own answer is due.
                const long cancel = m_preparationCancelled ? CancelPreparation() : CancelRequest();
                m_resultText = cancel == 0 ? backup_result::kAbandoned : backup_result::kCancelError;
                code = cancel == 0 ? backup_code::kCancelled : static_cast<int32_t>(cancel);
                m_nothingCompleted = false;
            } else if (r == backup_code::kRefused && m_lastRefusal == backup_code::kNoDataRefusal) {
                // code stays 0, which lets the run continue with the next item, and
                // m_nothingCompleted is left as it was.
                m_resultText = backup_result::kNoData;
            } else {
                if (r == backup_code::kFileError) m_fileError = writer.LastError();
                // A refusal names its own code; any other failure its result.
                m_resultText = BackupErrorResult(r == backup_code::kRefused ? m_lastRefusal : static_cast<uint32_t>(r));
                code = r;
            }
        }
    }
    RecordHistory();
    return code;
}

// Turns these two exceptions into codes, so that BackupOneItem still aborts the file and writes
// the history record. Other exceptions pass through.
int32_t BackupEngine::ReceiveBackupItem(int32_t kind, int32_t item, int32_t mailbox, BackupItemWriter& writer) {
    try {
        return DoReceive(kind, item, mailbox, writer);
    } catch (const VMException&) {
        return backup_code::kException;
    } catch (const std::bad_alloc&) {
        return backup_code::kNoMemory;
    }
}

// The exchange goes in step: request, size answer, READY, then data packets that are each
// acknowledged before the next is awaited. The return value alone says how it ended; committing or
// aborting the writer is left to BackupOneItem.
int32_t BackupEngine::DoReceive(int32_t kind, int32_t item, int32_t mailbox, BackupItemWriter& writer) {
    m_preparationCancelled = false;
    if (!m_transport) return static_cast<int32_t>(vmresult::kNotConnected);
    // Whatever ends the item, Cancel goes grey and no preparation shows.
    struct EndOfItem {
        BackupRunState& state;
        // Runs on every way out, exceptions included, so Cancel is already grey when BackupOneItem
        // sends a cancel to the unit. EndPreparing is also called further down, so it has to bear
        // a second call.
        ~EndOfItem() {
            state.EnableCancel(false);
            state.EndPreparing();
        }
    } end{m_state};
    m_state.ShowWaitLayout();
    CVMCmdMkBkup command(CVMCmdMkBkup::Request);
    command.SetKindOfData(static_cast<uint32_t>(kind));
    // kBackupNone means the item has no such part; the field is then not set in the command at
    // all.
    if (item != kBackupNone) command.SetKindOfItem(static_cast<uint32_t>(item));
    if (mailbox != kBackupNone) command.SetMailboxes(static_cast<unsigned int>(mailbox));
    // A cancel of an earlier item is dropped before Cancel may be pressed
    // again, so a press from now on is never lost.
    m_state.ResetCancel();
    // The unit prepares the item before it answers (half a minute for a
    // large one): the window names the item and counts the wait, and Cancel
    // ends it.
    m_state.BeginPreparing(GetBackupItemDescription(kind, item, mailbox));
    if (long rc = m_transport->SendCommand(&command)) return static_cast<int32_t>(rc);
    // Enabled only once the request is out, when the unit has something to cancel.
    m_state.EnableCancel(true);
    CVMCmd* raw = nullptr;
    long received = 0;
    {
        // The scope covers this one wait. Later receives, those of the data loop and of the cancel
        // itself, are not given the cancel event; the loop checks for a cancel after each packet
        // instead.
        CTransportEngine::WaitCancelScope scope(&m_state.CancelEvent());
        received = m_transport->ReceiveCommand(&raw, Timeout(), 0);
    }
    // Both conditions are needed: a kCancelled from the transport without the user's request is
    // passed on as an ordinary error.
    if (received == vmresult::kCancelled && m_state.CancelRequested()) {
        m_preparationCancelled = true;
        return backup_code::kCancelled;
    }
    if (received) return static_cast<int32_t>(received);
    SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
    uint32_t size = 0;
    if (auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get()); ok && answer->GetCommandID() == AP_RETURN_OK) {
        size = ok->GetSizeOfData();
    } else if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(answer.get())) {
        m_lastRefusal = ng->GetErrorCode();
        return backup_code::kRefused;
    } else {
        return backup_code::kUnexpected;
    }
    // A cancel in the pause goes to the unit in READY's place.
    if (!PauseBeforeReady()) return backup_code::kCancelled;
    m_state.EndPreparing();
    if (size != 0) {
        m_state.SetText(BackupRunState::kOperation, GetBackupItemMonitorText(kind, item, mailbox, false));
        m_state.ShowDetailLayout();
    }
    // Sent for a size of 0 too. The loop below is then skipped, and the item completes with a file
    // that holds the header and the size but no data.
    if (long rc = m_transport->SendReady()) return static_cast<int32_t>(rc);
    if (!writer.WriteSize(size)) return backup_code::kFileError;
    m_state.SetProgressTotal(size);
    uint32_t done = 0;
    unsigned empty = 0;  // empty packets in a row bring the item no further
    // For a size of 1000, packets of 400, 400 and 200 bytes bring done to 400, 800 and 1000, and
    // the loop ends.
    while (done < size) {
        CDataPacket* rawPacket = nullptr;
        if (long rc = m_transport->Receive(&rawPacket, Timeout(), 0)) return static_cast<int32_t>(rc);
        SPtr<CDataPacket> packet = SPtr<CDataPacket>::Adopt(rawPacket);
        // Taken off the queue before any check, so none of the returns below leaves the packet in
        // it.
        m_transport->RemovePaketFromQueue(packet.get());
        if (packet->GetPacketType() != 1) return backup_code::kNotData;
        if (m_state.CancelRequested()) return backup_code::kCancelled;  // this packet is not acknowledged
        if (long rc = m_transport->SendReturnOK()) return static_cast<int32_t>(rc);
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        // The length is a signed short; zero or less counts as an empty packet.
        const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
        if (!writer.Append(payload, n)) return backup_code::kFileError;
        done += n;
        m_state.SetProgress(done);
        // The 64th empty packet in a row ends the item, while 63 followed by one with data go on,
        // because the next line starts the count again.
        if (n == 0 && ++empty >= kMaxEmptyPackets) return backup_code::kUnexpected;
        if (n != 0) empty = 0;
    }
    return 0;
}

bool BackupEngine::PauseBeforeReady() {
    if (m_state.CancelRequested()) return false;
    if (m_options.readyDelayMs == 0) return true;
    // The wait may end early because the event was signalled. The flag is then asked again, and
    // only a set flag makes the pause a cancel; running out of time means go on.
    return !m_state.CancelEvent().WaitForObject(m_options.readyDelayMs) || !m_state.CancelRequested();
}

// For a cancel after the size answer was taken. The cancel goes out where the unit expects READY
// or an acknowledgement, and exactly one answer is read.
long BackupEngine::CancelRequest() {
    CVMCmdMkBkup cancel(CVMCmdMkBkup::Cancel);
    if (long rc = m_transport->SendCommand(&cancel)) return rc;
    CVMCmd* raw = nullptr;
    if (long rc = m_transport->ReceiveCommand(&raw, Timeout(), 0)) return rc;
    SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
    return answer->GetCommandID() == AP_RETURN_OK ? 0 : vmresult::kUnitNG;
}

long BackupEngine::CancelPreparation() {
    CVMCmdMkBkup cancel(CVMCmdMkBkup::Cancel);
    if (long rc = m_transport->SendCommand(&cancel)) return rc;
    // The unit drops the item and answers the cancel with a bare RETURN_OK.
    // Where it had just finished, its size answer (RETURN_OK with a word)
    // comes first: it then waits for READY and answers the cancel after it.
    for (int answers = 0; answers < 2; ++answers) {
        // Raw packets are read here, not commands, because the payload's length is what tells the
        // two possible answers apart.
        CDataPacket* rawPacket = nullptr;
        if (long rc = m_transport->Receive(&rawPacket, Timeout(), 0)) return rc;
        SPtr<CDataPacket> packet = SPtr<CDataPacket>::Adopt(rawPacket);
        if (packet->GetPacketType() != VM_PACKET_COMMAND) return vmresult::kUnitNG;
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        CVMCmd* raw = nullptr;
        // Builds a command object from the received bytes, despite its name. The packet leaves the
        // queue only after its payload has been read.
        const long rc = m_transport->EncodeCommand(&raw, payload, static_cast<unsigned int>(length > 0 ? length : 0));
        m_transport->RemovePaketFromQueue(packet.get());
        if (rc) return rc;
        SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
        if (answer->GetCommandID() != AP_RETURN_OK) return vmresult::kUnitNG;
        // A longer RETURN_OK is the size answer that crossed the cancel, so the loop goes round
        // once more. Two long ones in a row end as kUnitNG.
        if (length <= 4) return 0;  // the cancel's answer
    }
    return vmresult::kUnitNG;
}

void BackupEngine::RecordHistory() {
    BackupHistoryRecord record;
    record.description = m_runDescription;
    record.item = m_itemDescription;
    record.result = m_resultText;
    record.start = TimeText(m_start);
    // These results are recorded with no elapsed time. The others count from m_start, which is the
    // item's start, or the run's when the lines could not be taken off-line.
    const bool zero = m_resultText == backup_result::kError || m_resultText == backup_result::kFileError ||
                      m_resultText == backup_result::kNoData || m_resultText == backup_result::kCancelError;
    record.elapsed = ElapsedText(zero ? 0 : static_cast<int64_t>(Now() - m_start));
    // The sink's answer is not used: a record that could not be stored does not change the item's
    // code.
    if (m_history) m_history(record);
}

}  // namespace radurad
