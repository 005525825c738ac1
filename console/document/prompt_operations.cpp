/*
 * Customises, imports, deletes, switches and plays system prompts on the connected unit for the
 * document. The longer jobs come in pairs: a method on the user-interface thread posts a worker
 * and then runs a modal progress window, while the worker waits for that window, talks to the unit
 * through an engine or the transport, and ends the window through its operation scope. Results
 * travel back either in a shared copy of the request or in the document's unit data.
 * DeletePromptList and DeleteGroupPrompts open no window and report by return value, so they suit
 * code that is already inside a job.
 */
#include "console/document/prompt_operations.h"

#include "console/document/core_raise.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/document/work_item.h"
#include "console/common/frame_messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "platform/files.h"
#include "console/text/text_lookup.h"

#include "core/engines/playrecord.h"
#include "core/engines/report.h"
#include "core/engines/utility.h"
#include "core/engines/wave.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace radurad {

using workitem::Throw;

namespace {

// Ten blocks follow the 4-byte first word, each an 8192-byte part and a 256-byte table, 8448 bytes
// together. They end at 4 + 10 * 8448 = 84484, where the fixed pieces listed in PromptsDataPieces
// start, so changing either constant means changing those offsets too.
constexpr size_t kBlocks = 10;
constexpr size_t kBlockSize = 2048 * 4 + 256;
constexpr uint32_t kPromptsFirstWord = 2048;
// The guidance kinds the unit numbers from 16.
constexpr uint32_t kGuidanceKindBase = 16;

// The configuration is asked at each wait, so no copy of the timeout is kept here.
unsigned long PromptReceiveTimeout() {
    return COstrellConfig::GetReceiveTimeout();
}

// unique_ptr does not call its deleter for a null pointer, so a failed open needs no check here.
struct PromptFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PromptFilePtr = std::unique_ptr<std::FILE, PromptFileCloser>;

// Removes the transfer file when the item ends, whichever way: it is only
// the buffer between the unit and the document.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : m_path(std::move(path)) {}
    // The result of unlink is ignored: a destructor has nobody to report it to, and the file may
    // already be gone.
    ~RemoveOnExit() { ::unlink(m_path.c_str()); }

private:
    std::string m_path;
};

// "atoi" of a decimal mailbox number: text that is no number gives 0.
uint32_t MailboxNumberOf(const std::string& text) {
    // strtoull sets errno only on failure, so an old ERANGE would otherwise be taken for this
    // call's. Leading digits are enough: "0123" gives 123 and "12ab" gives 12, while "abc" (no
    // digits read) and "4294967296" (over 32 bits) give 0.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value > 0xFFFFFFFFull) return 0;
    return static_cast<uint32_t>(value);
}

// Both indices are counted from 0 in the data and shown from 1: first 2 and second 4 appear as 3
// and 5.
std::string SwitchText(const char* key, const PromptSwitch& s) {
    return text::FormatTranslatedText(key, {s.first + 1, s.second + 1});
}

// The disk usage report: the recording time still free on each drive, in
// minutes, at bytes 24 and 28 (0xFFFFFFFF: no such drive).
constexpr uint32_t kDiskUsageReport = 24;
constexpr size_t kDiskUsageSize = 40;
constexpr uint32_t kNoDrive = 0xFFFFFFFFu;

// Builds the value byte by byte, lowest first, so neither the alignment of p nor the host's byte
// order matters: 78 00 00 00 (hex) gives 120. The caller must have four readable bytes at p.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The recording time, in minutes, the unit says it still has room for;
// nothing when it does not say.
std::optional<uint64_t> FreeRecordingMinutes(CRaduradDoc& doc) {
    SPtr<ZAZEZIZUDIZuro> core = doc.Services().core ? doc.Services().core() : SPtr<ZAZEZIZUDIZuro>();
    SPtr<CReportEngine> engine = core ? core->GetReportEngine() : SPtr<CReportEngine>();
    if (!engine) return std::nullopt;
    CDataBuffer usage;
    // The exact size check is what makes the reads at offsets 24 and 28 stay inside the buffer. A
    // report of another size counts as no answer, not as an error.
    if (engine->GetReportData(kDiskUsageReport, usage, "", 0) != vmresult::kOk || usage.GetSize() != kDiskUsageSize)
        return std::nullopt;
    // Summed in 64 bits, so two large 32-bit counts cannot overflow. Drives with 120 and 30
    // minutes give 150; 120 and a missing drive give 120.
    uint64_t minutes = 0;
    bool any = false;
    for (size_t at : {size_t{24}, size_t{28}}) {
        const uint32_t free = Le32(usage.GetBytes() + at);
        if (free == kNoDrive) continue;
        minutes += free;
        any = true;
    }
    // No drive at all is told apart from drives with 0 minutes left: the first gives no answer and
    // lets an import go on, the second refuses it.
    if (!any) return std::nullopt;
    return minutes;
}

// A length as the prompt lists show it: "03min 05sec 120msec".
std::string LengthText(uint64_t ms) {
    // Minutes are not carried into hours: 185120 ms gives "03min 05sec 120msec" and 3600000 ms
    // gives "60min 00sec 000msec".
    char text[64];
    std::snprintf(text, sizeof text, "%02llumin %02usec %03umsec", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
    return text;
}

}  // namespace

// Lists offset and size of each part of the record in file order. The pieces touch without gaps,
// from 0 to 85188 + 800 = 85988, which lets the customisation worker read them one after another
// from the stream without seeking.
std::vector<PromptsPiece> PromptsDataPieces() {
    std::vector<PromptsPiece> pieces{{0, 4}};
    for (size_t b = 0; b < kBlocks; ++b) pieces.push_back({4 + b * kBlockSize, kBlockSize});
    for (PromptsPiece p :
         {PromptsPiece{84484, 4}, PromptsPiece{84488, 4}, PromptsPiece{84492, 4}, PromptsPiece{84496, 128},
          PromptsPiece{84624, 404}, PromptsPiece{85028, 80}, PromptsPiece{85108, 80}, PromptsPiece{85188, 800}})
        pieces.push_back(p);
    return pieces;
}

void ResetPromptsData(PROMPTS_DATA& data) {
    std::memset(data.data, 0, sizeof data.data);
    // Stores 2048 with the low byte first, as bytes 0 and 8, whatever the host's byte order.
    data.data[0] = kPromptsFirstWord & 0xFF;
    data.data[1] = kPromptsFirstWord >> 8;
    for (size_t b = 0; b < kBlocks; ++b) {
        // The table is the last 256 bytes of the block; for block 0 it starts at 4 + 8192 = 8196.
        // Setting every second byte makes its 128 two-byte entries read 0x00FF, low byte first;
        // the rest of the block stays zero.
        unsigned char* table = data.data + 4 + b * kBlockSize + 2048 * 4;
        for (size_t i = 0; i < 256; i += 2) table[i] = 0xFF;
    }
}

CUnitOperationData::CUnitOperationData() : prompts(std::make_unique<PROMPTS_DATA>()) {
    // make_unique gives a zeroed record at best, so the defaults are written here and the data can
    // be used before anything has come from the unit.
    ResetPromptsData(*prompts);
    // Every port's trace flag, off until the unit's table is decoded.
    for (DocTraceSettings& settings : trace)
        for (SystemTraceSettings::Trace& t : settings.codec.trace) t.ports.assign(24, 0);
}

std::string PromptCustomizationFilePath() {
    return GetDataFilePath("SystemPromptsCustomization.spc");
}

// ---------------------------------------------------------------- customisation

bool CPromptOperations::OpenPromptCustomization() {
    // The work is posted before the window runs, because RunFullProgress blocks this thread until
    // the window ends. If posting fails, no window is opened, as nothing would be there to close
    // it.
    if (!m_doc.PostWorkUnderWindow(true, [](CRaduradDoc& doc) { CPromptOperations(doc).PromptCustomizationWorker(); }))
        return false;
    return m_doc.RunFullProgress(workitem::T("IDS_RaduradDoc_cpp_Prmpt1")) == kIdOk;
}

void CPromptOperations::PromptCustomizationWorker() {
    // True stands for the full progress window, false for the information-only one; the value must
    // match the window that the posting method runs.
    if (!CRaduradDoc::WaitForWindow(true)) return;
    // Until Dismiss is called, leaving this method by return or exception counts as not completed,
    // and the window does not end with OK. Each worker here therefore dismisses its scope as the
    // very last step.
    CDocOperationScope scope(m_doc, true);
    g_FullProgressDlg.EnableCancel(true);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) workitem::ThrowSilently();

    const std::string path = PromptCustomizationFilePath();
    // A link planted at the scratch file's name is not followed.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On success the stream owns the descriptor and closes it. When fdopen fails the descriptor is
    // still ours, hence the separate close below.
    PromptFilePtr file(fd < 0 ? nullptr : ::fdopen(fd, "w+b"));
    if (!file) {
        if (fd >= 0) ::close(fd);
        Throw("IDExceptRaduradDoc_cpp54");
    }
    // Declared after the stream, so it is destroyed first and removes the name while the stream
    // may still be open. POSIX allows that: the data goes when the stream is closed.
    RemoveOnExit remove(path);
    VMEvent& cancel = g_FullProgressDlg.CancelEvent();
    cancel.ResetEvent();

    const long rc = utility->SystemPromptsCustomization(file.get(), cancel);
    // The unit has to be told that the transfer is given up, and its answer and closing OK have to
    // be taken in, so that they are not left for the next command to receive. A failure in this
    // exchange is reported as an error, not as a cancel.
    if (rc == vmresult::kCancelled) {
        file.reset();
        CVMCmdListCancel stop;
        if (t->SendCommand(&stop) != vmresult::kOk || t->WaitAnyCommand(PromptReceiveTimeout()) != vmresult::kOk ||
            t->WaitReturnOK(nullptr, nullptr, PromptReceiveTimeout()) != vmresult::kOk)
            Throw("IDExceptRaduradDoc_cpp55");
        return;  // not dismissed: the window ends as cancelled
    }
    if (rc != vmresult::kOk) Throw("IDExceptRaduradDoc_cpp54");

    // The record is read in its pieces; a short piece leaves what was read.
    std::rewind(file.get());
    PROMPTS_DATA& data = *m_doc.UnitData().prompts;
    // Replaces the defaults and whatever an earlier run left, so that old bytes cannot mix with
    // the new record.
    std::memset(data.data, 0, sizeof data.data);
    for (const PromptsPiece& piece : PromptsDataPieces())
        if (std::fread(data.data + piece.offset, 1, piece.size, file.get()) != piece.size)
            Throw("IDExceptRaduradDoc_cpp58");
    scope.Dismiss();
}

// ---------------------------------------------------------------- import

bool CPromptOperations::ImportPrompt(PromptImportRequest& request) {
    // The worker gets its own shared copy and does not touch the caller's request from its thread.
    // The size is copied back only after the window ended with OK; otherwise the caller's request
    // stays as it was.
    auto held = std::make_shared<PromptImportRequest>(request);
    if (!m_doc.PostWorkUnderWindow(true, [held](CRaduradDoc& doc) { CPromptOperations(doc).ImportPromptWorker(held); }))
        return false;
    if (m_doc.RunFullProgress(workitem::T("IDS_RaduradDoc_cpp_Prmpt2")) != kIdOk) return false;
    request.waveDataSize = held->waveDataSize;
    return true;
}

void CPromptOperations::ImportPromptWorker(const std::shared_ptr<PromptImportRequest>& request) {
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(m_doc, true);
    g_FullProgressDlg.EnableCancel(true);
    SPtr<CMultimediaEncoderDecoder> wave = workitem::Multimedia(m_doc);
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!wave || !t) workitem::ThrowSilently();
    const char* path = request->filePath.c_str();
    // All checks on the file and the room come before the first command, so a refused import
    // leaves the unit untouched.
    if (!wave->IsCompatibleFormat(path)) Throw("IDExceptRaduradDoc_cpp69");
    // The dialog refused a file cut short; one cut since is refused here.
    vmwave::WaveData sound;
    if (vmwave::ReadWaveData(request->filePath, sound) != vmwave::ChunkResult::Found) Throw("IDExceptRaduradDoc_cpp69");
    if (!sound.Whole())
        ThrowVMUserException(text::FormatTranslatedText("IDWaveCutShort",
                                                        {request->filePath,
                                                         LengthText(vmwave::PromptMilliseconds(sound.declared)),
                                                         LengthText(vmwave::PromptMilliseconds(sound.present))})
                                 .c_str());
    // A prompt the unit has no room for is refused before anything is sent:
    // the transfer would take its time only to be refused or to fill the disk.
    const uint64_t needed = vmwave::PromptMilliseconds(sound.present);
    // When the unit gives no figure the check is skipped and the import goes ahead. With 2 minutes
    // free the limit is 120000 ms: a prompt of exactly that length passes, one of 120001 ms is
    // refused.
    if (const std::optional<uint64_t> room = FreeRecordingMinutes(m_doc); room && needed > *room * 60000)
        ThrowVMUserException(text::FormatTranslatedText("IDPromptNoRoom", {request->filePath,
                                                                           LengthText(needed),
                                                                           LengthText(*room * 60000)})
                                 .c_str());

    PromptFilePtr file(platform::openReplaceableStream(path, "rb"));
    if (!file) Throw("IDExceptRaduradDoc_cpp70");
    // Stays -1 if the seek fails, so one test covers both calls. The upper limit keeps the length
    // within 31 bits for the 32-bit fields below, and the last seek puts the stream back to the
    // start for sending.
    long length = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) length = std::ftell(file.get());
    if (length < 0 || length > 0x7FFFFFFFL || std::fseek(file.get(), 0, SEEK_SET) != 0)
        Throw("IDExceptRaduradDoc_cpp70");
    g_FullProgressDlg.SetTotal(static_cast<uint32_t>(length));

    CVMCmdImpt command;
    command.SetKindOfPrompt(request->kind);
    command.SetPromptNumber(request->number);
    command.SetMailboxNumber(MailboxNumberOf(request->mailbox));
    // This is the size of the whole file, header included, since sending starts at byte 0. It has
    // to equal the length given to SendImportData.
    command.SetSizeOfData(static_cast<uint32_t>(length));
    t->SendPCNotification(VM_PROGRESS_START, 0);
    // Data may follow only after the unit has answered the command with ready.
    if (t->SendCommand(&command) != vmresult::kOk || t->WaitReady(PromptReceiveTimeout()) != vmresult::kOk)
        Throw("IDExceptRaduradDoc_cpp71");
    const long sent = SendImportData(file.get(), static_cast<uint32_t>(length));
    // A cancelled import is neither a success nor a failure to report: the
    // window ends as cancelled and the prompt keeps its size.
    if (sent == vmresult::kCancelled) return;
    if (sent != vmresult::kOk) Throw("IDExceptRaduradDoc_cpp71");
    file.reset();
    // The prompt's length is that of the sound sent, never more than the
    // header announced.
    const uint64_t sentSound = static_cast<uint64_t>(length) > sound.offset ? static_cast<uint64_t>(length) - sound.offset : 0;
    // The header in front of the sound and anything after it are not counted. A file of 80144
    // bytes with the sound at offset 44 and 80000 bytes declared gives min(80100, 80000) = 80000.
    request->waveDataSize = static_cast<uint32_t>(std::min<uint64_t>(sentSound, sound.declared));
    t->SendPCNotification(VM_PROGRESS_DONE, 0);
    scope.Dismiss();
}

// Sends the file in packets of at most VM_MAX_DATA_PAYLOAD bytes, reusing one packet object, and
// reports the running byte total after each. The stream must stand at its start and the unit must
// be ready.
long CPromptOperations::SendImportData(std::FILE* file, uint32_t length) {
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) return vmresult::kNotInitialized;
    CDataPacket packet;
    if (!packet.AllocatePacket(VM_MAX_DATA_PAYLOAD)) return vmresult::kNoMemory;
    packet.SetPacketType(VM_PACKET_DATA);
    t->SendPCNotification(VM_PROGRESS_SENT, 0);
    VMEvent& cancel = g_FullProgressDlg.CancelEvent();
    unsigned char chunk[VM_MAX_DATA_PAYLOAD];
    uint32_t sent = 0;
    while (sent < length && !std::feof(file)) {
        // The last packet is cut to what is left, so no more than the announced length is sent.
        const size_t want = std::min<uint32_t>(length - sent, VM_MAX_DATA_PAYLOAD);
        const size_t got = std::fread(chunk, 1, want, file);
        // A file that ends (or fails) before its stated length leaves the
        // unit waiting for the rest: the import has failed.
        if (got == 0) return vmtransport::kFileFailed;
        if (!packet.SetPayload(chunk, static_cast<short>(got))) return vmresult::kNoMemory;
        const long rc = t->SendImportDataPacket(&packet, cancel);
        if (rc == vmresult::kCancelled) {
            const long cancelled = CancelImport();
            // Only a cancel that the unit has confirmed is returned as kCancelled, which the
            // worker treats as a quiet end. If the exchange fails, its error is returned and the
            // worker throws.
            return cancelled == vmresult::kOk ? vmresult::kCancelled : cancelled;
        }
        if (rc != vmresult::kOk) return rc;
        sent += static_cast<uint32_t>(got);
        t->SendPCNotification(VM_PROGRESS_SENT, static_cast<int>(sent));
    }
    return vmresult::kOk;
}

// Sends the cancel command, waits for a command and reads it. Each step hands back a nonzero
// result at once, which relies on success being 0.
long CPromptOperations::CancelImport() {
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdImptCancel stop;
    if (long rc = t->SendCommand(&stop)) return rc;
    if (long rc = t->WaitAnyCommand(PromptReceiveTimeout())) return rc;
    CVMCmd* raw = nullptr;
    if (long rc = t->ReceiveCommand(&raw, PromptReceiveTimeout(), 0)) return rc;
    // Hands the raw pointer to a smart pointer, so the answer is released on either result below.
    auto answer = SPtr<CVMCmd>::Adopt(raw);
    return answer->GetCommandID() == AP_PRS_RETURN_OK ? vmresult::kOk : vmresult::kUnexpectedReply;
}

// ---------------------------------------------------------------- deletion

void CPromptOperations::DeletePrompt(PromptDeleteRequest& request) {
    // Without a message box service the user cannot confirm, so nothing is deleted.
    MessageBoxService* boxes = m_doc.Services().messageBox;
    if (!boxes) return;
    // The second button, Cancel, is the default, so pressing Enter without reading does not
    // delete.
    if (boxes->Show(workitem::T("IDMsgRaduradDoc_cpp62"), mb::kOkCancel | mb::kIconInformation | mb::kDefButton2) !=
        mb::kIdOk)
        return;
    auto held = std::make_shared<PromptDeleteRequest>(request);
    if (!m_doc.PostWorkUnderWindow(true, [held](CRaduradDoc& doc) { CPromptOperations(doc).DeletePromptWorker(held); }))
        return;
    const bool done = m_doc.RunFullProgress("") == kIdOk;
    // Copied back on failure as well, so that the caller can tell which prompts are already gone.
    request.lastDeleted = held->lastDeleted;
    if (done)
        boxes->Show(workitem::T("IDMsgRaduradDoc_cpp64"), mb::kOk | mb::kIconInformation);
    else
        boxes->Show(workitem::T("IDMsgRaduradDoc_cpp63"), mb::kOk);
}

void CPromptOperations::DeletePromptWorker(const std::shared_ptr<PromptDeleteRequest>& request) {
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(m_doc, true);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!request->numbers.empty()) {
        g_FullProgressDlg.SetText(workitem::T("IDS_RaduradDoc_cpp_Prmpt7"));
        g_FullProgressDlg.SetMode(1);
        g_FullProgressDlg.SetTotal(static_cast<uint32_t>(request->numbers.size()));
        g_FullProgressDlg.SetPosition(0);
        if (t) t->SendPCNotification(VM_PROGRESS_SENT, 0);
        // Set before the first deletion, so a failure at the first prompt (-1) differs from one
        // after it (0). This is an index into numbers, not a prompt number: if 7 and 9 of {7, 9,
        // 12} are deleted and 12 fails, it is 1.
        request->lastDeleted = -1;
    }
    for (size_t i = 0; i < request->numbers.size(); ++i) {
        if (utility->DeletePrompt(request->kind, request->numbers[i]) != vmresult::kOk) return;
        request->lastDeleted = static_cast<int32_t>(i);
        if (t) t->SendPCNotification(VM_PROGRESS_SENT, static_cast<int>(i));
    }
    scope.Dismiss();
}

// Deletes prompts within a job whose full progress window is already in use: it only changes that
// window's text, mode and position. It stops at the first refusal, and the prompts before it stay
// deleted.
bool CPromptOperations::DeletePromptList(uint32_t kind, const std::vector<int32_t>& numbers) {
    if (numbers.empty()) return true;
    SPtr<CUtilityEngine> utility = workitem::Utility(m_doc);
    if (!utility) return false;
    const std::string text = workitem::T("IDS_RaduradDoc_cpp_Prmpt7");
    if (g_FullProgressDlg.Text() != text) g_FullProgressDlg.SetText(text);
    g_FullProgressDlg.SetMode(1);
    uint32_t lastCount = 0;
    bool first = true;
    for (int32_t number : numbers) {
        if (utility->DeletePrompt(kind, number) != vmresult::kOk) return false;
        ProgressRequest count{progress_cmd::kGetTotal, 0};
        g_FullProgressDlg.PostProgressCommand(count);
        // Sets the position on the first pass and then only when the total has changed: totals 5,
        // 5, 8 make two calls. Without the first flag a total of 0 would equal the starting
        // lastCount and set nothing.
        if (first || count.value != lastCount) {
            g_FullProgressDlg.SetPosition(static_cast<int32_t>(count.value));
            lastCount = count.value;
            first = false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- switches

void CPromptOperations::ApplyPromptSwitches() {
    g_InfoProgressDlg.ShowCancelButton(false);
    CUnitOperationData& data = m_doc.UnitData();
    // Cleared before the work is posted, so an index left by an earlier run cannot name the wrong
    // switch below.
    data.failedSwitch = -1;
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CPromptOperations(doc).PromptSwitchWorker(); }))
        return;
    if (m_doc.RunInfoProgressWindow("") == kIdOk) return;
    const int32_t index = data.failedSwitch;
    // Still -1 when the run ended for a reason other than a refused switch, such as a missing
    // engine; no switch is named then.
    if (index < 0 || static_cast<size_t>(index) >= data.promptSwitches.size()) return;
    const PromptSwitch& failed = data.promptSwitches[static_cast<size_t>(index)];
    if (MessageBoxService* boxes = m_doc.Services().messageBox)
        boxes->Show(SwitchText(failed.on ? "IDS_RaduradDoc_cpp_Prmpt4" : "IDS_RaduradDoc_cpp_Prmpt3", failed), mb::kOk);
}

void CPromptOperations::PromptSwitchWorker() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    CUnitOperationData& data = m_doc.UnitData();
    // Works on a copy, so the loop does not depend on the shared list staying unchanged. The index
    // stored on failure is still looked up in the shared list by ApplyPromptSwitches.
    const std::vector<PromptSwitch> switches = data.promptSwitches;
    for (size_t i = 0; i < switches.size(); ++i) {
        const PromptSwitch& s = switches[i];
        g_InfoProgressDlg.SetText(SwitchText(s.on ? "IDS_RaduradDoc_cpp_Prmpt6" : "IDS_RaduradDoc_cpp_Prmpt5", s));
        // The kind is moved up by 16 but the number is sent as it is: first 2 and second 4 become
        // kind 18 and number 4. The first refusal ends the run, and switches already made are not
        // turned back.
        if (utility->TurnOnOff(s.first + kGuidanceKindBase, s.second, s.on ? 1 : 0) != vmresult::kOk) {
            data.failedSwitch = static_cast<int32_t>(i);
            return;
        }
    }
    scope.Dismiss();
}

// ---------------------------------------------------------------- play and record

void CPromptOperations::OnPlayRecordNotification(int32_t code) {
    CUnitOperationData& data = m_doc.UnitData();
    // Either dialog may be absent; those that exist get every code, before the two codes handled
    // here.
    if (data.recordDialog) data.recordDialog->OnPlayRecordNotification(code);
    if (data.playDialog) data.playDialog->OnPlayRecordNotification(code);
    if (code == 12) {
        // The text is built before the extension is cleared, and the extension is cleared before
        // the box is shown, so nothing that runs while the box is open finds the old one.
        const std::string text = text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {data.calledExtension});
        data.calledExtension.clear();
        if (MessageBoxService* boxes = m_doc.Services().messageBox) boxes->Show(text, mb::kOk);
    } else if (code == 17) {
        data.calledExtension.clear();
    }
}

void CPromptOperations::NotifyCallEnded() {
    CUnitOperationData& data = m_doc.UnitData();
    if (data.recordDialog) data.recordDialog->OnCallEndedByUnit();
    if (data.playDialog) data.playDialog->OnCallEndedByUnit();
}

bool CPromptOperations::StopPlayRecord() {
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CPromptOperations(doc).StopPlayRecordWorker(); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp45")) == kIdOk;
}

// A missing player ends the job without a text of its own, while a refused stop command throws
// with one; in both cases StopPlayRecord returns false.
void CPromptOperations::StopPlayRecordWorker() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<ZAZEZIZUDIZuro> core = m_doc.Services().core ? m_doc.Services().core() : SPtr<ZAZEZIZUDIZuro>();
    SPtr<CPlayRecordEngine> player = core ? core->GetPlayRecordEngine() : SPtr<CPlayRecordEngine>();
    if (!player) workitem::ThrowSilently();
    if (player->SendStopCommand() != vmresult::kOk) Throw("IDExceptRaduradDoc2_cpp49");
    scope.Dismiss();
}

// Appends to the list without emptying it first. Mailboxes with no extension are left out, and the
// operator's entry comes last, whatever its text.
void CPromptOperations::ListExtensions(std::vector<CallableExtension>& list) {
    CMailboxList& mailboxes = m_doc.Groups().Mailboxes();
    const std::string mailboxText = text::GetSectionText("INCODE.OR.PROMPTS", "IDMessageraduraddoc2Cpp10");
    for (int i = 0; i < mailboxes.GetCount(); ++i) {
        std::string extension = mailboxes.GetFieldText(i, CMailboxList::kExtension);
        if (!extension.empty()) list.push_back({std::move(extension), mailboxText});
    }
    list.push_back({m_doc.GetOperatorServiceDay(), text::GetSectionText("INCODE.OR.PROMPTS", "IDMessageraduraddoc2Cpp11")});
}

bool CPromptOperations::DeleteGroupPrompts(int kind, std::vector<int32_t>& numbers) {
    if (numbers.empty()) return true;
    SPtr<CUtilityEngine> utility = workitem::Utility(m_doc);
    if (!utility) return false;
    while (!numbers.empty()) {
        if (utility->DeletePrompt(static_cast<uint32_t>(kind), numbers.front()) != vmresult::kOk) return false;
        // Removed only after the unit has confirmed, so on failure the caller's list holds exactly
        // what is left to delete: {4, 5, 6} refused at 5 leaves {5, 6}, and calling again goes on
        // from there.
        numbers.erase(numbers.begin());
    }
    return true;
}

}  // namespace radurad
