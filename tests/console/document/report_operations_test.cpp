// Fetching report data through the document against the unit simulator: in
// one read or mailbox by mailbox over the unit's mailbox list, joined into
// one buffer; a refusal or a damaged reply ends the request with its text and
// leaves the request's buffer as it was.
#include "console/document/main_loop.h"
#include "tests/console/document/unitops_fixture.h"

#include "console/reports/report_records.h"
#include "console/text/text_lookup.h"
#include "tools/unitsim/handlers_reports.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace doctest {
namespace {

using namespace radurad;
using reports::CReportRequest;
namespace pa = unitsim::pa;

// The unit's mailboxes: a list with gaps.
const std::vector<uint32_t> kReportMailboxes = {101, 102, 104, 107, 110, 215};

std::string ReportsError(const char* key) {
    return text::GetSectionText("REPORTS.Errors", key);
}

// Reads two bytes, low byte first: D1 07 gives 0x07D1, which is 2001.
uint16_t U16(const CDataBuffer& b, int at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

Bytes BytesOf(const CDataBuffer& b) {
    return Bytes(b.GetBytes(), b.GetBytes() + b.GetSize());
}

// A per-mailbox reply of one counted record: the count, then `record` at `at`.
Bytes Counted(uint16_t count, size_t at, const Bytes& record) {
    // `at` must be at least 2, because the count takes the first two bytes. Bytes between the
    // count and the record stay 0: Counted(1, 4, r) gives 01 00 00 00 and then r.
    Bytes b(at, 0);
    b[0] = static_cast<uint8_t>(count);
    b[1] = static_cast<uint8_t>(count >> 8);
    b.insert(b.end(), record.begin(), record.end());
    return b;
}

// A message status record of 48 bytes with its two message counts and the
// 40-byte entries they call for, each filled with `fill`.
Bytes MessageStatus(uint8_t fill, uint16_t first, uint16_t second) {
    // With counts 2 and 1 the record has 48 + 40 * 3 = 168 bytes. The counts overwrite the fill at
    // offsets 44 and 46 and their high bytes are cleared, so a count must stay below 256 to match
    // the entries.
    Bytes r(48 + 40 * (first + second), fill);
    r[44] = static_cast<uint8_t>(first);
    r[45] = 0;
    r[46] = static_cast<uint8_t>(second);
    r[47] = 0;
    return r;
}

// Fixture for fetches against the simulated unit. Tests change the unit's tables through `sim` and
// its refusals through `reports`, then look at the READ commands received and the texts shown.
class console_document_Reports : public UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check keeps
        // the handlers from being installed on a unit that did not come up.
        if (HasFatalFailure()) return;
        reports = unitsim::installReportHandlers(sim, kReportMailboxes);
    }

    // Leaves the all-mailboxes flag at its default. First and last both 0 mean no range, which
    // leads to one read without a key.
    CReportRequest Range(uint32_t code, int32_t first, int32_t last) {
        CReportRequest r;
        r.reportCode = code;
        r.firstMailbox = first;
        r.lastMailbox = last;
        return r;
    }
    // READ commands of a table the unit received: (table id, key word or none).
    std::vector<std::pair<uint32_t, std::optional<uint32_t>>> Reads() {
        std::vector<std::pair<uint32_t, std::optional<uint32_t>>> out;
        // Word 1 of a READ is the table id and must be there. Word 2 is the key and stays empty
        // when the command has none, so a read without a key differs from one with any key value.
        for (const auto& e : Received(pa::Read)) out.push_back({*e.word(1), e.word(2)});
        return out;
    }
    std::vector<std::pair<std::string, uint32_t>> Shown(size_t expected) {
        // The call's own result is dropped because it has only the texts. The pairs with their
        // icon values are copied from `frameTexts` under the lock instead.
        FrameTexts(expected);
        std::lock_guard lk(lock);
        return frameTexts;
    }

    std::shared_ptr<unitsim::Reports> reports;
};

TEST_F(console_document_Reports, ARangeIsReadMailboxByMailboxAndJoined) {
    CRaduradDoc doc(Services());
    // Of the unit's mailboxes only 102, 104 and 107 lie in 102 to 108. 101 and 110 fall just
    // outside, and 108 itself does not exist.
    CReportRequest request = Range(22, 102, 108);
    ASSERT_TRUE(doc.FetchReports(&request));
    EXPECT_TRUE(FrameTexts().empty());
    EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);

    // The mailbox list once, then only the mailboxes of the list in the range.
    const uint32_t none = unitsim::kNoKey;
    const auto reads = Reads();
    // One read of the mailbox list and one for each of the three mailboxes.
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[0].first, unitsim::kMailboxListTable);
    EXPECT_FALSE(reads[0].second);
    const uint32_t asked[] = {102, 104, 107};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reads[i + 1].first, 22u);
        // A missing key becomes `none` here, so it fails the comparison instead of throwing on an
        // empty optional.
        EXPECT_EQ(reads[i + 1].second.value_or(none), unitsim::mailboxWord(std::to_string(asked[i])));
    }

    // The joined records decode to the calls the unit holds, in list order.
    auto data = reports::DecodeCallAccountData(std::span(request.data.GetBytes(), request.data.GetSize()));
    ASSERT_TRUE(data);
    // One header of 12 bytes and six calls of 32 give 204 bytes: the headers of the second and
    // third reply are not carried over.
    EXPECT_EQ(request.data.GetSize(), 12u + 6 * 32);
    std::vector<unitsim::ReportCall> expected;
    for (uint32_t m : asked)
        for (const auto& c : unitsim::sampleCalls(m)) expected.push_back(c);
    ASSERT_EQ(data->records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& got = data->records[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.mailbox, want.mailbox);
        // The unit's year counts from 2000, while the decoded record holds the full year.
        EXPECT_EQ(got.time.year, 2000 + want.year);
        EXPECT_EQ(got.time.month, want.month);
        EXPECT_EQ(got.time.day, want.day);
        EXPECT_EQ(got.time.hour, want.hour);
        EXPECT_EQ(got.time.minute, want.minute);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.dialled, want.dialled);
        EXPECT_EQ(got.port, want.port);
        EXPECT_EQ(got.exitStatus, want.exitStatus);
        EXPECT_EQ(got.connectTime, want.connectTime);
    }
    // The header's date stamp is the first reply's.
    EXPECT_EQ(data->stamp.day, expected.front().day);
}

TEST_F(console_document_Reports, AllMailboxesOrNoRangeIsOneRead) {
    struct Case {
        const char* name;
        int32_t all, first, last;
        std::optional<uint32_t> key;
    };
    // The first case also gives a range, 101 to 110, to show that the flag wins over it: one read
    // with the key 0xFFFFFFFF and no mailbox list. The second case sends no key at all.
    const Case cases[] = {
        {"all mailboxes", 1, 101, 110, 0xFFFFFFFFu},
        {"no range", 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command log is emptied first, so that Reads() counts this case alone.
        ClearRecords();
        CRaduradDoc doc(Services());
        CReportRequest request = Range(22, c.first, c.last);
        request.allMailboxes = c.all;
        ASSERT_TRUE(doc.FetchReport(request));
        const auto reads = Reads();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].first, 22u);
        EXPECT_EQ(reads[0].second, c.key);
        EXPECT_EQ(BytesOf(request.data), *sim.table(22, unitsim::kNoKey));
    }
}

TEST_F(console_document_Reports, ARangeWithoutMailboxesGivesAnEmptyCount) {
    // Report code and size of the empty result. The range 111 to 200 lies in the gap between 110
    // and 215, so no mailbox matches. What is left is the zeroed part before the records: 2 or 4
    // bytes, or the 12-byte header of report 22.
    const std::pair<uint32_t, size_t> cases[] = {{20, 4}, {21, 4}, {25, 4}, {29, 4}, {30, 2}, {31, 2}, {22, 12}};
    for (const auto& [code, size] : cases) {
        SCOPED_TRACE(code);
        ClearRecords();
        CRaduradDoc doc(Services());
        CReportRequest request = Range(code, 111, 200);
        ASSERT_TRUE(doc.FetchReport(request));
        EXPECT_EQ(BytesOf(request.data), Bytes(size, 0));
        EXPECT_EQ(Reads().size(), 1u) << "only the mailbox list";
    }
}

TEST_F(console_document_Reports, CountedRecordsAreJoinedWithTheirCount) {
    // Security information (31): 22-byte records after a 2-byte count.
    for (uint32_t m : {101u, 102u, 104u})
        sim.setTable(31, unitsim::mailboxWord(std::to_string(m)), Counted(1, 2, Bytes(22, static_cast<uint8_t>(m))));
    // Message status (29): records of 48 bytes and 40 for each message.
    sim.setTable(29, unitsim::mailboxWord("101"), Counted(1, 4, MessageStatus(1, 2, 1)));
    sim.setTable(29, unitsim::mailboxWord("102"), Counted(1, 4, MessageStatus(2, 0, 0)));
    sim.setTable(29, unitsim::mailboxWord("104"), Counted(1, 4, MessageStatus(4, 0, 3)));
    CRaduradDoc doc(Services());

    // 101 to 105 covers 101, 102 and 104. Each record is filled with its mailbox number, so the
    // bytes checked below show the order as well as the content.
    CReportRequest security = Range(31, 101, 105);
    ASSERT_TRUE(doc.FetchReport(security));
    ASSERT_EQ(security.data.GetSize(), 2u + 3 * 22);
    EXPECT_EQ(U16(security.data, 0), 3);
    EXPECT_EQ(security.data[2], 101);
    EXPECT_EQ(security.data[2 + 22], 102);
    // Offset 67 is the last byte of the 68-byte buffer, so the third record arrived whole.
    EXPECT_EQ(security.data[2 + 44 + 21], 104);

    CReportRequest status = Range(29, 101, 105);
    ASSERT_TRUE(doc.FetchReport(status));
    // The replies' own counts of 1 are replaced by one count of 3. The records differ in length,
    // so the buffer is 4 + 168 + 48 + 168 = 388 bytes and a join with a fixed step would fail.
    const Bytes expected = [] {
        Bytes b = Counted(3, 4, MessageStatus(1, 2, 1));
        for (const Bytes& r : {MessageStatus(2, 0, 0), MessageStatus(4, 0, 3)}) b.insert(b.end(), r.begin(), r.end());
        return b;
    }();
    EXPECT_EQ(BytesOf(status.data), expected);
}

TEST_F(console_document_Reports, RefusalsAndDamagedRepliesFailWithTheirText) {
    const std::string word101 = std::to_string(unitsim::mailboxWord("101"));
    const uint32_t key101 = unitsim::mailboxWord("101");
    // The call count sits at offset 6, low byte first. The buffer is then grown to 12 + 2001 * 32
    // = 64044 bytes so that size and count agree, which leaves the number of calls as the only
    // reason to refuse it.
    Bytes tooManyCalls = unitsim::callAccountData({});
    tooManyCalls[6] = 2001 & 0xFF;
    tooManyCalls[7] = 2001 >> 8;
    tooManyCalls.resize(12 + 2001 * 32, 0);
    const Bytes calls = unitsim::callAccountData(unitsim::sampleCalls(101));

    struct Case {
        const char* name;
        std::function<void()> damage;
        CReportRequest request;
        std::string text;  // the start of the text shown
        uint32_t type;
    };
    std::vector<Case> cases;
    // The error icon is the default type. Only the refused single read passes another, as its text
    // is shown with plain kOk.
    auto add = [&](const char* name, std::function<void()> damage, CReportRequest r, std::string text,
                   uint32_t type = mb::kIconError) {
        cases.push_back({name, std::move(damage), r, text, type});
    };
    CReportRequest all = Range(23, 0, 0);
    // Without a range the refusal is reported with the document's own text, not with one from the
    // REPORTS sections as in the cases that go through the mailbox list.
    add(
        "a refused report", [&] { reports->with([](unitsim::ReportsState& st) { st.refused.insert(23); }); }, all,
        T("IDMsgRaduradDoc2_cpp2"), mb::kOk);
    add(
        "a refused mailbox", [&] { reports->with([](unitsim::ReportsState& st) { st.refused.insert(22); }); },
        Range(22, 101, 101), text::GetSectionText("REPORTS", "IDErrComm"));
    add(
        "a refused mailbox list: the unit is not reached",
        [&] { reports->with([](unitsim::ReportsState& st) { st.refused.insert(unitsim::kMailboxListTable); }); },
        Range(22, 101, 101), ReportsError("IDErrorDeviceComm"));
    add(
        "a count of 0", [&] { sim.setTable(31, key101, Counted(0, 2, Bytes(22, 1))); }, Range(31, 101, 101),
        ReportsError("IDErrorDevice"));
    // The reply for a single mailbox must hold exactly one record. Here the 44 bytes fit two
    // records of 22, so the count itself is what fails, not the size.
    add(
        "a count of 2", [&] { sim.setTable(31, key101, Counted(2, 2, Bytes(44, 1))); }, Range(31, 101, 101),
        ReportsError("IDErrorDevice"));
    add(
        "a record cut short", [&] { sim.setTable(31, key101, Counted(1, 2, Bytes(21, 1))); }, Range(31, 101, 101),
        ReportsError("IDErrorDeviceDatasize"));
    // One byte cannot hold the two-byte count, so this must be caught before the count is read.
    add(
        "a reply without a count", [&] { sim.setTable(20, key101, Bytes{1}); }, Range(20, 101, 101),
        ReportsError("IDErrorDeviceDatasize"));
    add(
        "message entries cut short",
        [&] {
            // The counts 2 and 1 call for 168 bytes after the 4-byte start. One byte is taken off
            // the end, so the fixed 48 bytes are complete and only the last entry is short.
            Bytes r = Counted(1, 4, MessageStatus(1, 2, 1));
            r.resize(r.size() - 1);
            sim.setTable(29, key101, r);
        },
        Range(29, 101, 101), ReportsError("IDErrorDeviceDatasize"));
    add(
        "2001 calls", [&] { sim.setTable(22, key101, tooManyCalls); }, Range(22, 101, 101),
        ReportsError("IDErrorDeviceDatasize"));
    add(
        "calls cut short", [&] { sim.setTable(22, key101, Bytes(calls.begin(), calls.end() - 1)); },
        Range(22, 101, 101), ReportsError("IDErrorDeviceDatasize"));
    // 11 bytes are one short of the header, although the count at offset 6 could still be read.
    add(
        "a call header cut short", [&] { sim.setTable(22, key101, Bytes(calls.begin(), calls.begin() + 11)); },
        Range(22, 101, 101), ReportsError("IDErrorDeviceDatasize"));

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusals and tables outlive a case, so both are put back to good replies before the next
        // damage. The damage must come after this, or it would be overwritten and the fetch would
        // succeed.
        reports->with([](unitsim::ReportsState& st) { st.refused.clear(); });
        sim.setTable(20, key101, Counted(1, 4, Bytes(60, 1)));
        sim.setTable(22, key101, calls);
        sim.setTable(29, key101, Counted(1, 4, MessageStatus(1, 0, 0)));
        sim.setTable(31, key101, Counted(1, 2, Bytes(22, 1)));
        ClearRecords();
        c.damage();
        CRaduradDoc doc(Services());
        // The request's earlier data stays as it was.
        c.request.data.Alloc(3);
        // Three marker bytes stand for data from an earlier fetch. A fetch that wrote into the
        // buffer before its checks were done would change them or the size.
        c.request.data.Fill(0x5A, -1, 0);
        EXPECT_FALSE(doc.FetchReport(c.request));
        EXPECT_EQ(BytesOf(c.request.data), Bytes(3, 0x5A));
        const auto shown = Shown(1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first.substr(0, c.text.size()), c.text);
        EXPECT_EQ(shown[0].second, c.type);
        // A failed fetch must also return the document to idle, not leave it in the state of a
        // running operation.
        EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);
    }
}

TEST_F(console_document_Reports, AChainStopsAtTheFirstFailingRequest) {
    CRaduradDoc doc(Services());
    CReportRequest first = Range(22, 101, 102), second = Range(23, 0, 0), third = Range(22, 0, 0);
    third.allMailboxes = 1;
    // The links are plain pointers to locals of this test, so the requests must stay alive while
    // the chain is fetched.
    first.next = &second;
    second.next = &third;
    reports->with([](unitsim::ReportsState& st) { st.refused.insert(23); });
    EXPECT_FALSE(doc.FetchReports(&first));
    // Offset 6 is the call count: 101 and 102 have four calls together. Data read before the
    // failure is kept.
    EXPECT_EQ(U16(first.data, 6), 4) << "the first request was read";
    EXPECT_EQ(second.data.GetSize(), 0u);
    EXPECT_EQ(third.data.GetSize(), 0u);
    const auto reads = Reads();
    ASSERT_FALSE(reads.empty());
    // The second request has no range, so its refused read is the last command; a read of the
    // third would be of table 22.
    EXPECT_EQ(reads.back().first, 23u) << "nothing was read after the refusal";
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDMsgRaduradDoc2_cpp2")});

    // Without the refusal the whole chain is read.
    reports->with([](unitsim::ReportsState& st) { st.refused.clear(); });
    sim.setTable(23, unitsim::kNoKey, Bytes(396, 3));
    // The chain starts again at the first request, which already holds data.
    EXPECT_TRUE(doc.FetchReports(&first));
    EXPECT_EQ(BytesOf(second.data), Bytes(396, 3));
    // Two calls for each of the six mailboxes, 12 in all: the single read covers them all, 215
    // included.
    EXPECT_EQ(U16(third.data, 6), 2 * kReportMailboxes.size());
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

using namespace radurad;
using reports::CReportRequest;

// Adds nothing to the fixture; it only gives the buffer tests a suite name of their own.
class console_document_ReportBuffers : public console_document_Reports {};

// Each case puts one reply into the unit and fetches it into a record of fixed size filled with
// 0x5A, so both a wrong copy and a write past the reply show up. In the cases that read a table,
// report type n uses table n + 21: type 1 reads table 22, type 10 table 31.
TEST_F(console_document_ReportBuffers, ARecordIsCopiedOnlyWhenTheReplyPassesItsCheck) {
    const uint32_t key101 = unitsim::mailboxWord("101");
    struct Case {
        const char* name;
        int32_t type;
        std::function<void()> prepare;
        size_t capacity;
        Bytes expected;  // the caller's record afterwards (0x5A: untouched)
        int result;
        std::string text;  // the text shown, if any
    };
    auto untouched = [](size_t n) { return Bytes(n, 0x5A); };
    // The expected record after a copy shorter than the capacity: the reply first, then the marker
    // bytes. The two calls take 12 + 64 = 76 bytes, so a record of 200 keeps 124 marker bytes, and
    // one of 50 is too small and gets nothing.
    auto withTail = [](Bytes b, size_t n) {
        b.resize(n, 0x5A);
        return b;
    };
    const Bytes calls = unitsim::callAccountData(unitsim::sampleCalls(101));
    // Two records are accepted here because this is a single read of the whole table. The rule of
    // exactly one record holds for replies to a read by mailbox.
    Bytes security = Counted(2, 2, Bytes(44, 7));
    const Case cases[] = {
        {"call account", 1, [&] { sim.setTable(22, unitsim::kNoKey, calls); }, 200, withTail(calls, 200), 1, ""},
        {"call account beyond the record", 1, [&] { sim.setTable(22, unitsim::kNoKey, calls); }, 50, untouched(50), 0,
         T("IDMsgRaduradDoc2_cpp4")},
        {"mailbox usage without records", 4, [&] { sim.setTable(25, unitsim::kNoKey, Counted(0, 4, {})); }, 300,
         untouched(300), 0, T("IDMsgRaduradDoc2_cpp4")},
        {"mailbox usage cut short", 4, [&] { sim.setTable(25, unitsim::kNoKey, Counted(1, 4, Bytes(211, 1))); }, 300,
         untouched(300), 0, T("IDMsgRaduradDoc2_cpp4")},
        {"security information", 10, [&] { sim.setTable(31, unitsim::kNoKey, security); }, 100, withTail(security, 100),
         1, ""},
        {"call handling of the wrong size", 6, [&] { sim.setTable(27, unitsim::kNoKey, Bytes(113, 1)); }, 112,
         untouched(112), 0, T("IDMsgRaduradDoc2_cpp4")},
        {"disk usage shorter than its block", 3, [&] { sim.setTable(24, unitsim::kNoKey, Bytes(10, 1)); }, 396,
         withTail(Bytes(10, 1), 396), 1, ""},
        {"a full e-mail block is left as it is", 12, [&] { sim.setTable(33, unitsim::kNoKey, Bytes(140012, 1)); },
         140012, untouched(140012), 1, ""},
        {"subscribers beyond 1023", 9, [&] { sim.setTable(30, unitsim::kNoKey, Counted(1024, 2, {})); }, 10,
         untouched(10), 0, T("IDMsgRaduradDoc2_cpp14")},
        {"a type without a row", 15, [] {}, 4, untouched(4), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ClearRecords();
        CRaduradDoc doc(Services());
        Bytes record(c.capacity, 0x5A);
        // The target is a pair: a record of fixed size, or a buffer that takes the whole reply.
        // These cases use the first and leave the second null.
        EXPECT_EQ(doc.GetReportIntoBuffer(c.type, {record, nullptr}, 0, 0, 0), c.result);
        EXPECT_EQ(record, c.expected);
        // An empty text means that no box may appear. Comparing with a list of one empty string
        // would instead demand a box.
        if (c.text.empty())
            EXPECT_TRUE(boxes.Texts().empty());
        else
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.text});
    }

    // Message status: the whole reply into the caller's buffer; too many
    // records are refused with the error icon.
    sim.setTable(29, key101, Counted(1, 4, MessageStatus(1, 1, 0)));
    CRaduradDoc doc(Services());
    CDataBuffer whole;
    // Here the fixed record is empty and the buffer is the target. The range 101 to 101 makes this
    // a read by mailbox, so the table set for 101 answers it.
    ASSERT_EQ(doc.GetReportIntoBuffer(8, {{}, &whole}, 0, 101, 101), 1);
    EXPECT_EQ(BytesOf(whole), Counted(1, 4, MessageStatus(1, 1, 0)));
    // Only the count is sent, without the records it announces. The text expected below is the one
    // for too many records.
    sim.setTable(29, unitsim::kNoKey, Counted(1024, 4, {}));
    boxes.Clear();
    EXPECT_EQ(doc.GetReportIntoBuffer(8, {{}, &whole}, 1, 0, 0), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, T("IDMsgRaduradDoc2_cpp7"));
    EXPECT_EQ(boxes.shown[0].second, mb::kOk | mb::kIconError);
    // The refused reply left the buffer as it was: it still holds the reply of the first call.
    EXPECT_EQ(BytesOf(whole), Counted(1, 4, MessageStatus(1, 1, 0)));
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

using namespace radurad;

TEST_F(console_document_ReportBuffers, AWorkerFetchesThroughTheMainWindow) {
    sim.setTable(23, unitsim::kNoKey, Bytes(396, 9));
    CRaduradDoc doc(Services());
    // The main window runs message 1129 on the user-interface thread.
    ui.SetFrameHandler([&](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
        // This branch returns before the lock is taken. A fetch that shows a text would come back
        // to this handler, and taking the same lock twice on one thread would hang.
        if (msg == frame_msg::kReportData) return doc.GetReportData(w, l);
        std::lock_guard lk(lock);
        if (msg == frame_msg::kShowMessage)
            frameTexts.push_back({reinterpret_cast<const char*>(w), static_cast<uint32_t>(l) & ~radurad::kPostedTextFlag});
        return 1;
    });
    Bytes record(396, 0);
    // -1 means that the worker has not finished; the pump below watches for any other value.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = doc.RequestReportIntoBuffer(2, {record, nullptr}, 0, 0, 0); });
    // This thread must pump before it joins: the worker's request is carried out here, so joining
    // at once would leave both threads waiting for each other. `record` is read only after the
    // join, when the worker can no longer touch it.
    ui.PumpUntil([&] { return result.load() != -1; }, 10000);
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(record, Bytes(396, 9));
    EXPECT_EQ(Reads().size(), 1u);
}

}  // namespace
}  // namespace doctest
