// The report field conversions and record layouts, on well-formed, damaged
// and short input.
#include "console/reports/report_fields.h"
#include "console/reports/report_records.h"
#include "tools/unitsim/handlers_reports.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace reports;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes ints so that characters and values above 0x7F can be mixed in one list without narrowing
// errors; each value is cut to its low eight bits.
Bytes B(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

// Copies the characters alone, without a terminator or pad byte, to make fields that are filled to
// their end.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace

// Text and number are read from the same bytes but stop at different places. {0x10, 0x2A, 0x3F}
// gives the text "102*3", while the number ends before the "*" at 102. 9999999999 is beyond 32
// bits and is held at 0xFFFFFFFF instead of wrapping round.
TEST(console_reports_Fields, PackedDigitsGiveTextAndNumber) {
    struct Case {
        Bytes field;
        std::string text;
        uint32_t number;
    };
    const Case cases[] = {
        {B({0x12, 0x3F, 0x45}), "123", 123},                             // a low nibble 0xF ends after the high digit
        {B({0xF1, 0x23}), "", 0},                                        // a byte of 0xF0 or above ends before it
        {B({0x12, 0xF0}), "12", 12},                                     //
        {B({0xAB, 0xCD, 0xE1}), "*#ABC1", 0},                            // symbols, no leading digit
        {B({0x10, 0x2A, 0x3F}), "102*3", 102},                           // the number stops at the first symbol
        {B({}), "", 0},                                                  // an empty field
        {B({0x99, 0x99, 0x99, 0x99, 0x99}), "9999999999", 0xFFFFFFFFu},  // beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BcdDigitText(c.field), c.text);
        EXPECT_EQ(BcdNumber(c.field), c.number);
    }
}

TEST(console_reports_Fields, NamesEndAtTheFirstPadByte) {
    struct Case {
        Bytes field;
        std::string text;
    };
    const Case cases[] = {
        {B({'B', 'o', 'b', 0xFF, 0xFF}), "Bob"},
        {Text("Alice"), "Alice"},  // no pad byte: the whole field
        {B({0xFF, 'x', 'y'}), ""},
        {B({'A', 'n', 0, 0, 0}), "An"},  // zero-padded, as the console writes some
        {B({0, 'x'}), ""},
        {B({}), ""},
        // The unit's code page (Windows-1252) read as UTF-8, as the report
        // engine reads its texts.
        {B({'C', 'a', 'f', 0xE9, ' ', 'M', 0xFC, 'l', 'l', 'e', 'r', 0xFF}), "Caf\u00e9 M\u00fcller"},
        {B({0x80, '5', 0x96, 0x9F}), "\u20ac5\u2013\u0178"},
        {B({0xC3}), "\u00c3"},               // a lone lead byte is a letter of the code page
        {Text("D\u00fcrer"), "D\u00fcrer"},  // a name stored as UTF-8 stays as it is
    };
    for (const Case& c : cases) EXPECT_EQ(NameText(c.field), c.text);
}

// An empty text is a good result for a field of pad bytes only, so refusal has to be a separate
// state, the empty optional.
TEST(console_reports_Fields, DialSequencesConvertOrFail) {
    struct Case {
        const char* name;
        Bytes field;
        bool packed;
        std::optional<std::string> text;
    };
    // The nibbles above 0xB read differently here than in BcdDigitText: {0xAB, 0xC1, 0xDE} gives
    // "*#T1,;", where C, D and E are "T", "," and ";" instead of letters A to C. The two
    // converters cannot replace each other.
    const Case cases[] = {
        {"packed digits", B({0x55, 0x51, 0x2F, 0xFF}), true, "55512"},
        {"packed symbols", B({0xAB, 0xC1, 0xDE, 0xFF}), true, "*#T1,;"},
        {"packed, all pad", B({0xFF, 0xFF}), true, ""},
        {"packed, no end", B({0x12, 0x34}), true, "1234"},
        {"codes", B({0x00, 0x09, 0x0A, 0x0B, 0xFF, 0x01}), false, "09*#"},
        {"codes, one without a dial character", B({0x01, 0x20, 0xFF}), false, std::nullopt},
        {"codes without end", B({0x01, 0x02}), false, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.packed ? DialSequenceText(c.field) : DialCodeText(c.field), c.text);
    }
    // Transfer codes stop after 16 codes and refuse a code without a character.
    Bytes seventeen(17, 0x01);
    EXPECT_EQ(TransferCodeText(seventeen), std::string(16, '1'));
    // One code without a character refuses the whole sequence; the "1" before it is not returned.
    EXPECT_EQ(TransferCodeText(B({0x01, 0x99, 0xFF})), std::nullopt);
}

TEST(console_reports_Fields, DeviceTimesAreValidEmptyOrRefused) {
    struct Case {
        Bytes field;
        DeviceTime::State state;
    };
    // The bytes are year, month, day, hour and minute. A 0 or 0xFF in either month or day is
    // enough to make the time empty, even when the other bytes are filled.
    const Case cases[] = {
        {B({7, 0, 15, 10, 30}), DeviceTime::State::kEmpty}, {B({7, 0xFF, 15, 10, 30}), DeviceTime::State::kEmpty},
        {B({7, 2, 0, 10, 30}), DeviceTime::State::kEmpty},  {B({7, 2, 0xFF, 10, 30}), DeviceTime::State::kEmpty},
        {B({7, 2, 15, 10, 30}), DeviceTime::State::kValid},
    };
    for (const Case& c : cases) {
        auto stamp = ReadDeviceStamp(c.field);
        // Empty times are still read as a stamp. Only a field that is too short gives none, and
        // the state is decided in the second step.
        ASSERT_TRUE(stamp);
        EXPECT_EQ(ToDeviceTime(*stamp).state, c.state);
    }
    // The stamp is taken as local time, so reading it back with localtime_r gives the same clock
    // time. The year byte counts from 2000, and the seconds, which the field lacks, are 0.
    const DeviceTime t = ToDeviceTime(*ReadDeviceStamp(B({7, 2, 15, 10, 30})));
    std::tm local{};
    localtime_r(&t.value, &local);
    EXPECT_EQ(local.tm_year + 1900, 2007);
    EXPECT_EQ(local.tm_mon + 1, 2);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 10);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(local.tm_sec, 0);
    // Fewer than five bytes are no time at all.
    EXPECT_FALSE(ReadDeviceStamp(B({7, 2, 15, 10})));
}

TEST(console_reports_Fields, DateStampsCountDaysWithoutValidityTest) {
    struct Case {
        DeviceStamp stamp;
        double value;
    };
    // Whole days are counted from a fixed start and the time is the fraction: 12:00 adds 0.5 and
    // 18:00 adds 0.75. Months and days out of range roll over instead of being refused, so day 0
    // of March 2008 is 29 February, 39507.
    const Case cases[] = {
        {{2000, 1, 1, 0, 0}, 36526.0},   {{2000, 1, 1, 12, 0}, 36526.5},
        {{2004, 3, 5, 18, 0}, 38051.75}, {{2007, 13, 1, 0, 0}, 39448.0},  // month 13: January 2008
        {{2008, 0, 1, 0, 0}, 39417.0},                                    // month 0: December 2007
        {{2008, 3, 0, 0, 0}, 39507.0},                                    // day 0: the last day of February
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ToDateValue(c.stamp), c.value);
}

TEST(console_reports_Fields, MailboxRangesAndCallTypes) {
    // Lengths 2 to 5 give all numbers with that many digits. Any other length tested here falls
    // back to the range of three digits.
    const std::pair<uint8_t, MailboxRange> ranges[] = {
        {2, {10, 99}},   {3, {100, 999}}, {4, {1000, 9999}}, {5, {10000, 99999}},
        {0, {100, 999}}, {1, {100, 999}}, {6, {100, 999}},
    };
    for (const auto& [length, range] : ranges) {
        EXPECT_EQ(MailboxRangeOf(length).first, range.first) << int(length);
        EXPECT_EQ(MailboxRangeOf(length).last, range.last) << int(length);
    }
    struct Call {
        std::string dialled;
        uint8_t longDistance;
        int type;
    };
    // The short-number test comes before the long-distance length: "12345" stays -1 even with a
    // length of 3, which it exceeds. Six digits with a length of 0 are past that test and give 1.
    const Call calls[] = {
        {"12345", 0, -1}, {"12345", 3, -1}, {"12345678", 8, 1}, {"1234567", 8, 0}, {"123456", 0, 1}, {"", 8, -1},
    };
    for (const Call& c : calls) EXPECT_EQ(CallTypeOf(c.dialled, c.longDistance), c.type) << c.dialled;
}

TEST(console_reports_Fields, RecordViewRefusesFieldsBeyondTheBytes) {
    const Bytes bytes = B({1, 2, 3, 4, 5});
    const ReportRecordView v(bytes);
    // Values are stored low byte first, so 1, 2, 3, 4 reads as 0x04030201. Offset 1 is the last at
    // which four of the five bytes remain, and offset 2 gives no value.
    EXPECT_EQ(v.U32(0), 0x04030201u);
    EXPECT_EQ(v.U32(1), 0x05040302u);
    EXPECT_FALSE(v.U32(2));
    EXPECT_EQ(v.U16(3), 0x0504);
    EXPECT_FALSE(v.U16(4));
    EXPECT_FALSE(v.Byte(5));
    // An empty range right at the end is allowed, but one that starts beyond the end is not, even
    // with length 0.
    EXPECT_TRUE(v.At(5, 0));
    EXPECT_FALSE(v.At(6, 0));
    // 1 + SIZE_MAX wraps to 0, so a check that adds offset and length would accept this range.
    EXPECT_FALSE(v.At(1, SIZE_MAX));  // no wrap-around
}

// Encodes a call with the simulator and decodes it again, so both sides must agree on the layout.
// The year 9 comes back as 2009, and the negative connect time shows that this field is signed.
TEST(console_reports_Records, CallAccountRecordsDecodeToTheUnitsValues) {
    unitsim::ReportCall call;
    call.mailbox = 123;
    call.year = 9;
    call.month = 12;
    call.day = 31;
    call.hour = 23;
    call.minute = 59;
    call.kind = 3;
    call.dialled = "0049*301#";
    call.port = 23;
    call.exitStatus = 1;
    call.connectTime = -5;
    auto record = DecodeCallAccountRecord(unitsim::callAccountRecord(call));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mailbox, 123u);
    EXPECT_EQ(record->time.year, 2009);
    EXPECT_EQ(record->time.month, 12);
    EXPECT_EQ(record->time.day, 31);
    EXPECT_EQ(record->time.hour, 23);
    EXPECT_EQ(record->time.minute, 59);
    EXPECT_EQ(record->kind, 3);
    EXPECT_EQ(record->dialled, "0049*301#");
    EXPECT_EQ(record->port, 23);
    EXPECT_EQ(record->exitStatus, 1);
    EXPECT_EQ(record->connectTime, -5);
    // A full 32-digit number fills the field without an end nibble.
    call.dialled = std::string(32, '7');
    // 32 digits at two per byte take up 16 bytes, so the decoder has to stop at the field's end by
    // itself and not run on into the next field.
    EXPECT_EQ(DecodeCallAccountRecord(unitsim::callAccountRecord(call))->dialled, std::string(32, '7'));
}

TEST(console_reports_Records, DamagedCallAccountRepliesAreRefusedWhole) {
    const auto calls = unitsim::sampleCalls(105);
    const Bytes good = unitsim::callAccountData(calls);
    ASSERT_TRUE(DecodeCallAccountData(good));
    EXPECT_EQ(DecodeCallAccountData(good)->records.size(), 2u);

    Bytes shortByOne(good.begin(), good.end() - 1);
    Bytes headerOnly(good.begin(), good.begin() + 12);  // counts two records
    Bytes shortHeader(good.begin(), good.begin() + 7);
    // The count lies in bytes 6 and 7, low byte first: 2001 is 0x07D1, stored as 0xD1 and 0x07.
    // The reply is then filled up to 12 + 2001 * 32 = 64044 bytes, so its length matches the count
    // and only the count itself can be the reason for refusal.
    Bytes tooMany = unitsim::callAccountData({});
    tooMany[6] = 2001 & 0xFF;
    tooMany[7] = 2001 >> 8;
    tooMany.resize(12 + 2001 * 32, 0);
    for (const Bytes* bad : {&shortByOne, &headerOnly, &shortHeader, &tooMany})
        EXPECT_FALSE(DecodeCallAccountData(*bad)) << bad->size();
    // One byte less than the 32 of a full record.
    EXPECT_FALSE(DecodeCallAccountRecord(Bytes(31, 0)));

    // An empty reply with its header decodes to no records.
    auto empty = DecodeCallAccountData(unitsim::callAccountData({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->records.empty());
}

TEST(console_reports_Records, MailboxListIgnoresAPartialEntry) {
    Bytes list = unitsim::mailboxList({101, 2345, 99999});
    // A single byte after the last full entry is dropped, and the three mailboxes before it are
    // kept.
    list.push_back(0x12);
    EXPECT_EQ(DecodeMailboxList(list), (std::vector<uint32_t>{101, 2345, 99999}));
    // Two bytes are still too few for one entry, so the list is empty rather than an error.
    EXPECT_TRUE(DecodeMailboxList(B({0x10, 0x1F})).empty());
}
