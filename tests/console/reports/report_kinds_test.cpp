// The report kinds, the report base with its requests and parameters, the
// mailbox-range check and the report date texts.
#include "console/reports/report_kinds.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reports;

namespace {

// Expected error texts come from the same lookup the code under test uses, so a reworded entry
// changes both sides together. The language must be loaded first, which SetUp of the fixture does.
std::string E(const char* key) {
    return text::GetSectionText("REPORTS.Errors", key);
}

// A kind's report that records what it was given.
class TestReport : public CReport {
public:
    // The code handed in here is what GetRequest later puts into the request's reportCode.
    explicit TestReport(uint32_t code) : CReport("test", "test3.rpt", code, nullptr) {}
    // The span only views the caller's bytes, so they are copied to stay comparable after the
    // load.
    void ReadData(std::span<const uint8_t> data) override { read.assign(data.begin(), data.end()); }
    // One call leaves two traces for the tests: the bytes in read, and the date parameters in the
    // queue. The latter depend on the administration values, so a test sets these before it loads.
    void Prepare(std::span<const uint8_t> data) override {
        ReadData(data);
        SetDateFormatParameters();
    }
    std::vector<uint8_t> read;
};

class RangeReport : public CMailboxRangeReport {
public:
    // The base constructor checks the range and throws on a refused one, so a RangeReport exists
    // only for an accepted range.
    RangeReport(int32_t first, int32_t last, bool all)
        : CMailboxRangeReport("range", "range3.rpt", 25, nullptr, first, last, all) {}
    void ReadData(std::span<const uint8_t>) override {}
    void Prepare(std::span<const uint8_t>) override {}
    // No template here: the opening is only recorded.
    bool OpenInEngine(const std::string& file) override {
        // The file name is kept so that a test can tell that the template would have been opened;
        // true reports the opening as successful.
        opened = file;
        return true;
    }
    std::string opened;
};

class console_reports_Kinds : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without its texts.
    void SetUp() override { ASSERT_TRUE(testsupport::StartLanguage()); }
    // The source is shared by the whole process; without the reset the values of one test would
    // reach the next.
    void TearDown() override { SetReportAdminSource({}); }
    // The default length 3 stands for mailbox numbers from 100 to 999. The lambda holds its own
    // copy of v, because the local is gone when the source is asked later.
    void Admin(uint16_t country, uint8_t clock, uint8_t mailboxLength = 3) {
        ReportAdminValues v;
        v.countryCode = country;
        v.clockFormat = clock;
        v.mailboxNumberLength = mailboxLength;
        SetReportAdminSource([v] { return v; });
    }
};

// Only the first entry with the name decides. If a name were queued twice, a matching second value
// would not be found; a missing name gives false.
bool Holds(const std::vector<QueuedParameter>& queue, const std::string& name, const ParameterValue& value) {
    for (const QueuedParameter& p : queue)
        if (p.name == name) return p.value == value;
    return false;
}

}  // namespace

// Keys are compared as text, not as numbers, so "21" comes between "2" and "3". Equal keys keep
// their registration order: of the two kinds with key "9", subscriber setup was registered first
// and is listed first. The exact list also requires that no other kind is registered in the test
// program.
TEST_F(console_reports_Kinds, KindsListInKeyOrderAndUnlinkWhenDestroyed) {
    // Registration order of the console; the list order is that of the keys.
    const std::pair<const char*, const char*> registered[] = {
        {"3", "port usage"},      {"4", "disk usage"},          {"7", "call handling"},    {"6", "fax calls"},
        {"92", "e-mail"},         {"2", "call by port"},        {"21", "call by mailbox"}, {"9", "subscriber setup"},
        {"90", "security"},       {"5", "mailbox usage"},       {"9", "message status"},   {"91", "hourly"},
        {"8", "custom services"}, {"1", "mailbox information"},
    };
    // The factories hold a reference to this vector, so it is declared outside the block in which
    // the kinds live.
    std::vector<uint32_t> madeFor;
    {
        // Each kind is allocated on its own, so its address stays the same while the vector grows.
        // The end of the block destroys them all, which the last check needs.
        std::vector<std::unique_ptr<CReportKind>> kinds;
        for (const auto& [key, name] : registered) {
            // Taken before the push, the code is the registration index: 0 for port usage, 13 for
            // mailbox information.
            const uint32_t code = static_cast<uint32_t>(kinds.size());
            kinds.push_back(std::make_unique<CReportKind>(
                name,
                [code, &madeFor](const CReportOutputOptions& o) {
                    madeFor.push_back(code);
                    auto r = std::make_unique<TestReport>(code);
                    // The option travels from the criteria into the queue, where the check further
                    // down looks for it.
                    r->SetParameter("option", o.option);
                    return r;
                },
                [] { return std::make_unique<CriteriaDialog>(); }, key));
        }
        const char* expected[] = {
            "mailbox information", "call by port", "call by mailbox", "port usage",      "disk usage",
            "mailbox usage",       "fax calls",    "call handling",   "custom services", "subscriber setup",
            "message status",      "security",     "hourly",          "e-mail"};
        std::vector<std::string> listed;
        // The position of a kind is its index in the sorted list, counted from 0, and not its
        // registration index.
        for (CReportKindIterator it; it.IsValid(); ++it) {
            EXPECT_EQ((*it).Position(), static_cast<int32_t>(listed.size()));
            listed.push_back((*it).GetName());
        }
        EXPECT_EQ(listed, std::vector<std::string>(std::begin(expected), std::end(expected)));
        EXPECT_STREQ(CReportKindRef(13).GetName(), "e-mail");

        // A position without a kind fails with the no-report text.
        for (int32_t bad : {14, 100, -1}) {
            // With fourteen kinds the valid positions are 0 to 13, so 14 is the first one past the
            // end and -1 lies before the start.
            try {
                CReportKindRef(bad).GetName();
                ADD_FAILURE() << bad;
            } catch (const radurad::Exception& e) {
                EXPECT_EQ(std::string(e.text()), E("IDErrorNoreport"));
            }
        }
        EXPECT_THROW(CReportKindRef(14).CreateReport({}), radurad::Exception);

        // The factory of the kind at the position makes the report from the criteria.
        CReportOutputOptions criteria;
        criteria.option = 7;
        auto report = CReportKindRef(0).CreateReport(criteria);
        ASSERT_TRUE(report);
        // Position 0 holds key "1", the kind registered last, hence code 13. The single entry also
        // shows that no other factory ran.
        EXPECT_EQ(madeFor, std::vector<uint32_t>{13});
        EXPECT_TRUE(Holds(report->Parameters(), "option", int32_t{7}));
        EXPECT_TRUE(CReportKindRef(5).CreateDialog());

        // Destroying a kind takes it out of the list.
        kinds[5].reset();  // "2", call by port
        // Index 5 of the vector was position 1 of the list. Once it is gone the later kinds move
        // up by one, so call by mailbox goes from position 2 to 1.
        EXPECT_STREQ(CReportKindRef(1).GetName(), "call by mailbox");
    }
    // The list head is null only if each destructor has unlinked its kind, including those
    // destroyed at the end of the block.
    EXPECT_EQ(CReportKind::Head(), nullptr);
}

// The limits follow from the configured number length: three digits allow 100 to 999, four allow
// 1000 to 9999.
TEST_F(console_reports_Kinds, MailboxRangesAreCheckedAgainstTheNumbering) {
    struct Case {
        const char* name;
        uint8_t mailboxLength;
        int32_t first, last;
        bool all;
        std::string error;  // empty: accepted
    };
    const std::string range3 = "The mailbox numbers must lie between 100 and 999.";
    const std::string range4 = "The mailbox numbers must lie between 1000 and 9999.";
    // Each refused row breaks one rule. 200 to 150 lies within the limits, so only the order is
    // wrong; 999 fails with four digits though it would pass with three. With all set, even 0 and
    // -5 are accepted.
    const Case cases[] = {
        {"first below", 3, 99, 200, false, range3},
        {"last above", 3, 100, 1000, false, range3},
        {"reversed", 3, 200, 150, false, E("IDErrorMbxRangeOrder")},
        {"one mailbox", 3, 100, 100, false, ""},
        {"all mailboxes, numbers ignored", 3, 0, -5, true, ""},
        {"four digits", 4, 999, 1200, false, range4},
        {"four digits accepted", 4, 1000, 9999, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length has to be in place before the report is constructed, because the constructor
        // does the check.
        Admin(0, 0, c.mailboxLength);
        try {
            // Reaching the next line means the range was accepted, which is right only for a row
            // without an error text.
            RangeReport r(c.first, c.last, c.all);
            EXPECT_EQ(c.error, "");
        } catch (const radurad::Exception& e) {
            EXPECT_EQ(std::string(e.text()), c.error);
        }
    }
}

// A run becomes a single placeholder however long it is, so "100" gives one %d and not three. A
// foreign %s therefore leaves three placeholders for two numbers, and the checked formatting
// refuses it.
TEST_F(console_reports_Kinds, RangeFormatsReplaceEveryRunOfDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"between 100 and 999.", "between %d and %d."},
        {"no digits here", "no digits here"},
        {"ends with 42", "ends with %d"},
        {"7", "%d"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MakeRangeFormat(in), out);
    // A translation with its own placeholders does not become a format.
    EXPECT_FALSE(text::FormatChecked(MakeRangeFormat("%s 100 999"), {100, 999}));
}

TEST_F(console_reports_Kinds, RequestsCarryTheReportsSelection) {
    Admin(0, 0);
    CReportRequest request;
    // The request starts with leftovers, here a link to itself, so that a field GetRequest fails
    // to reset shows up.
    request.next = &request;
    request.mailbox = 5;
    request.firstMailbox = 1;
    TestReport base(23);
    base.GetRequest(request);
    EXPECT_EQ(request.reportCode, 23u);
    EXPECT_EQ(request.next, nullptr);
    EXPECT_EQ(request.mailbox, CReportRequest::kNoMailbox);
    EXPECT_EQ(request.allMailboxes, 0);
    EXPECT_EQ(request.firstMailbox, 0);
    EXPECT_EQ(request.lastMailbox, 0);

    // The same request is used again, so each call must overwrite what the one before it left.
    RangeReport(101, 110, false).GetRequest(request);
    EXPECT_EQ(request.reportCode, 25u);
    EXPECT_EQ(request.allMailboxes, 0);
    EXPECT_EQ(request.firstMailbox, 101);
    EXPECT_EQ(request.lastMailbox, 110);

    RangeReport(101, 110, true).GetRequest(request);
    // With all mailboxes chosen the limits 101 and 110 are dropped and both fields go back to 0.
    EXPECT_EQ(request.allMailboxes, 1);
    EXPECT_EQ(request.firstMailbox, 0);
    EXPECT_EQ(request.lastMailbox, 0);
}

// In these rows countries 2 and 6 turn the European date off and 0, 1 and 3 leave it on. Full time
// needs clock format 1 exactly: the row with 2 expects false.
TEST_F(console_reports_Kinds, LoadingReadsTheBufferAndQueuesDateFormats) {
    struct Case {
        uint16_t country;
        uint8_t clock;
        bool european;
        bool fullTime;
    };
    const Case cases[] = {
        {2, 0, false, false}, {6, 1, false, true}, {0, 1, true, true}, {1, 2, true, false}, {3, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        Admin(c.country, c.clock);
        TestReport report(21);
        CDataBuffer buffer(3);
        buffer[0] = 1;
        buffer[1] = 2;
        buffer[2] = 3;
        report.LoadFromBuffer(buffer);
        EXPECT_EQ(report.read, (std::vector<uint8_t>{1, 2, 3}));
        // The report refers to the caller's buffer itself, not to a copy of it.
        EXPECT_EQ(report.LoadedBuffer(), &buffer);
        EXPECT_TRUE(Holds(report.Parameters(), "EuropeanDate", c.european));
        EXPECT_TRUE(Holds(report.Parameters(), "FullTimeBase", c.fullTime));
    }
    // The range parameters follow the range.
    RangeReport range(120, 130, false);
    // Setting the range parameters also opens the template, so the recorded file name is checked
    // first.
    range.SetRangeParameters();
    EXPECT_EQ(range.opened, "range3.rpt");
    EXPECT_TRUE(Holds(range.Parameters(), "P_SMailbox", int32_t{120}));
    EXPECT_TRUE(Holds(range.Parameters(), "P_EMailbox", int32_t{130}));
    // The text is queued for a limited range too, and its leading space belongs to the value.
    EXPECT_TRUE(Holds(range.Parameters(), "All_mailboxes", std::string(" (all mailboxes)")));
}

// A first value of -1 ends the enumeration even if a second one follows, so {-1, 5} yields
// nothing. Zero is an ordinary value, and equal values are both delivered.
TEST_F(console_reports_Kinds, ValueEnumeratorsStopAtMinusOne) {
    const std::pair<std::pair<int32_t, int32_t>, std::vector<int32_t>> cases[] = {
        {{-1, -1}, {}}, {{3, -1}, {3}}, {{3, 5}, {3, 5}}, {{-1, 5}, {}}, {{0, 0}, {0, 0}},
    };
    for (const auto& [values, expected] : cases) {
        CTwoValueEnumerator e(values.first, values.second);
        std::vector<int32_t> got;
        // The limit of five turns an enumerator that never ends into a failed comparison instead
        // of an endless loop.
        for (e.Begin(); e.IsValid() && got.size() < 5; e.Next()) got.push_back(e.Current());
        EXPECT_EQ(got, expected);
    }
    CTwoValueEnumerator& none = CTwoValueEnumerator::None();
    none.Begin();
    EXPECT_FALSE(none.IsValid());
}

TEST_F(console_reports_Kinds, DateTextsFollowCountryAndClock) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 104 and 2 mean March 2004.
    tm.tm_year = 104;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_isdst = -1;
    // The month name is asked for with a number counted from 1. The test stops here if the name is
    // not English, since the expected texts below contain it.
    const std::string march = ReportMonthName(3);
    ASSERT_EQ(march, "March");
    struct Case {
        uint16_t country;
        uint8_t clock;
        bool showTime;
        std::string text;
    };
    // With the time the year has four digits, without it two. Countries 2 and 6 put the month
    // first, country 1 the day.
    const Case cases[] = {
        {2, 0, true, "March-05-2004 02:07 PM"}, {1, 0, true, "05-March-2004 02:07 PM"},
        {1, 0, false, "05-March-04"},           {6, 0, false, "March-05-04"},
        {1, 1, true, "05-March-2004 14:07"},    {1, 2, true, "05-March-2004 14:07"},  // any non-zero clock byte
    };
    for (const Case& c : cases) {
        Admin(c.country, c.clock);
        EXPECT_EQ(CReportDate(tm, c.showTime).GetText(), c.text);
    }
    Admin(2, 0);
    EXPECT_EQ(CReportDate(tm, false).GetDayMonthText(), "March-05");
    Admin(1, 0);
    EXPECT_EQ(CReportDate(tm, false).GetDayMonthText(), "05-March");

    struct Time {
        int hour, minute;
        uint8_t clock;
        std::string text;
    };
    // On the 12-hour clock both 0 and 12 are written as 12, with AM for midnight and PM for noon.
    // Clock byte 2 gives 02:07 PM here although GetText writes 14:07 for it.
    const Time times[] = {
        {12, 30, 0, "12:30 PM"}, {0, 30, 0, "12:30 AM"}, {14, 7, 0, "02:07 PM"},
        {14, 7, 1, "14:07"},     {14, 7, 2, "02:07 PM"},  // only 1 is the 24-hour clock here
    };
    for (const Time& t : times) {
        Admin(1, t.clock);
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        EXPECT_EQ(CReportDate(tm, true).GetTimeText(), t.text);
    }
}

TEST_F(console_reports_Kinds, AdministrationValuesAreReadWithinTheTable) {
    std::vector<uint8_t> admin(7000, 0);
    admin[0] = 2;
    admin[3324] = 1;
    admin[4956] = 8;
    admin[6770] = 4;
    const char name[] = "Deutsch";
    // The last language name occupies the 32 bytes from 3720 to 3751. Its seven letters are copied
    // without a terminating zero, so the reader has to end the name at the 0xFF filling.
    std::fill(admin.begin() + 3720, admin.begin() + 3752, 0xFF);
    std::copy(name, name + 7, admin.begin() + 3720);
    ReportAdminValues v = ReadReportAdminValues(admin);
    EXPECT_EQ(v.countryCode, 2);
    EXPECT_EQ(v.clockFormat, 1);
    EXPECT_EQ(v.longDistanceLength, 8);
    EXPECT_EQ(v.mailboxNumberLength, 4);
    ASSERT_EQ(v.promptLanguages.size(), 10u);
    EXPECT_EQ(v.promptLanguages[9], "Deutsch");
    // A table cut short keeps the defaults of what it does not hold.
    v = ReadReportAdminValues(std::span<const uint8_t>(admin.data(), 3700));
    // 3700 bytes still hold offsets 0 and 3324 but none of 3720, 4956 and 6770. The mailbox length
    // thus falls back to 3, the long-distance length to 0 and the last language to an empty entry,
    // which must still exist.
    EXPECT_EQ(v.countryCode, 2);
    EXPECT_EQ(v.clockFormat, 1);
    EXPECT_EQ(v.mailboxNumberLength, 3);
    EXPECT_EQ(v.longDistanceLength, 0);
    EXPECT_EQ(v.promptLanguages[9], "");
}
