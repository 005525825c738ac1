// The unit's trace buffer and error log turned into listing lines: the ring
// and its wrap, damaged headers and records, the display filter, the
// caller-ID/DID/PIN summaries, sorting by port, every line format, the prompt
// phrases, and the listing files with their page and record headers.
#include "console/trace/prompt_phrases.h"
#include "console/trace/system_trace_listing.h"
#include "console/trace/trace_utility.h"

#include "tests/support/planted_links.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace {

using namespace radurad::trace;
using Bytes = std::vector<uint8_t>;
using SystemTraceSettings = radurad::trace::SystemTraceSettings;
using Time = std::array<uint8_t, 6>;

// Texts by key: the keys that are formats get a format of their own, every
// other key stands for itself, so a line shows which key made each word.
std::string FakeText(const std::string& key) {
    // The two-argument formats have to be real ones, because the expected lines check the values
    // put into them. Cpp23 and Cpp34 are the first and twelfth month, so January and December read
    // normally while March shows up as its key, Cpp25.
    static const std::map<std::string, std::string> formats = {
        {"IDMessage1CTraceUtility_01", "digit %c"},       {"IDMessageCTraceUtilityCpp02", "in %s for %s"},
        {"IDMessageCTraceUtilityCpp06", "out %s for %s"}, {"IDMessageCTraceUtilityCpp23", "Jan"},
        {"IDMessageCTraceUtilityCpp34", "Dec"},
    };
    const auto it = formats.find(key);
    // The angle brackets mark a text that came from a key, so an expected line fails if the code
    // looks up a different key or writes a word of its own.
    return it != formats.end() ? it->second : "<" + key + ">";
}

CTraceUtility Utility() {
    return CTraceUtility(FakeText);
}

// Writes little-endian, low byte first: 0x0304 becomes 04 03. The buffer must already reach at +
// 1, since nothing here grows it.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
// Same byte order as Put16, four bytes wide: 48 becomes 30 00 00 00.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The order is year, month, day, hour, minute, second, with the year in two digits and the hour
// counted from 0 to 23.
constexpr Time kTime = {4, 1, 5, 13, 7, 9};  // Jan-05-04 01:07:09PM

// A trace record of the type's length with its common header.
Bytes Record(uint16_t type, uint8_t port, Time time = kTime) {
    // The length comes from the code under test, so a record always has the size the parser steps
    // over. The zero fill matters too: it ends text fields and leaves every unset code at 0.
    Bytes r(TraceRecordLength(type), 0);
    Put16(r, 0, type);
    // The port is stored counting from 0, while the listing prints it counting from 1: a 4 here
    // appears as port 5.
    r[2] = port;
    // The time takes bytes 6 to 11, which completes the 12-byte header. Fields of a single record
    // type start at byte 12, apart from the few that use byte 3 onwards.
    std::copy(time.begin(), time.end(), r.begin() + 6);
    return r;
}

// Builds a caller-ID, DID or PIN record. The number is packed two digits to a byte from byte 12
// and the name is plain text from byte 22, so a number longer than ten bytes would be overwritten
// by the name.
Bytes Access(uint16_t type, uint8_t port, Time time, const Bytes& number, const std::string& name) {
    Bytes r = Record(type, port, time);
    // Both fields end at filler, not at zero, so everything behind the header is set to 0xFF
    // first. The number 12 34 5F then reads as 12345, its F half-byte ending it.
    std::fill(r.begin() + 12, r.end(), 0xFF);
    std::copy(number.begin(), number.end(), r.begin() + 12);
    std::copy(name.begin(), name.end(), r.begin() + 22);
    return r;
}

// A trace buffer: header then the records from offset 16; start and end
// default to a buffer read in one pass.
Bytes Buffer(const std::vector<Bytes>& records, uint32_t count, std::optional<uint32_t> start = {},
             std::optional<uint32_t> end = {}) {
    // The header is 16 bytes: the record count at 0, the start offset at 4 and the end offset at
    // 8. Bytes 12 to 15 stay zero. Offsets count from the beginning of the buffer, header
    // included, so the first record is at 16.
    Bytes b(16, 0);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    Put32(b, 0, count);
    Put32(b, 4, start.value_or(16));
    // Has to come after the records are appended, because the default end is the finished size.
    // With start 16 and end at the size, the parser needs only one pass.
    Put32(b, 8, end.value_or(static_cast<uint32_t>(b.size())));
    return b;
}

// The base setting for most tests, from which a case switches off just what it is about. It does
// not touch the error-log flag, which the listing fixture sets for itself.
SystemTraceSettings AllOn() {
    SystemTraceSettings f;
    for (int& k : f.kinds) k = 1;
    f.m_ports.assign(24, 1);
    f.m_bNoPort = 1;
    return f;
}

std::vector<uint16_t> Types(const std::vector<TraceLogEntry>& log) {
    std::vector<uint16_t> t;
    for (const TraceLogEntry& e : log) t.push_back(e.type);
    return t;
}

class console_trace_SortSwitch : public ::testing::Test {
protected:
    // The sort switch is static and so shared by every CTraceUtility in the process. Without this
    // reset, a test that turns it on would reorder the lines of the tests that run after it.
    void TearDown() override { CTraceUtility::SetSortByPort(false); }
};

// ---------------------------------------------------------------- parsing and wrap

TEST(console_trace_TraceBuffer, OnePassWrapAndDamage) {
    // The two types differ in length, 12 and 20 bytes, so a parser that stepped by a fixed size
    // would lose its place at the second record.
    const Bytes dtmf = Record(kRecordDtmf, 0), event = Record(kRecordProcessEvent, 1);
    struct Case {
        const char* name;
        Bytes buffer;
        bool ok;
        std::vector<uint16_t> types;
    };
    // Wrapped ring: the oldest record (at 48) comes first, then from 16.
    Bytes wrapped = Buffer({dtmf, event, dtmf, event}, 4, 16 + 12 + 20, 16 + 12 + 20);
    // The count stops the second pass before the buffer's end.
    Bytes counted = Buffer({dtmf, event, dtmf, event}, 3, 16 + 12 + 20, 16 + 12 + 20);
    // An unknown type ends the first pass; the second still runs.
    Bytes unknown = Buffer({dtmf, event, Bytes{0x99, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 9, 16 + 12 + 20, 16);
    // A record cut by the buffer's end ends the pass.
    Bytes cut = Buffer({dtmf, event}, 5);
    // Leaves 45 bytes: the DTMF record fills 16 to 27, and the event at 28 has 17 of its 20 bytes.
    cut.resize(cut.size() - 3);
    // The end offset must follow the shorter size. If it still said 48 it would lie past the
    // buffer, and the case would test the header check instead of the cut record.
    Put32(cut, 8, static_cast<uint32_t>(cut.size()));
    // The count is only an upper limit. The bytes run out after one record, so a huge value must
    // neither fail the parse nor make it read on.
    Bytes bigCount = Buffer({dtmf}, 0xFFFFFFFF);
    // The buffer is 28 bytes long, so an offset of 1000 makes the header itself invalid. That is a
    // failure, unlike a damaged record, which merely ends a pass.
    Bytes farStart = Buffer({dtmf}, 1, 1000);
    Bytes farEnd = Buffer({dtmf}, 1, 16, 1000);
    // A buffer with no bytes at all succeeds with no lines, but 15 bytes fail, being one short of
    // the header. The types are written as numbers, 0x300 for DTMF and 0x304 for a process event,
    // so a changed constant is noticed as well.
    const std::vector<Case> cases = {
        {"empty", {}, true, {}},
        {"one pass", Buffer({dtmf, event, dtmf}, 3), true, {0x300, 0x304, 0x300}},
        {"fewer records than counted", Buffer({dtmf, event}, 10), true, {0x300, 0x304}},
        {"count limits", Buffer({dtmf, event, dtmf}, 2), true, {0x300, 0x304}},
        {"huge count", bigCount, true, {0x300}},
        {"wrapped", wrapped, true, {0x300, 0x304, 0x300, 0x304}},
        {"wrapped, count reached", counted, true, {0x300, 0x304, 0x300}},
        {"unknown type", unknown, true, {0x300, 0x304}},
        {"cut record", cut, true, {0x300}},
        {"short header", Bytes(15, 0), false, {}},
        {"start past the end", farStart, false, {}},
        {"end past the end", farEnd, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Utility and log are new for each case because parsing appends to the log it is given.
        CTraceUtility u = Utility();
        std::vector<TraceLogEntry> log;
        EXPECT_EQ(u.ParseAndFilterTraceLog(c.buffer, log, AllOn()), c.ok);
        // Checked for the failing cases too: a rejected header must leave the log without entries.
        EXPECT_EQ(Types(log), c.types);
    }
}

TEST(console_trace_TraceBuffer, WrappedRingReadsOldestFirst) {
    // Two DTMF records: "1" at 16 (newest), "2" at 28 (oldest).
    Bytes one = Record(kRecordDtmf, 0), two = Record(kRecordDtmf, 0);
    // Byte 3 of a DTMF record holds the digit, which makes the two otherwise equal records
    // distinguishable in the listing.
    one[3] = 1;
    two[3] = 2;
    // Start and end are both 28. Equal offsets mean a full ring, so reading goes from 28 to the
    // end of the buffer and then from 16 up to the start, giving 2 before 1.
    const Bytes b = Buffer({one, two}, 2, 28, 28);
    CTraceUtility u = Utility();
    std::vector<TraceLogEntry> log;
    ASSERT_TRUE(u.ParseAndFilterTraceLog(b, log, AllOn()));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].text.find("digit 2"), std::string::npos);
    EXPECT_NE(log[1].text.find("digit 1"), std::string::npos);
}

TEST(console_trace_TraceBuffer, ParsingAppendsToTheLog) {
    // The log begins with one default entry of type 0, which must still be in front afterwards.
    // Callers who want only the new lines have to clear the log themselves.
    std::vector<TraceLogEntry> log(1);
    CTraceUtility u = Utility();
    ASSERT_TRUE(u.ParseAndFilterTraceLog(Buffer({Record(kRecordDtmf, 0)}, 1), log, AllOn()));
    EXPECT_EQ(Types(log), (std::vector<uint16_t>{0, 0x300}));
}

// ---------------------------------------------------------------- filter

TEST(console_trace_TraceFilter, KindsAndPorts) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t port;
        // Applied to settings that have everything on. It may be left empty, so it is tested
        // before the call; calling an empty std::function would throw.
        std::function<void(SystemTraceSettings&)> change;
        bool shown;
    };
    // Ports 0 to 23 are judged by their own flag and ports from 24 up by the no-port flag alone. A
    // port below 24 that has no flag, as when the list is still empty, is hidden even with the
    // no-port flag on.
    const std::vector<Case> cases = {
        {"all on", kRecordMessage, 3, {}, true},
        {"dialling flag takes DTMF", kRecordDtmf, 0, [](auto& f) { f.kinds[kDialling] = 0; }, false},
        {"dialling flag takes dialling text", kRecordDiallingText, 0, [](auto& f) { f.kinds[kDialling] = 0; }, false},
        {"guidance off", kRecordGuidance, 0, [](auto& f) { f.kinds[kGuidance] = 0; }, false},
        {"other kind off", kRecordGuidance, 0, [](auto& f) { f.kinds[kMessage] = 0; }, true},
        {"port flag off", kRecordProcessEvent, 5, [](auto& f) { f.m_ports[5] = 0; }, false},
        {"port 24 judged by the 24th flag", kRecordProcessEvent, 23, [](auto& f) { f.m_ports[23] = 0; }, false},
        {"no-port record shown with no-port on", kRecordProcessEvent, 30, [](auto& f) { f.m_ports.assign(24, 0); },
         true},
        {"no-port record hidden with no-port off", kRecordProcessEvent, 24,
         [](auto& f) {
             f.m_bNoPort = 0;
             // All port flags are on here, to show that they cannot bring back a record that
             // belongs to no port.
             f.m_ports.assign(24, 1);
         },
         false},
        {"ports not yet known", kRecordProcessEvent, 2, [](auto& f) { f.m_ports.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemTraceSettings f = AllOn();
        if (c.change) c.change(f);
        // The rule is checked on its own first and then through the parser, so a failure tells
        // whether the rule or its use is wrong.
        EXPECT_EQ(PassesFilter(f, c.type, c.port), c.shown);
        CTraceUtility u = Utility();
        std::vector<TraceLogEntry> log;
        ASSERT_TRUE(u.ParseAndFilterTraceLog(Buffer({Record(c.type, c.port), Record(kRecordDtmf, 0)}, 2), log, f));
        // The record after a filtered one is still read.
        EXPECT_EQ(log.size(), (c.shown ? 1u : 0u) + (PassesFilter(f, kRecordDtmf, 0) ? 1u : 0u));
    }
}

// ---------------------------------------------------------------- access summaries

TEST(console_trace_AccessSummary, SixRecordsOfOneNumberMakeOneLine) {
    std::vector<Bytes> records;
    // One hundred ordinary records come first, so the summary must land at index 100. A summary
    // placed at the start or the end of the log would be noticed.
    for (int i = 0; i < 100; ++i) records.push_back(Record(i % 2 ? kRecordDtmf : kRecordProcessEvent, 0));
    const Bytes number = {0x12, 0x34, 0x5F};
    // The times are deliberately out of order, and neither the first nor the last one listed is
    // the earliest or the latest. The summary has to compare them: the earliest is in December 03,
    // fifth in the list, and the latest is 12:00 on March 2, third in the list.
    const std::vector<Time> times = {{4, 3, 2, 10, 0, 0}, {4, 3, 2, 9, 0, 0},    {4, 3, 2, 12, 0, 0},
                                     {4, 3, 2, 11, 0, 0}, {3, 12, 31, 23, 0, 0}, {4, 3, 2, 11, 30, 0}};
    for (const Time& t : times) records.push_back(Access(kRecordCallerId, 4, t, number, "Smith"));
    records.push_back(Record(kRecordDtmf, 0));
    CTraceUtility u = Utility();
    std::vector<TraceLogEntry> log;
    ASSERT_TRUE(u.ParseAndFilterTraceLog(Buffer(records, static_cast<uint32_t>(records.size())), log, AllOn()));
    // The 100 leading records, one line for the six caller-ID records, and the closing DTMF record
    // make 102.
    ASSERT_EQ(log.size(), 102u);
    EXPECT_EQ(log[100].type, kRecordCallerId);
    EXPECT_EQ(log[100].port, 4);
    EXPECT_EQ(log[101].type, kRecordDtmf);
    ASSERT_EQ(u.CallerIdSummaries().size(), 1u);
    const AccessSummary& s = u.CallerIdSummaries()[0];
    EXPECT_EQ(s.count, 6u);
    // The position is the index of the summary's line in the log, here the place where the number
    // was first met.
    EXPECT_EQ(s.position, 100u);
    // The access times are plain arrays, which == would compare by address. Copying them to
    // std::array compares the six bytes.
    EXPECT_EQ(Time(std::to_array(s.firstAccess)), (Time{3, 12, 31, 23, 0, 0}));
    EXPECT_EQ(Time(std::to_array(s.lastAccess)), (Time{4, 3, 2, 12, 0, 0}));
    // Port 5, first access, then number, name, last access and count (the
    // last access is wider than its column, so the count follows directly).
    EXPECT_EQ(log[100].text,
              "5     Dec-31-03 11:00:00PM  12345             Smith                 "
              "<IDMessageCTraceUtilityCpp25>-02-04 12:00:00PM6");
}

TEST(console_trace_AccessSummary, DistinctPortsNamesAndKinds) {
    // Number, name and time are the same throughout where possible, so that only port, name or
    // record type can separate the entries.
    const Bytes number = {0x55, 0x51, 0xFF};
    const std::vector<Bytes> records = {
        Access(kRecordCallerId, 1, kTime, number, "A"),
        Access(kRecordCallerId, 2, kTime, number, "A"),
        Record(kRecordDtmf, 0),
        Access(kRecordCallerId, 1, kTime, number, "B"),
        Access(kRecordDid, 1, kTime, number, "A"),
        Access(kRecordPin, 1, kTime, number, "A"),
        Access(kRecordCallerId, 1, kTime, number, "A"),
    };
    CTraceUtility u = Utility();
    std::vector<TraceLogEntry> log;
    ASSERT_TRUE(u.ParseAndFilterTraceLog(Buffer(records, 7), log, AllOn()));
    // Port 1 with A, port 2 with A and port 1 with B are three callers. The last record repeats
    // the first one, so it raises that count to 2 and adds no line.
    EXPECT_EQ(u.CallerIdSummaries().size(), 3u);
    EXPECT_EQ(u.CallerIdSummaries()[0].count, 2u);
    // The DID and PIN records carry the same port, number and name as a caller-ID record. They
    // still get entries of their own, since each record type has its own list.
    EXPECT_EQ(u.DidSummaries().size(), 1u);
    EXPECT_EQ(u.PinSummaries().size(), 1u);
    // Each summary stands where its number was first met: the two CID
    // numbers before the DTMF line, the others after it.
    EXPECT_EQ(Types(log), (std::vector<uint16_t>{0x305, 0x305, 0x300, 0x305, 0x306, 0x307}));

    // With caller ID off no CID summary is made, and the rest still comes.
    SystemTraceSettings f = AllOn();
    f.kinds[kCallerId] = 0;
    log.clear();
    ASSERT_TRUE(u.ParseAndFilterTraceLog(Buffer(records, 7), log, f));
    // The same utility held three summaries from the parse before, so an empty list also shows
    // that each parse starts its summaries afresh.
    EXPECT_TRUE(u.CallerIdSummaries().empty());
    EXPECT_EQ(Types(log), (std::vector<uint16_t>{0x300, 0x306, 0x307}));
}

TEST_F(console_trace_SortSwitch, SortByPortKeepsOrderWithinAPort) {
    Bytes a = Record(kRecordDtmf, 1), b = Record(kRecordDtmf, 0), c = Record(kRecordDtmf, 24),
          d = Record(kRecordDtmf, 1);
    // The digits 1 to 4 identify the records a, b, c and d after sorting, since a and d share a
    // port and would otherwise look alike.
    a[3] = 1;
    b[3] = 2;
    c[3] = 3;
    d[3] = 4;
    const Bytes cid = Access(kRecordCallerId, 0, kTime, {0x11}, "X");
    // The ports arrive as 1, 24, 0, 0, 1. Sorted, they give b, the caller-ID summary, a, d and c:
    // within port 0 and within port 1 the buffer's order stays, so the sort must be stable.
    const Bytes buffer = Buffer({a, c, b, cid, d}, 5);
    CTraceUtility u = Utility();
    std::vector<TraceLogEntry> log;
    // Set before parsing, because the order of the log is settled during the parse.
    CTraceUtility::SetSortByPort(true);
    ASSERT_TRUE(u.ParseAndFilterTraceLog(buffer, log, AllOn()));
    std::vector<uint8_t> ports;
    for (const TraceLogEntry& e : log) ports.push_back(e.port);
    EXPECT_EQ(ports, (std::vector<uint8_t>{0, 0, 1, 1, 24}));
    EXPECT_NE(log[0].text.find("digit 2"), std::string::npos);
    EXPECT_EQ(log[1].type, kRecordCallerId);
    EXPECT_NE(log[2].text.find("digit 1"), std::string::npos);
    EXPECT_NE(log[3].text.find("digit 4"), std::string::npos);

    CTraceUtility::SetSortByPort(false);
    log.clear();
    ASSERT_TRUE(u.ParseAndFilterTraceLog(buffer, log, AllOn()));
    // With the switch off, the record that came first in the buffer, on port 1, leads again.
    EXPECT_EQ(log[0].port, 1);
}

// ---------------------------------------------------------------- error log

Bytes ErrorLog(size_t slots, uint16_t count, uint16_t oldest) {
    // A 96-byte header is followed by slots of 18 bytes. The count is at 0 and the index of the
    // oldest slot at 2; both are taken as given, so a test can make them disagree with the slots
    // present.
    Bytes b(96 + slots * 18, 0);
    Put16(b, 0, count);
    Put16(b, 2, oldest);
    for (size_t s = 0; s < slots; ++s) {
        const size_t at = 96 + s * 18;
        Put16(b, at, 1);
        const uint8_t t[6] = {4, 1, 5, 13, 7, 9};
        std::copy(t, t + 6, b.begin() + at + 2);
        // The low four bits are the weekday code and the twelve above them the record number. Slot
        // 10 gives 0xA1, that is number 10 and weekday 1.
        Put16(b, at + 8, static_cast<uint16_t>((s << 4) | 1));
        b[at + 10] = static_cast<uint8_t>(s);  // the slot, as the first hexadecimal byte
    }
    return b;
}

TEST(console_trace_ErrorLog, SlotsAndWrap) {
    struct Case {
        const char* name;
        Bytes buffer;
        bool ok;
        std::vector<int> slots;  // the slot numbers listed, in order
    };
    const auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i) v.push_back(i);
        return v;
    };
    // With slot 10 the oldest, reading runs from 10 to 64 and then from 0 to 9, so all 65 slots
    // appear once.
    std::vector<int> wrapped = range(10, 65);
    for (int i = 0; i < 10; ++i) wrapped.push_back(i);
    Bytes ragged = ErrorLog(3, 3, 0);
    ragged.resize(ragged.size() + 17);  // a slot cut short is no slot
    // The slots are counted from the buffer's size: 96 + 3 * 18 + 17 bytes still make three. Count
    // 3 from slot 63 of 65 wraps to 63, 64, 0. Five slots allow a count up to 5 and an oldest
    // index up to 4. A header without any slot fails, though a buffer without any bytes is simply
    // an empty log.
    const std::vector<Case> cases = {
        {"empty", {}, true, {}},
        {"in slot order", ErrorLog(65, 65, 0), true, range(0, 65)},
        {"from the oldest slot, then from 0", ErrorLog(65, 65, 10), true, wrapped},
        {"count below the slots", ErrorLog(65, 3, 63), true, {63, 64, 0}},
        {"cut slot", ragged, true, {0, 1, 2}},
        {"count beyond the slots", ErrorLog(5, 6, 0), false, {}},
        {"oldest beyond the slots", ErrorLog(5, 1, 5), false, {}},
        {"no slot", Bytes(95, 0), false, {}},
        {"header only", Bytes(96, 0), false, {}},
        {"tiny", Bytes(1, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceUtility u = Utility();
        std::vector<TraceLogEntry> log;
        EXPECT_EQ(u.ParseErrorLog(c.buffer, log), c.ok);
        std::vector<int> slots;
        for (const TraceLogEntry& e : log) {
            EXPECT_EQ(e.type, kRecordErrorLog);
            EXPECT_EQ(e.port, kNoPort);
            // Guards the subtraction below, which would wrap round on a shorter text. Being an
            // ASSERT, it ends the whole test, later cases included.
            ASSERT_GE(e.text.size(), 16u);
            // A line ends with the record's eight data bytes as 16 hexadecimal digits. The first
            // two are the slot that ErrorLog stored, so slot 64 is read back from "40".
            slots.push_back(std::stoi(e.text.substr(e.text.size() - 16, 2), nullptr, 16));
        }
        EXPECT_EQ(slots, c.slots);
    }
}

TEST(console_trace_ErrorLog, RecordLine) {
    struct Case {
        uint16_t kind;
        uint16_t dayWord;
        const char* text;
    };
    // The day word is split by bits: 0x00A3 is number 0xA, or 10, and weekday 3; 0xFFF9 is number
    // 0xFFF, or 4095, and weekday 9, which has no name and gets the fallback text.
    const std::vector<Case> cases = {
        // Kind 2 by its low byte, Tuesday, number 10.
        {0x0102, 0x00A3,
         "Jan-05-04 01:07:09PM  <IDMessage1CTraceUtility_04><IDMessage1CTraceUtility_19>10              "
         "0102030405060708"},
        // An unknown kind as its number, a day code beyond 7, the largest number.
        {7, 0xFFF9, "Jan-05-04 01:07:09PM  7           <IDMessageCTraceUtilityCpp21>4095            0102030405060708"},
    };
    for (const Case& c : cases) {
        Bytes r(18, 0);
        Put16(r, 0, c.kind);
        const uint8_t t[6] = {4, 1, 5, 13, 7, 9};
        std::copy(t, t + 6, r.begin() + 2);
        Put16(r, 8, c.dayWord);
        for (int i = 0; i < 8; ++i) r[10 + i] = static_cast<uint8_t>(i + 1);
        EXPECT_EQ(Utility().FormatErrorRecord(r), c.text);
    }
}

// ---------------------------------------------------------------- texts

TEST(console_trace_LineTexts, DatesTimesAndPrefix) {
    struct Case {
        bool clock24;
        Time time;
        uint8_t port;
        const char* prefix;
    };
    // Every prefix is 28 columns wide, whatever is missing from it, so the columns after it stay
    // aligned. Hour 0 is 12 AM and hour 12 is 12 PM. Ports from 24 up leave their column blank.
    // Date and time are judged apart: month 0 or 13 and day 0 or 32 blank only the date, while
    // hour 24, minute 60 and second 60 blank only the time.
    const std::vector<Case> cases = {
        {false, {4, 1, 5, 0, 1, 2}, 0, "1     Jan-05-04 12:01:02AM  "},
        {false, {4, 12, 31, 12, 0, 0}, 23, "24    Dec-31-04 12:00:00PM  "},
        {false, {99, 1, 1, 13, 59, 59}, 24, "      Jan-01-99 01:59:59PM  "},
        {true, {4, 1, 5, 13, 7, 9}, 255, "      Jan-05-04 13:07:09    "},
        {true, {4, 0, 5, 13, 7, 9}, 0, "1               13:07:09    "},
        {true, {4, 13, 5, 13, 7, 9}, 0, "1               13:07:09    "},
        {true, {4, 1, 0, 13, 7, 9}, 0, "1               13:07:09    "},
        {true, {4, 1, 32, 24, 0, 0}, 0, "1                           "},
        {true, {4, 1, 1, 23, 60, 0}, 0, "1     Jan-01-04             "},
        {true, {4, 1, 1, 23, 0, 60}, 0, "1     Jan-01-04             "},
    };
    for (const Case& c : cases) {
        CTraceUtility u = Utility();
        u.SetClock24(c.clock24);
        uint8_t t[6];
        std::copy(c.time.begin(), c.time.end(), t);
        EXPECT_EQ(u.FormatLinePrefix(c.port, t), c.prefix);
    }
    CTraceUtility u = Utility();
    // The string starts with content to prove that a rejected date clears it, so a caller that
    // ignores the result cannot print stale text.
    std::string text = "x";
    EXPECT_FALSE(u.FormatDate(4, 0, 1, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(u.FormatTime(24, 0, 0, text));
    EXPECT_EQ(text, "");
    // Codes 1 to 7 map to the keys 17 to 23 in order. The neighbours 0 and 8 must get the fallback
    // text and not run into an adjacent key.
    EXPECT_EQ(u.FormatWeekday(1), "<IDMessage1CTraceUtility_17>");
    EXPECT_EQ(u.FormatWeekday(7), "<IDMessage1CTraceUtility_23>");
    EXPECT_EQ(u.FormatWeekday(0), "<IDMessageCTraceUtilityCpp21>");
    EXPECT_EQ(u.FormatWeekday(8), "<IDMessageCTraceUtilityCpp21>");
}

TEST(console_trace_LineTexts, RecordLines) {
    const std::string prefix = "1     Jan-05-04 01:07:09PM  ";
    // Lays the given bytes over an otherwise zero record at their offsets. Nothing is checked, so
    // a field must fit within the record's length.
    const auto withBytes = [](uint16_t type, std::vector<std::pair<size_t, Bytes>> fields) {
        Bytes r = Record(type, 0);
        for (auto& [at, bytes] : fields) std::copy(bytes.begin(), bytes.end(), r.begin() + at);
        return r;
    };
    // Spells the value out in the record's byte order, lowest byte first.
    const auto u32 = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    // Includes 0xAB and 0xFF to pin down lower-case digits, and small values to show that each
    // byte keeps its leading zero.
    const Bytes hex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 0xFF};
    struct Case {
        const char* name;
        Bytes record;
        std::string text;
    };
    // Message durations count 4000 to the second: 14400000 / 4000 is 3600 seconds, or 01:00:00,
    // and 3999 rounds down to 00:00:00. The mailbox is an index into the list, so 0 gives 2001,
    // and 5 is beyond the two entries and gives a fallback text. The process event's last four
    // bytes are two little-endian words: 12 00 CD AB prints as 0012abcd.
    const std::vector<Case> cases = {
        {"DTMF 3", withBytes(kRecordDtmf, {{3, {3}}}), prefix + "digit 3"},
        {"DTMF star", withBytes(kRecordDtmf, {{3, {10}}}), prefix + "digit *"},
        {"DTMF hash", withBytes(kRecordDtmf, {{3, {11}}}), prefix + "digit #"},
        {"DTMF other code", withBytes(kRecordDtmf, {{3, {65}}}), prefix + "digit A"},
        {"dialling text ends at zero", withBytes(kRecordDiallingText, {{12, {'A', 'T', 'D', 0, 'x'}}}), prefix + "ATD"},
        {"dialling text fills the field", withBytes(kRecordDiallingText, {{12, Bytes(60, 'z')}}),
         prefix + std::string(60, 'z')},
        {"process event", withBytes(kRecordProcessEvent, {{3, {2}}, {13, {9}}, {16, {0x12, 0, 0xCD, 0xAB}}}),
         prefix + "<IDMessage1CTraceUtility_18><IDMessageCTraceUtilityCpp21>0012abcd          "},
        {"message event, one hour",
         withBytes(kRecordMessage, {{3, {0x01, 0x23, 0x4F}}, {12, hex}, {24, {0, 0}}, {32, u32(14400000)}, {39, {0}}}),
         prefix + "01234             00010203040506070809abff   in 2001 for 01:00:00"},
        {"message event, under a second, index beyond the list",
         withBytes(kRecordMessage, {{3, {0x01, 0x23, 0x4F}}, {12, hex}, {24, {5, 0}}, {32, u32(3999)}, {39, {9}}}),
         prefix + "01234             00010203040506070809abff   out <IDMessageCTraceUtilityCpp01> for 00:00:00"},
        {"message event, fixed text", withBytes(kRecordMessage, {{3, {0x01, 0x23, 0x4F}}, {12, hex}, {39, {11}}}),
         prefix + "01234             00010203040506070809abff   <IDMessageCTraceUtilityCpp13>"},
        {"message event, unknown code", withBytes(kRecordMessage, {{3, {0x01, 0x23, 0x4F}}, {12, hex}, {39, {12}}}),
         prefix + "01234             00010203040506070809abff   " + std::string(18, ' ')},
    };
    // Declared outside the loop because the utility is handed its address; the list has to exist
    // for as long as the utility formats lines.
    const std::vector<std::string> mailboxes = {"2001", "2002"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceUtility u = Utility();
        u.SetMailboxAddressList(&mailboxes);
        TraceLogEntry entry;
        bool shown = false;
        // The return value is the number of bytes used. The parser relies on it to find the next
        // record, so it must be the full record length for every type.
        EXPECT_EQ(u.ParseAndFilterRecord(c.record, entry, shown, AllOn(), 0), c.record.size());
        EXPECT_TRUE(shown);
        EXPECT_EQ(entry.text, c.text);
    }
}

TEST(console_trace_LineTexts, PromptLists) {
    const auto guidance = [](std::vector<uint16_t> prompts, uint16_t count) {
        Bytes r = Record(kRecordGuidance, 0);
        // The record has room for 20 prompt numbers, in bytes 12 to 51. Stopping there keeps a
        // longer list from running into the count at 52.
        for (size_t i = 0; i < prompts.size() && i < 20; ++i) Put16(r, 12 + 2 * i, prompts[i]);
        Put16(r, 52, count);
        return r;
    };
    CTraceUtility u = Utility();
    // A line break followed by 28 blanks, the width of the prefix, so later phrases stand below
    // the first one.
    const std::string next = "\r\n" + std::string(28, ' ');
    EXPECT_EQ(u.FormatPromptList(guidance({0, 1089, 1090}, 3)),
              std::string("1 through (number)") + next + "ZERO" + next + ".");
    // A phrase with a line feed continues under the first column.
    EXPECT_EQ(u.FormatPromptList(guidance({1088}, 1)),
              "Your mailbox is almost full" + next + "Please delete unnecessary messages");
    // Numbers beyond the table are a blank; the count is bounded by 20.
    EXPECT_EQ(u.FormatPromptList(guidance({1201}, 1)), " ");
    // The record claims 25 prompts but can hold only 20. Reading all 25 would take the count and
    // whatever follows it for prompt numbers.
    std::vector<uint16_t> many(20, 1200);
    const std::string list = u.FormatPromptList(guidance(many, 25));
    size_t lines = 1;
    // Stepping one past each hit keeps the search moving. Counting starts at 1, so 19 line breaks
    // make the expected 20 lines.
    for (size_t at = 0; (at = list.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(u.FormatPromptList(guidance({}, 0)), "");
    // A short list is padded to 40 columns after the prefix.
    TraceLogEntry entry;
    bool shown = false;
    u.ParseAndFilterRecord(guidance({13}, 1), entry, shown, AllOn(), 0);
    // The 28 columns of the prefix plus the padded 40; the phrase by itself is shorter than that.
    EXPECT_EQ(entry.text.size(), 28u + 40u);

    EXPECT_STREQ(PromptPhrase(0), "1 through (number)");
    EXPECT_STREQ(PromptPhrase(1089), "ZERO");
    EXPECT_STREQ(PromptPhrase(1090), ".");
    EXPECT_STREQ(PromptPhrase(1200), ".");
    // The first number beyond the table gives a null pointer, so a caller has to test the result
    // before using it as text. FormatPromptList turns it into a blank.
    EXPECT_EQ(PromptPhrase(1201), nullptr);
    // A gap in the table would otherwise pass unnoticed until a unit sent that number. The loop
    // stops at the first one and prints it.
    for (uint32_t n = 0; n < kPromptPhraseCount; ++n) ASSERT_NE(PromptPhrase(n), nullptr) << n;
}

TEST(console_trace_LineTexts, Headers) {
    CTraceUtility u = Utility();
    const std::string indent(28, ' ');
    TraceLogEntry e;
    e.type = kRecordDid;
    // Only the first 46 characters are compared: the 28 columns below the prefix and the number's
    // column of 18, padded behind "DID No".
    EXPECT_EQ(u.FormatRecordHeader(e).substr(0, 28 + 18), indent + "DID No            ");
    e.type = kRecordPin;
    EXPECT_EQ(u.FormatRecordHeader(e).substr(28, 6), "PIN No");
    e.type = kRecordErrorLog;
    EXPECT_EQ(u.FormatRecordHeader(e), std::string(8, ' '));
    e.type = kRecordDtmf;
    EXPECT_EQ(u.FormatRecordHeader(e), indent + "<IDMessage1CTraceUtility_12>");
    EXPECT_EQ(u.FormatPageHeader(),
              "<IDMessage1CTraceUtility_08><IDMessage1CTraceUtility_09>"
              "<IDMessage1CTraceUtility_10><IDMessage1CTraceUtility_11>");
    // 0xFFFF means that no record type has been set yet. It must differ from every real type, so
    // that the first record counts as a change.
    EXPECT_EQ(u.GetRecordType(), 0xFFFF);
    u.SetRecordType(kRecordDtmf);
    EXPECT_EQ(u.GetRecordType(), kRecordDtmf);
}

// ---------------------------------------------------------------- listing

class FakeServices : public ListingServices {
public:
    bool ReadTraceLog(Bytes& out) override {
        // Counting the calls lets a test show that something was not requested at all, which the
        // returned data alone could not tell.
        ++traceReads;
        // The bytes are handed over even when the answer is a refusal, so the listing has to go by
        // the result and not by whether data arrived.
        out = trace;
        return traceOk;
    }
    bool ReadErrorLog(Bytes& out) override {
        ++errorReads;
        out = errorLog;
        return errorOk;
    }
    bool ReadMailboxAddressList(Bytes& out) override {
        ++mailboxReads;
        out = mailboxes;
        return mailboxOk;
    }
    void Warn(const std::string& text) override { warnings.push_back(text); }

    Bytes trace, errorLog, mailboxes;
    // Everything succeeds by default; a test clears only the flag of the fetch it wants refused.
    bool traceOk = true, errorOk = true, mailboxOk = true;
    int traceReads = 0, errorReads = 0, mailboxReads = 0;
    std::vector<std::string> warnings;
};

class console_trace_ListingFiles : public console_trace_SortSwitch {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("trace_listing_" + std::to_string(::getpid()));
        // A run that was cut short may have left files under the same process id, and some tests
        // count the files in the folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        filter = AllOn();
        // AllOn leaves this flag alone, and without it FetchErrorLog would succeed without asking
        // for anything.
        filter.m_bErrorLog = 1;
    }
    void TearDown() override {
        // This override hides the base version, so it has to be called by hand; otherwise the
        // shared sort switch would keep its value.
        console_trace_SortSwitch::TearDown();
        std::filesystem::remove_all(folder);
    }
    static std::string Read(const std::filesystem::path& p) {
        // Binary mode keeps the line ends as they were written, which the tests count as exact
        // "\r\n" pairs.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // Hits do not overlap, since the search resumes behind each one. The text looked for must
        // not be empty, or the position would never advance.
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    }

    std::filesystem::path folder;
    SystemTraceSettings filter;
    std::vector<std::string> mailboxes = {"old"};
    FakeServices services;
};

// Links planted at the listing's name and at the temporary names a writer
// might use are never followed: their files stay, and the listing is
// written whole in its own place.
TEST_F(console_trace_ListingFiles, PlantedLinksAreNotFollowed) {
    services.trace = Buffer(std::vector<Bytes>(45, Record(kRecordDtmf, 0)), 45);
    std::filesystem::create_directories(folder / "victims");
    for (const char* name : {"trace.log", "errors.log"}) {
        const std::string path = (folder / name).string();
        test_support::PlantedLinks links(path, (folder / "victims").string());
        // Works on a copy, so that each round names just one of the two files and the other stays
        // unset.
        SystemTraceSettings settings = filter;
        (name[0] == 't' ? settings.m_strLogFile : settings.m_strErrorLogFile) = path;
        CSystemTraceListing listing(settings, mailboxes, false, services, FakeText);
        ASSERT_TRUE(listing.FetchTraceLog());
        if (name[0] == 't') {
            ASSERT_TRUE(listing.SaveTraceLog());
            EXPECT_EQ(Read(path), listing.TraceFileText());
        } else {
            ASSERT_TRUE(listing.SaveErrorLog());
            EXPECT_EQ(Read(path), listing.ErrorFileText());
        }
        // is_symlink looks at the name itself and does not follow it, so this shows that the link
        // was replaced by a regular file and not written through.
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << name;
        EXPECT_EQ(links.Changed(), std::vector<std::string>{}) << name;
        // Dialled digits and callers' numbers: the owner's alone, whatever the umask.
        EXPECT_EQ(std::filesystem::status(path).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

TEST_F(console_trace_ListingFiles, TraceFileHasPageAndRecordHeaders) {
    // Forty-five lines make pages of 20, 20 and 5, so both a full page and a partly filled last
    // one are covered.
    std::vector<Bytes> records(45, Record(kRecordDtmf, 0));
    services.trace = Buffer(records, 45);
    filter.m_strLogFile = (folder / "trace.log").string();
    CSystemTraceListing listing(filter, mailboxes, false, services, FakeText);
    ASSERT_TRUE(listing.FetchTraceLog());
    ASSERT_TRUE(listing.SaveTraceLog());
    const std::string text = Read(filter.m_strLogFile);
    CTraceUtility u = Utility();
    // The type is enough to choose the record header; the remaining fields keep their defaults.
    TraceLogEntry dtmf;
    dtmf.type = kRecordDtmf;
    const std::string block = u.FormatPageHeader() + "\r\n" + u.FormatRecordHeader(dtmf) + "\r\n";
    EXPECT_EQ(Count(text, block), 3u);
    EXPECT_EQ(text.find(block), 0u);
    // One line end for each of the 45 records and two for each of the three header blocks, 51 in
    // all.
    EXPECT_EQ(Count(text, "\r\n"), 45u + 6u);
    // Equal to the count of "\r\n", so no line feed stands without its carriage return.
    EXPECT_EQ(Count(text, "\n"), 45u + 6u);
    // Line 21 starts the second page.
    EXPECT_EQ(text.find(block, 1), block.size() + 20 * (listing.TraceLines()[0].text.size() + 2));
    // The mailbox list is fetched for message records.
    EXPECT_EQ(services.mailboxReads, 1);
    // The listing writes to the caller's own list. The fake unit sent no bytes, which decode to no
    // addresses, so the earlier "old" entry is gone.
    EXPECT_TRUE(mailboxes.empty());
}

TEST_F(console_trace_ListingFiles, RecordHeaderAtEachTypeChangeAndDiallingTextLineEnds) {
    Bytes dial = Record(kRecordDiallingText, 0);
    // The text brings its own line feed, and the zero bytes behind it end the field.
    const std::string own = "ATZ\n";
    std::copy(own.begin(), own.end(), dial.begin() + 12);
    services.trace = Buffer({Record(kRecordDtmf, 0), dial, Record(kRecordDtmf, 0), Record(kRecordDtmf, 0)}, 4);
    CSystemTraceListing listing(filter, mailboxes, false, services, FakeText);
    ASSERT_TRUE(listing.FetchTraceLog());
    const std::string text = listing.TraceFileText();
    // The types run DTMF, dialling text, DTMF, DTMF. The DTMF header appears twice, because the
    // fourth record does not change the type.
    EXPECT_EQ(Count(text, "<IDMessage1CTraceUtility_12>"), 2u);
    EXPECT_EQ(Count(text, "<IDMessageCTraceUtilityCpp53>"), 1u);
    // The next header follows the text's own "\n" directly. Adding the usual "\r\n" as well would
    // leave an empty line in the listing.
    EXPECT_NE(text.find("ATZ\n" + std::string(28, ' ') + "<IDMessage1CTraceUtility_12>"), std::string::npos);
    std::vector<std::tuple<bool, bool>> view;
    listing.WalkTraceView(
        [&](const std::string&, bool header, bool lineBreak) { view.emplace_back(header, lineBreak); });
    // Seven steps: three record headers and four lines. The view has no page headers, and only the
    // dialling text comes without a line break, since it already ends in one.
    EXPECT_EQ(
        view,
        (std::vector<std::tuple<bool, bool>>{
            {true, true}, {false, true}, {true, true}, {false, false}, {true, true}, {false, true}, {false, true}}));
}

TEST_F(console_trace_ListingFiles, ErrorFileInBlocksOfTwenty) {
    services.errorLog = ErrorLog(25, 25, 0);
    filter.m_strErrorLogFile = (folder / "errors.log").string();
    CSystemTraceListing listing(filter, mailboxes, false, services, FakeText);
    ASSERT_TRUE(listing.FetchErrorLog());
    ASSERT_TRUE(listing.SaveErrorLog());
    const std::string text = Read(filter.m_strErrorLogFile);
    const std::string header = "\r\n\r\n" + Utility().FormatErrorLogHeader();
    EXPECT_EQ(text.find(header), 0u);
    EXPECT_EQ(Count(text, header), 2u);
    // Twenty-five records with one line end each, plus two blocks that open with two line ends
    // each.
    EXPECT_EQ(Count(text, "\r\n"), 25u + 4u);
    EXPECT_EQ(text.find(header, 1), header.size() + 20 * (2 + listing.ErrorLines()[0].text.size()));
}

TEST_F(console_trace_ListingFiles, WhatIsNotAskedForIsNotFetched) {
    // The mailbox list serves only message records, so switching that kind off must save the
    // request and leave the caller's list as it was.
    filter.kinds[kMessage] = 0;
    filter.m_bErrorLog = 0;
    filter.m_strErrorLogFile = (folder / "errors.log").string();
    services.trace = Buffer({Record(kRecordDtmf, 0)}, 1);
    services.errorLog = ErrorLog(3, 3, 0);
    CSystemTraceListing listing(filter, mailboxes, false, services, FakeText);
    ASSERT_TRUE(listing.FetchTraceLog());
    EXPECT_TRUE(listing.SaveTraceLog());  // no trace file named
    // A log that is switched off counts as fetched. The caller cannot tell it from an empty one by
    // the result.
    ASSERT_TRUE(listing.FetchErrorLog());
    EXPECT_TRUE(listing.SaveErrorLog());
    EXPECT_EQ(services.mailboxReads, 0);
    EXPECT_EQ(mailboxes, std::vector<std::string>{"old"});
    EXPECT_EQ(services.errorReads, 0);
    EXPECT_TRUE(listing.ErrorLines().empty());
    // The error-log file is written empty.
    EXPECT_TRUE(std::filesystem::exists(filter.m_strErrorLogFile));
    EXPECT_EQ(Read(filter.m_strErrorLogFile), "");
    // One entry means that no trace file appeared, as none was named, and that no temporary file
    // was left beside the error log.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(services.warnings.empty());
}

TEST_F(console_trace_ListingFiles, FailuresWarnAndKeepTheSheetGoing) {
    struct Case {
        const char* name;
        std::function<void(FakeServices&, SystemTraceSettings&)> set;
        bool traceOk, errorOk;
        std::vector<std::string> warnings;
    };
    const std::string missing = "/nonexistent-folder/trace.log";
    // The mailbox list is part of the trace fetch, so its refusal fails the trace too. The damaged
    // buffers are shorter than their headers: 8 bytes against 16, and 40 against 96. A file that
    // cannot be written produces a warning with its path, while the fetch results stay good.
    const std::vector<Case> cases = {
        {"trace fetch refused",
         [](auto& s, auto&) { s.traceOk = false; },
         false,
         true,
         {"<IDMsgSystemTraceLogPage_cpp1>"}},
        {"mailbox list refused",
         [](auto& s, auto&) { s.mailboxOk = false; },
         false,
         true,
         {"<IDMsgSystemTraceLogPage_cpp2>"}},
        {"damaged trace",
         [](auto& s, auto&) { s.trace = Bytes(8, 0); },
         false,
         true,
         {"<IDMsgSystemTraceLogPage_cpp3>"}},
        {"error log refused",
         [](auto& s, auto&) { s.errorOk = false; },
         true,
         false,
         {"<IDMsgSystemTraceErrorLogPage_cpp1>"}},
        {"damaged error log",
         [](auto& s, auto&) { s.errorLog = Bytes(40, 0); },
         true,
         false,
         {"<IDMsgSystemTraceErrorLogPage_cpp2>"}},
        {"files in a missing folder",
         [missing](auto&, auto& f) {
             f.m_strLogFile = missing;
             f.m_strErrorLogFile = missing;
         },
         true,
         true,
         {"<IDMsgSystemTraceLogPage_cpp4>" + missing, "<IDMsgSystemTraceErrorLogPage_cpp3>" + missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices s;
        s.trace = Buffer({Record(kRecordDtmf, 0)}, 1);
        s.errorLog = ErrorLog(2, 2, 0);
        // A copy for each case, since the last one changes the file names.
        SystemTraceSettings f = filter;
        c.set(s, f);
        CSystemTraceListing listing(f, mailboxes, false, s, FakeText);
        const bool traceOk = listing.FetchTraceLog();
        if (traceOk) listing.SaveTraceLog();
        // Runs whether or not the trace was fetched: one failing log must not keep the other from
        // being listed. The order also fixes that of the expected warnings, trace before error
        // log.
        const bool errorOk = listing.FetchErrorLog();
        // Holds even for the missing folder: the failed write is reported through Warn and not
        // through the result.
        if (errorOk) EXPECT_TRUE(listing.SaveErrorLog());
        EXPECT_EQ(traceOk, c.traceOk);
        EXPECT_EQ(errorOk, c.errorOk);
        EXPECT_EQ(s.warnings, c.warnings);
        // A failed fetch must not leave lines behind, or a page could show part of a damaged
        // buffer as if it were complete.
        if (!traceOk) EXPECT_TRUE(listing.TraceLines().empty());
    }
}

TEST_F(console_trace_ListingFiles, SavingReplacesAnOlderListing) {
    filter.m_strLogFile = (folder / "trace.log").string();
    {
        // The inner block closes the stream, so the old content is on disk before the listing is
        // saved over it.
        std::ofstream old(filter.m_strLogFile);
        old << "an older, longer listing that must not leave a tail behind\n";
    }
    services.trace = Buffer({Record(kRecordDtmf, 0)}, 1);
    CSystemTraceListing listing(filter, mailboxes, false, services, FakeText);
    ASSERT_TRUE(listing.FetchTraceLog());
    ASSERT_TRUE(listing.SaveTraceLog());
    EXPECT_EQ(Read(filter.m_strLogFile), listing.TraceFileText());
    // The new listing took the old one's place, and no temporary or backup file stays in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(console_trace_Listing, ResetDisplayFilterKeepsSortAndFiles) {
    SystemTraceSettings f;
    // Three ports instead of the usual 24 show that the reset switches on the flags that exist and
    // does not change how many there are.
    f.m_ports.assign(3, 0);
    f.m_bSortByPort = 1;
    f.m_strLogFile = "a";
    f.m_strErrorLogFile = "b";
    ResetDisplayFilter(f);
    for (int k : f.kinds) EXPECT_EQ(k, 1);
    EXPECT_EQ(f.m_ports, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(f.m_bErrorLog, 1);
    EXPECT_EQ(f.m_bNoPort, 1);
    EXPECT_EQ(f.m_bSortByPort, 1);
    EXPECT_EQ(f.m_strLogFile, "a");
    EXPECT_EQ(f.m_strErrorLogFile, "b");
    // Addresses are packed digits ended by an F half-byte. 10 1F gives 101; FF holds no digits and
    // adds nothing; 20 01 5F gives 20015. The final 99 has no ending F and is dropped as
    // incomplete.
    EXPECT_EQ(DecodeMailboxAddressList(Bytes{0x10, 0x1F, 0xFF, 0x20, 0x01, 0x5F, 0x99}),
              (std::vector<std::string>{"101", "20015"}));
}

}  // namespace
