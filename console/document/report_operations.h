// The document's report fetching: a chain of report requests is read from
// the unit one request at a time, each on the document's worker under the
// information progress window, either in one read (all mailboxes, or no
// range) or mailbox by mailbox over the unit's mailbox list and joined into
// one buffer of the same layout.
#pragma once

#include "console/document/report_request.h"

#include <cstdint>
#include <span>
#include <vector>

namespace radurad {

class CRaduradDoc;

// A cursor over the unit's mailbox list (3-byte packed mailbox numbers) that
// stops on the entries inside [first, last] and not in `skip`.
class CReportRecordIterator {
public:
    static constexpr size_t kEntrySize = 3;
    CReportRecordIterator(std::vector<uint8_t> list, uint32_t first, uint32_t last, std::vector<uint32_t> skip = {});

    bool HasMore() const { return m_offset + kEntrySize <= m_list.size(); }
    void Next();
    uint32_t GetCurrent() const { return m_current; }
    // Entries in the range from the start of the list; the position stays.
    size_t Count() const;

private:
    void Search();
    std::vector<uint8_t> m_list;
    size_t m_offset = 0;
    uint32_t m_first;
    uint32_t m_last;
    uint32_t m_current = 0;
    std::vector<uint32_t> m_skip;
};

// Where GetReportIntoBuffer puts a report: the caller's fixed-layout record
// (its capacity is the span's size) or, for the message status report, a
// buffer that takes the whole reply.
struct ReportOutput {
    std::span<uint8_t> fixed;
    CDataBuffer* whole = nullptr;
};

// The record of message 1129: where a worker wants a report type's data.
struct ReportDataRequest {
    ReportOutput output;
    int32_t all = 0;
    int32_t first = 0;
    int32_t last = 0;
};

class CReportOperations {
public:
    explicit CReportOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // Every request of the chain in order; false at the first that fails
    // (the later ones are not run).
    bool FetchReports(reports::CReportRequest* first);
    // One request under the information window; true when it was read.
    bool FetchReport(reports::CReportRequest& request);
    // The work item (document worker): reads the request, shows a failure.
    void FetchReportWork(reports::CReportRequest& request);

    // Fetches one report type (user-interface thread) and copies it into the
    // caller's record when the reply passes the type's check; a failed check
    // shows its text and copies nothing. 1 on success, else 0.
    int GetReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first, int32_t last);

    // GetReportIntoBuffer for a worker thread: the main window runs it on the
    // user-interface thread (message 1129) while the worker waits.
    int RequestReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first, int32_t last);

    // The unit's mailbox list (table 53) as a cursor over [first, last];
    // throws radurad::Exception.
    CReportRecordIterator ReadMailboxList(uint32_t first, uint32_t last, std::vector<uint32_t> skip = {});

    // The request's data into `out` (worker): in one read or mailbox by
    // mailbox. Throws on failure; `out` is only changed on success.
    void FetchInto(reports::CReportRequest& request, CDataBuffer& out);

private:
    // One read; a failure of a per-mailbox read carries the unit's result code.
    void ReadOne(uint32_t code, CDataBuffer& into, uint32_t mailbox, int32_t all, bool perMailbox);
    void FetchPerMailbox(reports::CReportRequest& request, size_t recordsAt, size_t recordSize, CDataBuffer& out);
    void FetchCallAccountPerMailbox(reports::CReportRequest& request, CDataBuffer& out);
    void FetchMessageStatusPerMailbox(reports::CReportRequest& request, CDataBuffer& out);

    CRaduradDoc& m_doc;
};

}  // namespace radurad
