/*
 * Fetches report data from the unit, either into a request's buffer or into a caller's own record.
 * The request is posted to the document's worker while a progress window runs. The worker does a
 * single read, or walks the mailbox list, reads one reply per mailbox and joins the records behind
 * a common header. For callers with their own record, a table keyed by report type supplies the
 * report code, the check of the reply and the failure text. The reading helpers report trouble by
 * throwing; the work item turns that into a message, and its callers see only a success value.
 */
#include "console/document/report_operations.h"

#include "console/document/main_loop.h"
#include "console/document/raduraddoc.h"
#include "console/document/work_item.h"
#include "console/document/error_object.h"
#include "console/common/frame_messages.h"
#include "console/text/text_lookup.h"

#include "core/engines/report.h"
#include "core/foundation/bcd.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <cstring>
#include <list>

namespace radurad {

using reports::CReportRequest;

namespace {

constexpr uint32_t kMailboxListTable = 53;
constexpr size_t kHeaderSize = 12;
constexpr size_t kCallRecordSize = 32;
constexpr uint16_t kMaxCalls = 2000;
constexpr size_t kMessageStatusRecordsAt = 4;
constexpr size_t kMessageStatusRecordSize = 48;
constexpr size_t kMessageEntrySize = 40;

// The report engine is missing: the item fails without a text of its own.
struct NoReportEngine {};

// Only builds the exception; the caller throws it. The value carries the unit's result code when
// the kind is kDevice.
Exception ErrorOf(const char* key, int32_t kind = Exception::kPlain, uint32_t value = 0) {
    return Exception(text::GetSectionText("REPORTS.Errors", key), kind, value);
}

Exception ReadingError(long rc) {
    return Exception(text::GetSectionText("REPORTS", "IDErrComm"), Exception::kDevice, static_cast<uint32_t>(rc));
}

// Low byte first: the bytes 34 12 (hex) give 0x1234. Nothing is checked here, so callers compare
// the buffer's size first.
uint16_t U16At(const CDataBuffer& b, size_t at) {
    return static_cast<uint16_t>(b[static_cast<int>(at)] | b[static_cast<int>(at + 1)] << 8);
}

void PutU16At(CDataBuffer& b, size_t at, uint16_t v) {
    b[static_cast<int>(at)] = static_cast<uint8_t>(v);
    b[static_cast<int>(at + 1)] = static_cast<uint8_t>(v >> 8);
}

// A buffer of `size` bytes, zeroed; the no-memory error when it cannot be had.
void Allocate(CDataBuffer& b, size_t size, const char* noMemoryKey) {
    // The limit is tested before the cast, which would otherwise cut a 64-bit size down:
    // 0x100000010 would become 16.
    if (size > 0xFFFFFFFFu || !b.Alloc(static_cast<unsigned int>(size))) throw ErrorOf(noMemoryKey);
    // Callers rely on the zeros: for an empty mailbox range they return the header alone, and its
    // count must read 0.
    b.Fill(0, -1, 0);
}

// A per-mailbox reply must hold exactly one record of at least `recordSize`
// bytes after its count.
void CheckSingleRecord(const CDataBuffer& reply, size_t recordsAt, size_t recordSize) {
    if (reply.GetSize() < 2) throw ErrorOf("IDErrorDeviceDatasize");
    // The read asked for one mailbox, so a count of 0 is refused just like a count of 2.
    if (U16At(reply, 0) != 1) throw ErrorOf("IDErrorDevice");
    if (reply.GetSize() < recordsAt + recordSize) throw ErrorOf("IDErrorDeviceDatasize");
}

// Size of the message status record of a reply (48 bytes and 40 for each of
// its messages); the reply must hold it.
size_t MessageStatusRecordSize(const CDataBuffer& reply) {
    CheckSingleRecord(reply, kMessageStatusRecordsAt, kMessageStatusRecordSize);
    // Two 16-bit message counts sit at bytes 44 and 46 of the record; the check above has proved
    // that they are inside the reply. Counts of 2 and 3 give a record of 48 + 40 * 5 = 248 bytes,
    // so the reply needs at least 252.
    const size_t messages =
        size_t{U16At(reply, kMessageStatusRecordsAt + 44)} + U16At(reply, kMessageStatusRecordsAt + 46);
    const size_t size = kMessageStatusRecordSize + kMessageEntrySize * messages;
    if (reply.GetSize() < kMessageStatusRecordsAt + size) throw ErrorOf("IDErrorDeviceDatasize");
    return size;
}

}  // namespace

// ---------------------------------------------------------------- mailbox list

CReportRecordIterator::CReportRecordIterator(std::vector<uint8_t> list, uint32_t first, uint32_t last,
                                             std::vector<uint32_t> skip)
    : m_list(std::move(list)), m_first(first), m_last(last), m_skip(std::move(skip)) {
    // Moves to the first matching entry, so GetCurrent is valid straight after construction
    // whenever HasMore is true.
    Search();
}

// Stops on the next match at or after m_offset, or past the last whole entry; one or two stray
// bytes at the end are ignored. After the end m_current still holds the last number decoded, so
// callers must ask HasMore before GetCurrent.
void CReportRecordIterator::Search() {
    for (; HasMore(); m_offset += kEntrySize) {
        m_current = static_cast<uint32_t>(BCDToLong(m_list.data() + m_offset, static_cast<int>(kEntrySize)));
        if (m_current < m_first || m_current > m_last) continue;
        if (std::find(m_skip.begin(), m_skip.end(), m_current) != m_skip.end()) continue;
        return;
    }
}

void CReportRecordIterator::Next() {
    // Steps off the current entry first, since Search would otherwise stop on it again.
    m_offset += kEntrySize;
    Search();
}

size_t CReportRecordIterator::Count() const {
    // Works on a copy, list included, so that rewinding does not move this cursor.
    CReportRecordIterator walk(*this);
    walk.m_offset = 0;
    walk.Search();
    size_t n = 0;
    for (; walk.HasMore(); walk.Next()) ++n;
    return n;
}

// The exchange has a fixed order: command, acknowledgement with the size, ready, data. The unit
// sends its whole list; the range and the skip list are applied later by the cursor.
CReportRecordIterator CReportOperations::ReadMailboxList(uint32_t first, uint32_t last, std::vector<uint32_t> skip) {
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) throw ErrorOf("IDErrorDeviceComm");
    const unsigned long timeout = COstrellConfig::GetReceiveTimeout();
    auto device = [](const char* key, long rc) {
        return ErrorOf(key, Exception::kDevice, static_cast<uint32_t>(rc));
    };
    // The read command and its answer: a unit that does not take it, or
    // refuses it, is not reached.
    CVMCmdRead read(kMailboxListTable);
    if (long rc = t->SendCommand(&read)) throw device("IDErrorDeviceComm", rc);
    unsigned int size = 0;
    unsigned int refusal = 0;
    if (long rc = t->WaitReturnOK(&size, &refusal, timeout)) throw device("IDErrorDeviceComm", rc);
    // This failure has an empty text but keeps the result code; FetchReportWork posts no message
    // for an empty text.
    if (long rc = t->SendReady()) throw Exception(std::string(), Exception::kDevice, static_cast<uint32_t>(rc));
    // Three bytes a mailbox: a list longer than every mailbox number the
    // unit can have is not taken.
    constexpr size_t kMaxListSize = 3 * 100000;
    std::vector<uint8_t> list;
    // The size comes from the unit and is limited before memory is taken for it: 300000 bytes
    // pass, 300001 do not.
    if (size > kMaxListSize) throw ErrorOf("IDErrorMbxListNoMem");
    list.resize(size);
    if (long rc = t->ReceiveData(list.data(), size, timeout)) throw device("IDErrorMbxListDevice", rc);
    return CReportRecordIterator(std::move(list), first, last, std::move(skip));
}

// ---------------------------------------------------------------- fetching

bool CReportOperations::FetchReports(CReportRequest* first) {
    // An empty chain counts as success. Requests read before a failure keep their data.
    for (CReportRequest* r = first; r; r = r->next)
        if (!FetchReport(*r)) return false;
    return true;
}

bool CReportOperations::FetchReport(CReportRequest& request) {
    // The work item holds a bare pointer, so the request must stay alive until the item has ended.
    // The item builds its own CReportOperations from the document and does not depend on this
    // object.
    CReportRequest* held = &request;
    if (!m_doc.PostWorkUnderWindow(false, [held](CRaduradDoc& doc) { CReportOperations(doc).FetchReportWork(*held); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp31")) == kIdOk;
}

void CReportOperations::FetchReportWork(CReportRequest& request) {
    // Without the window nothing is read and the request's data stays as it was.
    if (!CRaduradDoc::WaitForWindow(false)) return;
    std::string failure;
    uint32_t type = mb::kOk;
    {
        // Dismiss is reached only once the data is stored, so a failed read leaves the scope
        // undismissed. The inner block ends the scope and the cancel object before the failure is
        // posted.
        CDocOperationScope scope(m_doc, false);
        const workitem::UserCancel cancel(false);
        try {
            // Reading goes into a local buffer, so a failure halfway leaves request.data
            // untouched.
            CDataBuffer data;
            FetchInto(request, data);
            request.data = data;
            scope.Dismiss();
        } catch (const VMException&) {
            // The type stays kOk here, so this message has no error icon, unlike the other two.
            failure = workitem::T("IDMsgRaduradDoc2_cpp2");
        } catch (const Exception& e) {
            failure = e.GetMessage();
            type = mb::kIconError;
        } catch (...) {
            // NoReportEngine ends up here, as does std::bad_alloc from a list or vector that
            // cannot grow.
            failure = workitem::T("IDMsgRaduradDoc2_cpp3");
            type = mb::kIconError;
        }
        // The user's Cancel ended the reads: the window ends as cancelled, with
        // no failure to show.
        if (cancel.Requested()) failure.clear();
    }
    // Posted: shown once the window has gone.
    if (!failure.empty()) m_doc.ShowWorkFailure(failure, type);
}

void CReportOperations::ReadOne(uint32_t code, CDataBuffer& into, uint32_t mailbox, int32_t all, bool perMailbox) {
    // An unset core service, a null core and a core without an engine all lead to the same
    // NoReportEngine below.
    SPtr<ZAZEZIZUDIZuro> core = m_doc.Services().core ? m_doc.Services().core() : SPtr<ZAZEZIZUDIZuro>();
    SPtr<CReportEngine> engine = core ? core->GetReportEngine() : SPtr<CReportEngine>();
    if (!engine) throw NoReportEngine{};
    // Any result but zero is a failure. The per-mailbox error keeps the code; the single-read
    // error drops it.
    if (long rc = engine->GetReportData(code, into, mailbox, all)) {
        if (perMailbox) throw ReadingError(rc);
        workitem::Throw("IDExceptRaduradDoc2_cpp43");
    }
}

void CReportOperations::FetchInto(CReportRequest& request, CDataBuffer& out) {
    // The all-mailboxes flag wins over a range. One limit of 0 still makes a range: 0 to 500 is
    // read mailbox by mailbox.
    if (request.allMailboxes || (request.firstMailbox == 0 && request.lastMailbox == 0)) {
        ReadOne(request.reportCode, out, request.mailbox, request.allMailboxes, false);
        return;
    }
    // The two numbers are the offset of the first record and the record size. Codes 22 and 29 have
    // methods of their own: a call account reply holds a varying number of records with its count
    // at byte 6, and message status records vary in length.
    switch (request.reportCode) {
        case 20:
            return FetchPerMailbox(request, 4, 60, out);
        case 21:
            return FetchPerMailbox(request, 4, 1562, out);
        case 25:
            return FetchPerMailbox(request, 4, 212, out);
        case 30:
            return FetchPerMailbox(request, 2, 60, out);
        case 31:
            return FetchPerMailbox(request, 2, 22, out);
        case 22:
            return FetchCallAccountPerMailbox(request, out);
        case 29:
            return FetchMessageStatusPerMailbox(request, out);
        default:
            // Other codes have no per-mailbox form, so the range is not used.
            ReadOne(request.reportCode, out, request.mailbox, request.allMailboxes, false);
    }
}

// Joins replies of one fixed-size record each. With records at 4 and a size of 60, three mailboxes
// give 4 + 3 * 60 = 184 bytes, and the second record goes to byte 64.
void CReportOperations::FetchPerMailbox(CReportRequest& request, size_t recordsAt, size_t recordSize,
                                        CDataBuffer& out) {
    CReportRecordIterator cursor =
        ReadMailboxList(static_cast<uint32_t>(request.firstMailbox), static_cast<uint32_t>(request.lastMailbox));
    // No mailbox in the range is a success: the result is a zeroed header with a count of 0.
    if (!cursor.HasMore()) {
        Allocate(out, recordsAt, "IDErrorReportNoMem");
        return;
    }
    // The cursor still stands on its first match, so this is exactly the number of reads to come
    // and sizes the buffer in one go.
    const size_t total = cursor.Count();
    CDataBuffer joined;
    Allocate(joined, recordsAt + total * recordSize, "IDErrorReportNoMem");
    uint16_t count = 0;
    for (; cursor.HasMore() && count < total; cursor.Next()) {
        CDataBuffer reply;
        ReadOne(request.reportCode, reply, cursor.GetCurrent(), 0, true);
        CheckSingleRecord(reply, recordsAt, recordSize);
        // The bytes between the count and the records come from the first reply.
        if (count == 0) std::memcpy(joined.GetBytes() + 2, reply.GetBytes() + 2, recordsAt - 2);
        // The record index is the old count; the next line raises the count and stores it, so the
        // header matches the records copied so far.
        std::memcpy(joined.GetBytes() + recordsAt + count * recordSize, reply.GetBytes() + recordsAt, recordSize);
        PutU16At(joined, 0, ++count);
    }
    out = joined;
}

// Works in two passes, because the number of calls of a mailbox is known only from its reply. The
// first pass reads, checks and keeps the replies; the second copies them into a buffer of the
// summed size. Mailboxes with 3, 0 and 2 calls give 12 + 32 * 5 = 172 bytes.
void CReportOperations::FetchCallAccountPerMailbox(CReportRequest& request, CDataBuffer& out) {
    CReportRecordIterator cursor =
        ReadMailboxList(static_cast<uint32_t>(request.firstMailbox), static_cast<uint32_t>(request.lastMailbox));
    if (!cursor.HasMore()) {
        Allocate(out, kHeaderSize, "IDErrorReportNoMem");
        return;
    }
    // A list does not move its elements as it grows, so the replies stay where they were read.
    std::list<CDataBuffer> replies;
    size_t records = 0;
    for (; cursor.HasMore(); cursor.Next()) {
        CDataBuffer& reply = replies.emplace_back();
        ReadOne(request.reportCode, reply, cursor.GetCurrent(), 0, true);
        // The header must be there before its count at byte 6 is read.
        if (reply.GetSize() < kHeaderSize) throw ErrorOf("IDErrorDeviceDatasize");
        const uint16_t n = U16At(reply, 6);
        if (n > kMaxCalls || reply.GetSize() < kHeaderSize + kCallRecordSize * n)
            throw ErrorOf("IDErrorDeviceDatasize");
        records += n;
    }
    // The joined count is 16 bits wide.
    if (records > 0xFFFF) throw ErrorOf("IDErrorDeviceDatasize");
    CDataBuffer joined;
    Allocate(joined, kHeaderSize + kCallRecordSize * records, "IDErrorReportNoMem");
    // At least one reply exists, since the cursor had an entry.
    const CDataBuffer& head = replies.front();
    // The header is taken from the first reply except bytes 6 and 7, which hold that reply's own
    // count. They stay zero until the loop below writes the joined count, which is also right when
    // no mailbox has calls.
    std::memcpy(joined.GetBytes(), head.GetBytes(), 6);
    std::memcpy(joined.GetBytes() + 8, head.GetBytes() + 8, 4);
    uint16_t count = 0;
    for (const CDataBuffer& reply : replies)
        for (size_t i = 0; i < U16At(reply, 6); ++i) {
            // The target index runs on over all replies, while the source index restarts with each
            // reply.
            std::memcpy(joined.GetBytes() + kHeaderSize + kCallRecordSize * count,
                        reply.GetBytes() + kHeaderSize + kCallRecordSize * i, kCallRecordSize);
            PutU16At(joined, 6, ++count);
        }
    out = joined;
}

// Also reads first and joins afterwards, but each record has its own length, so a running offset
// replaces the index arithmetic. Records of 48 and 248 bytes give a total of 300, with the second
// one at byte 52.
void CReportOperations::FetchMessageStatusPerMailbox(CReportRequest& request, CDataBuffer& out) {
    CReportRecordIterator cursor =
        ReadMailboxList(static_cast<uint32_t>(request.firstMailbox), static_cast<uint32_t>(request.lastMailbox));
    if (!cursor.HasMore()) {
        Allocate(out, kMessageStatusRecordsAt, "IDErrorReceiveNoMem");
        return;
    }
    std::list<std::pair<CDataBuffer, size_t>> replies;
    size_t total = kMessageStatusRecordsAt;
    for (; cursor.HasMore(); cursor.Next()) {
        // The binding is a reference, so the size assigned below is stored in the list for the
        // copying pass.
        auto& [reply, size] = replies.emplace_back();
        ReadOne(request.reportCode, reply, cursor.GetCurrent(), 0, true);
        size = MessageStatusRecordSize(reply);
        total += size;
    }
    // Each reply adds one record, so the number of replies is the joined count and must fit 16
    // bits.
    if (replies.size() > 0xFFFF) throw ErrorOf("IDErrorDeviceDatasize");
    CDataBuffer joined;
    Allocate(joined, total, "IDErrorReceiveNoMem");
    // This brings the first reply's count of 1 along; the loop overwrites it after each record.
    std::memcpy(joined.GetBytes(), replies.front().first.GetBytes(), kMessageStatusRecordsAt);
    size_t at = kMessageStatusRecordsAt;
    uint16_t count = 0;
    for (const auto& [reply, size] : replies) {
        // Copies just the measured record; bytes behind it in the reply are left out.
        std::memcpy(joined.GetBytes() + at, reply.GetBytes() + kMessageStatusRecordsAt, size);
        at += size;
        PutU16At(joined, 0, ++count);
    }
    out = joined;
}

// ---------------------------------------------------------------- fixed buffers

namespace {

// How a report type's reply is checked and copied.
struct FixedRow {
    // The caller's number for the report; code is the one sent to the unit.
    int32_t type;
    uint32_t code;
    bool forceSingle;  // the all-mailboxes flag is not sent
    // The bytes to copy, or empty when the reply fails the check.
    std::function<std::optional<size_t>(const CDataBuffer&)> check;
    // When empty, GetReportIntoBuffer falls back to IDMsgRaduradDoc2_cpp4.
    const char* failureKey;
    uint32_t failureIcon;
};

// A count at countAt (16 bits) within [least, most], records of `size` from
// `at`: the bytes up to the last record, when the reply holds them.
std::function<std::optional<size_t>(const CDataBuffer&)> Counted(size_t countAt, uint32_t least, uint32_t most,
                                                                 size_t at, size_t size, size_t fixedRecords = 0) {
    // Captures by value, because the check lives on in the static table. With fixedRecords set,
    // the count is still range-checked but the size is that of the full table: type 11 takes 12 +
    // 392 * 60 = 23532 bytes even for a count of 3. Type 13 with 3 records takes 4 + 60 * 3 = 184.
    return [=](const CDataBuffer& r) -> std::optional<size_t> {
        if (r.GetSize() < countAt + 2) return std::nullopt;
        const uint32_t count = U16At(r, countAt);
        if (count < least || count > most) return std::nullopt;
        const size_t bytes = at + size * (fixedRecords ? fixedRecords : count);
        if (r.GetSize() < bytes) return std::nullopt;
        return bytes;
    };
}

// An exact block refuses any other size. Otherwise a longer reply is clipped and a shorter one
// taken whole, so that form does not fail.
std::function<std::optional<size_t>(const CDataBuffer&)> Block(size_t size, bool exact) {
    return [=](const CDataBuffer& r) -> std::optional<size_t> {
        if (exact && r.GetSize() != size) return std::nullopt;
        return std::min<size_t>(size, r.GetSize());
    };
}

const FixedRow* FixedRowOf(int32_t type) {
    static const FixedRow rows[] = {
        {0, 21, false, Counted(0, 0, 1024, 4, 1562), "IDMsgRaduradDoc2_cpp4", 0},
        {1, 22, false, Counted(6, 0, 1999, 12, 32), "IDMsgRaduradDoc2_cpp4", 0},
        {2, 23, false, Block(396, false), "", 0},
        {3, 24, true, Block(396, false), "", 0},
        {4, 25, false, Counted(0, 1, 1023, 4, 212), "IDMsgRaduradDoc2_cpp4", 0},
        {5, 26, false,
         [](const CDataBuffer& r) -> std::optional<size_t> {
             if (r.GetSize() < 28) return std::nullopt;
             // A 32-bit count, low word first; the size test above covers its last byte, 27.
             const uint32_t count = U16At(r, 24) | static_cast<uint32_t>(U16At(r, 26)) << 16;
             // The limit is tested before the multiplication, which could wrap in 32 bits:
             // 0x20000000 * 8 would give 0. A count of 5 needs 32 + 40 = 72 bytes.
             if (count >= 100 || r.GetSize() < 32 + 8 * count) return std::nullopt;
             return 32 + 8 * count;
         },
         "IDMsgRaduradDoc2_cpp4", 0},
        {6, 27, false, Block(112, true), "IDMsgRaduradDoc2_cpp4", 0},
        {7, 28, false, Block(24000, false), "", 0},
        {8, 29, false,
         [](const CDataBuffer& r) -> std::optional<size_t> {
             // Only the count is checked; the reply is taken at its full length, which is why type
             // 8 goes to output.whole.
             if (r.GetSize() < 2 || U16At(r, 0) >= 1024) return std::nullopt;
             return r.GetSize();
         },
         "IDMsgRaduradDoc2_cpp7", mb::kIconError},
        {9, 30, false, Counted(0, 0, 1023, 2, 60), "IDMsgRaduradDoc2_cpp14", 0},
        {10, 31, false, Counted(0, 0, 1023, 2, 22), "IDMsgRaduradDoc2_cpp4", 0},
        {11, 32, false, Counted(6, 0, 59, 12, 392, 60), "IDMsgRaduradDoc2_cpp4", 0},
        {12, 33, false,
         [](const CDataBuffer& r) -> std::optional<size_t> {
             // A full block, or none, is taken as it stands: nothing to copy.
             if (r.GetSize() == 140012 || r.GetSize() == 0) return size_t{0};
             // Two records, for example, give 12 + 140 * 2 = 292 bytes to copy.
             return Counted(6, 0, 999, 12, 140)(r);
         },
         "IDMsgRaduradDoc2_cpp4", 0},
        {13, 20, false, Counted(0, 0, 1024, 4, 60), "IDMsgRaduradDoc2_cpp4", 0},
        {14, 2, true, Block(4096, true), "IDMsgRaduradDoc2_cpp4", 0},
    };
    for (const FixedRow& row : rows)
        if (row.type == type) return &row;
    return nullptr;
}

}  // namespace

int CReportOperations::GetReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first,
                                           int32_t last) {
    const FixedRow* row = FixedRowOf(type);
    // An unknown type returns 1 with nothing read and the output untouched.
    if (!row) return 1;
    CReportRequest request;
    request.reportCode = row->code;
    request.allMailboxes = row->forceSingle ? 0 : all;
    request.firstMailbox = first;
    request.lastMailbox = last;
    // No box is shown here, since the work item posts its own failure text.
    if (!FetchReport(request)) return 0;
    // An empty result means a refused reply; a value of 0 means an accepted reply with nothing to
    // copy.
    std::optional<size_t> bytes = row->check(request.data);
    // The caller's record must hold what is copied.
    const bool fits = bytes && (type == 8 ? output.whole != nullptr : *bytes <= output.fixed.size());
    // A refused reply, a record too small for it and a missing whole buffer for type 8 all end in
    // the same message.
    if (!fits) {
        if (MessageBoxService* boxes = m_doc.Services().messageBox)
            boxes->Show(workitem::T(*row->failureKey ? row->failureKey : "IDMsgRaduradDoc2_cpp4"), mb::kOk | row->failureIcon);
        return 0;
    }
    // For zero bytes memcpy is not called, as an empty span may have a null pointer.
    if (type == 8)
        *output.whole = request.data;
    else if (*bytes)
        std::memcpy(output.fixed.data(), request.data.GetBytes(), *bytes);
    return 1;
}

int CReportOperations::RequestReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first,
                                               int32_t last) {
    // The fetch runs its progress window on the user-interface thread: from
    // the main loop with no modal window open, the worker waiting until it
    // has run or the document closes.
    if (HasMainLoopDriver()) {
        // Stays 0 when the wait ends because the document closes before the job has run.
        int result = 0;
        CRaduradDoc& doc = m_doc;
        // The job captures locals and parameters by reference, which holds only as long as this
        // call waits for it.
        RunOnMainThreadAndWait(
            [&] { result = CReportOperations(doc).GetReportIntoBuffer(type, output, all, first, last); }, true, {},
            [&doc] { return doc.Closing(); });
        return result;
    }
    platform::MessageTarget* window = m_doc.Services().mainWindow;
    if (!window) return 0;
    // The record lives on this stack and travels as an address, so the message has to be sent and
    // not posted.
    ReportDataRequest record{output, all, first, last};
    return static_cast<int>(
        window->send(frame_msg::kReportData, static_cast<uintptr_t>(type), reinterpret_cast<intptr_t>(&record)));
}

}  // namespace radurad
