// The custom-service model: the unit's two tables into nodes and links and
// back, with the outside-number entries allocated, reused and freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_codec.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/bcd.h"
#include "tests/console/editors/support/editors_env.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace customservice {
namespace {

using Bytes = std::vector<unsigned char>;

// Every character 6 pixels wide, bold 7; lines 10 pixels tall.
class FixedMetrics : public INodeTextMetrics {
public:
    // The height is a constant 10 whatever the text, so the sums in BoxGeometry can be done by
    // hand: a bold "No. 12" is 6 x 7 = 42 wide, a plain "Holiday" 7 x 6 = 42.
    TextSize Measure(const std::string& text, bool bold) const override {
        return {static_cast<int>(text.size()) * (bold ? 7 : 6), 10};
    }
};

// The two raw tables as the editor takes them. Filled with 0xFF they stand for a unit with no
// services and no outside numbers. Copying a Tables copies both vectors, which is how the tests
// take a snapshot to compare with after an encoding.
struct Tables {
    Bytes services = Bytes(kTableSize, 0xFF);
    Bytes outside = Bytes(kOutsideTableSize, 0xFF);
    // Service numbers start at 1, so record 1 lies at offset 0 and a number of 0 would point
    // before the table. The pointer goes into the vector and holds only until the vector is
    // reassigned.
    unsigned char* record(int number) { return services.data() + kRecordSize * (number - 1); }
    // Entry indexes start at 0, unlike service numbers, and are the same values the records store
    // in their parameter bytes.
    unsigned char* entry(int index) { return outside.data() + kOutsideEntrySize * index; }
    // An entry is free when all its bytes are 0xFF; a single other byte makes it a used one.
    bool EntryFree(int index) {
        for (int i = 0; i < kOutsideEntrySize; ++i)
            if (entry(index)[i] != 0xFF) return false;
        return true;
    }
    std::string Number(int index) {
        // Zeroed first, so the text stays terminated however few digits the decoder writes.
        char digits[33] = {};
        CEncoderDecoder().DecodeBCDOutsideNo(entry(index), digits, 16);
        return digits;
    }
};

// Copies both tables out of the simulated unit, which is local to this function, so a test can
// alter them freely.
Tables UnitTables(int layout) {
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
    Tables t;
    t.services = *unit.find(unitsim::table::kCustomServices);
    t.outside = *unit.find(unitsim::table::kOutsideNumbers);
    return t;
}

// A menu record with key 5 transferring to an outside number in entry index.
void MenuWithOutside(Tables& t, int number, int index, const char* dial) {
    // Bytes 1 to 33 of the record are left as they are, so a caller's value there survives;
    // DeletedServiceFreesItsEntryAndClearsTheRecord calls this a second time on a record it has
    // already used.
    unsigned char* r = t.record(number);
    // 146 bytes from 34 reach up to byte 179, just before the two 32-bit values written at 180 and
    // 184.
    std::memset(r + 34, 0xFF, 146);
    r[0] = kRecordMenu;
    r[34] = 254;
    r[35] = 3;
    r[36] = 1;
    r[37] = 6;
    r[38] = 1;
    r[39] = 0;
    // The fill above left 0xFF in the operation bytes. Code 0 is the one with the "Not set" text,
    // so the twelve keys start without an operation and only key 5 gets one.
    for (int k = 0; k < 12; ++k) r[44 + k] = 0;
    r[44 + 5] = opcode::kOutside;
    // Operations take one byte per key from 44, parameters four bytes per key from 56. Key 5
    // therefore has its operation at 49 and its entry index at 76, which the tests below write as
    // 56 + 20.
    r[56 + 4 * 5] = static_cast<unsigned char>(index);
    // The entry must hold a number as well as being named by the record, so that the tests can
    // tell a kept or rewritten entry from a free one.
    CEncoderDecoder().EncodeBCDOutsideNo(t.entry(index), dial, 16);
    PutLE32(r + 180, 0);
    PutLE32(r + 184, 0);
}

class CustomServiceCodec : public ::testing::Test {
protected:
    // Labels and operation names come from the installed texts, and the tests compare them with
    // English strings, so the texts have to be there before an editor or node is made.
    void SetUp() override { editorstest::InstallTexts(); }
    // Editors get a pointer to this object. As a fixture member it outlives the editors, which are
    // locals of the test bodies.
    FixedMetrics m_metrics;
};

// Decoding and encoding without an edit in between must give back the same bytes in both tables,
// for three unit layouts.
TEST_F(CustomServiceCodec, FullUnitDecodesAndEncodesBackByteIdentical) {
    for (int layout : {10, 11, 20}) {
        SCOPED_TRACE(layout);
        Tables t = UnitTables(layout);
        // Taken before decoding, because decoding may itself write to the outside table when it
        // frees entries that no record names.
        const Tables original = t;
        CCustomServiceEditor editor(&m_metrics);
        int modified = 0;
        editor.SetModifiedHandler([&] { ++modified; });
        ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
        EXPECT_EQ(t.outside, original.outside) << "no entry is an orphan";
        ASSERT_EQ(editor.Nodes().size(), 6u);
        // Encoding writes into the same tables it was decoded from. The old records there tell it
        // which outside entry a slot already owns, so unchanged slots keep their index.
        const EncodeResult first = editor.EncodeCustomServices(t.services, t.outside);
        ASSERT_TRUE(first.ok()) << first.Message();
        EXPECT_EQ(t.services, original.services);
        EXPECT_EQ(t.outside, original.outside);
        EXPECT_FALSE(first.changed);
        // A second encoding without changes leaves both tables alone too.
        EXPECT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
        EXPECT_EQ(t.services, original.services);
        EXPECT_EQ(t.outside, original.outside);
        // Neither loading nor saving counts as an edit, so the handler must not have been called
        // in the whole round trip.
        EXPECT_EQ(modified, 0);
    }
}

TEST_F(CustomServiceCodec, DecodedNodesCarryTheRecords) {
    Tables t = UnitTables(20);
    CCustomServiceEditor editor(&m_metrics);
    std::vector<std::pair<int, int>> added;
    // The handler is called once per decoded service, in rising service number. Numbers without a
    // record, here 6 to 9, are passed over.
    editor.SetNodeAddedHandler([&](int kind, int number) { added.emplace_back(kind, number); });
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    EXPECT_EQ(added,
              (std::vector<std::pair<int, int>>{
                  {kNodeMenu, 1}, {kNodeDay, 2}, {kNodeTime, 3}, {kNodeDate, 4}, {kNodePassword, 5}, {kNodeMenu, 10}}));

    auto* menu = dynamic_cast<CMenuTransferFunction*>(editor.FindNode(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_name, "Main menu");
    EXPECT_EQ(menu->m_promptPosition, 1);
    // A label is built from the key, the operation and the parameter, joined by colons. It is more
    // than display text: the encoder reads the operation and number back from it, as the tests
    // that edit labels show.
    EXPECT_EQ(menu->m_entries[1].label, "1:Transfer to Mailbox:101");
    EXPECT_EQ(menu->m_entries[3].label, "3:Go to Custom Service:2");
    EXPECT_TRUE(menu->m_entries[3].linked);
    EXPECT_EQ(menu->m_entries[3].target, 2);
    // The record itself holds just an entry index for this key; the digits shown come from the
    // outside table.
    EXPECT_EQ(menu->m_entries[5].label, "5:Transfer to Outside Number:0049301234567");
    EXPECT_FALSE(menu->m_entries[9].shown);  // no operation
    EXPECT_EQ(menu->m_entries[12].label, "No input:Transfer to Operator");
    EXPECT_EQ(menu->m_box.left, 40);
    EXPECT_GT(menu->m_box.Width(), 1);

    auto* date = editor.FindNode(4);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->m_rows[1].name, "Leap day");
    EXPECT_EQ(date->m_rows[1].from, "29 Feb");
    EXPECT_EQ(date->m_rows[2].to, "26 Dec");
    EXPECT_EQ(date->m_rows[2].parameter, "T0800123456");
    // A period limit that is not set reads as this text, and the encoder turns the same text back
    // into two 255 bytes.
    EXPECT_EQ(date->m_rows[3].from, "Not set");
    EXPECT_EQ(date->m_entries[5].label, "Other dates:Go to Custom Service:2");

    auto* time = editor.FindNode(3);
    EXPECT_EQ(time->m_rows[1].to, "17:30");
    EXPECT_EQ(time->m_entries[1].label, "Afternoon:Transfer to Extension:2002");

    auto* pw = dynamic_cast<CPasswordFunction*>(editor.FindNode(5));
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->m_rows[1].password, "987654321012");
    EXPECT_EQ(pw->m_repetitions, 2);
    EXPECT_EQ(pw->m_entries[7].label, "Failure:Disconnect");
    // The description is built from the node's contents, which include passwords in clear in
    // m_rows, so it has to leave them out.
    EXPECT_EQ(pw->GetDescription().find("1234"), std::string::npos) << "passwords never show";

    CFunction* full = editor.FindNode(10);
    // A 32-character name is read in full, while the display name is cut to its first 20
    // characters.
    EXPECT_EQ(full->m_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(full->GetDisplayName(), "ABCDEFGHIJKLMNOPQRST");

    // Links: menu keys 3, 4, 6; day 0; time period 0; date outside entry.
    EXPECT_EQ(editor.Links().size(), 6u);
    // The menu's keys 5 and 8, the day's holiday, the date's Christmas.
    EXPECT_EQ(editor.CountOutsideTransfers(0), 4);
    // The argument does not pick an outside entry: the four slots counted for 0 hold different
    // numbers, such as 0049301234567 and T0800123456.
    EXPECT_EQ(editor.CountOutsideTransfers(1), 2);
}

TEST_F(CustomServiceCodec, UnreferencedOutsideEntryIsFreedOnDecode) {
    Tables t = UnitTables(20);
    // Gives entry 5 a number that no record refers to, which makes it an orphan for the decoder to
    // free.
    CEncoderDecoder().EncodeBCDOutsideNo(t.entry(5), "12345", 16);
    // An index past the table shows an empty number and reads nothing outside it.
    t.record(1)[56 + 4 * 8] = 200;
    // Made without text metrics: decoding works without them, and the tests that do not look at
    // boxes leave them out.
    CCustomServiceEditor editor;
    std::string trace;
    editor.SetTraceHandler([&](const std::string& line) { trace += line; });
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    EXPECT_TRUE(t.EntryFree(5));
    EXPECT_TRUE(t.EntryFree(1)) << "no slot names entry 1 any more";
    EXPECT_NE(trace.find("Invalid CSO index: 5"), std::string::npos);
    // With an empty number the label ends after the operation, with no trailing colon.
    EXPECT_EQ(editor.FindNode(1)->m_entries[8].label, "8:Transfer to Outside Number");
}

TEST_F(CustomServiceCodec, OutsideEntriesAreReusedFreedAndTaken) {
    Tables t;
    MenuWithOutside(t, 7, 3, "5550100");
    CEncoderDecoder().EncodeBCDOutsideNo(t.entry(0), "999", 16);  // an orphan
    CCustomServiceEditor editor;
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    // Decoding has freed the orphan. The last step of this test relies on it, since entry 0 must
    // be free to be the first one taken.
    ASSERT_TRUE(t.EntryFree(0));
    // The reference stays good through all the encodings below, as no node is added or removed.
    CFunction& node = *editor.FindNode(7);

    // Unchanged: keeps entry 3. Edited: rewritten in the same entry.
    ASSERT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
    EXPECT_EQ(t.record(7)[56 + 20], 3);
    // Editing the label is enough to change the stored number; there is no separate field to keep
    // in step for this key.
    node.m_entries[5].label = "5:Transfer to Outside Number:T123";
    EncodeResult r = editor.EncodeCustomServices(t.services, t.outside);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(t.record(7)[56 + 20], 3);
    EXPECT_EQ(t.Number(3), "T123");

    // Another operation frees the entry; back to an outside number takes the first free one.
    node.m_entries[5].label = "5:Disconnect";
    ASSERT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
    EXPECT_TRUE(t.EntryFree(3));
    EXPECT_EQ(t.record(7)[44 + 5], 7);
    node.m_entries[5].label = "5:Transfer to Outside Number:4711";
    ASSERT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
    // Entries 0 and 3 are both free by now. The search starts at the lowest index, so the slot
    // gets 0 and not its former entry 3.
    EXPECT_EQ(t.record(7)[56 + 20], 0);
    EXPECT_EQ(t.Number(0), "4711");
}

TEST_F(CustomServiceCodec, DeletedServiceFreesItsEntryAndClearsTheRecord) {
    Tables t;
    MenuWithOutside(t, 7, 2, "5550100");
    // A value other than 0xFF in byte 1, to show that clearing the record leaves this byte alone.
    t.record(7)[1] = 0x42;
    CCustomServiceEditor editor;
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    // Removing the node is all a deletion takes: the encoder finds a record with no node for its
    // number, frees the outside entries it names and clears it.
    editor.Nodes().clear();
    const EncodeResult r = editor.EncodeCustomServices(t.services, t.outside);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(t.EntryFree(2));
    Bytes cleared(kRecordSize, 0xFF);
    cleared[1] = 0x42;
    EXPECT_EQ(Bytes(t.record(7), t.record(7) + kRecordSize), cleared);

    // A service of another kind under the same number takes new entries.
    MenuWithOutside(t, 7, 2, "5550100");
    // The tables were rebuilt by hand, so they are decoded again before the node is swapped for
    // one of another kind.
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    editor.Nodes().clear();
    auto day = std::make_unique<CDayFunction>(7);
    day->m_rows[7].operation = cstext::Outside();
    day->m_rows[7].parameter = "777";
    editor.Nodes().push_back(std::move(day));
    ASSERT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
    EXPECT_EQ(t.record(7)[0], kRecordDay);
    EXPECT_EQ(t.record(7)[70], 0) << "entry 2 was freed first, then entry 0 was the first free one";
    EXPECT_EQ(t.Number(0), "777");
    EXPECT_TRUE(t.EntryFree(2));
}

TEST_F(CustomServiceCodec, FullOutsideTableChangesNothing) {
    Tables t;
    for (int i = 0; i < kOutsideEntries; ++i) {
        // Twelve keys to a menu, so each entry gets a slot of its own. Entry 13, for example, goes
        // to service 2, key 1, with its operation in byte 45 and its index in byte 60.
        const int number = 1 + i / 12;
        // Sets up a record once, when its first key comes up. The helper also points key 5 at
        // entry i; the loop replaces that when it gets to key 5.
        if (t.record(number)[0] != kRecordMenu) MenuWithOutside(t, number, i, "1");
        t.record(number)[44 + i % 12] = opcode::kOutside;
        t.record(number)[56 + 4 * (i % 12)] = static_cast<unsigned char>(i);
        CEncoderDecoder().EncodeBCDOutsideNo(t.entry(i), std::to_string(i).c_str(), 16);
    }
    CCustomServiceEditor editor;
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    // After decoding and before the new node, so the comparison below shows what the refused
    // encoding did.
    const Tables before = t;
    auto extra = std::make_unique<CMenuTransferFunction>(50);
    extra->m_entries[0].label = "0:Transfer to Outside Number:123";
    extra->m_entries[0].shown = 1;
    editor.Nodes().push_back(std::move(extra));
    const EncodeResult r = editor.EncodeCustomServices(t.services, t.outside);
    // One more number than the table can hold. The refusal must leave both tables untouched,
    // including the eleven or so menus that would have fitted, and the node keeps the user's
    // label.
    EXPECT_EQ(r.status, EncodeStatus::kOutsideTableFull);
    EXPECT_NE(r.Message().find("128"), std::string::npos);
    EXPECT_EQ(t.services, before.services);
    EXPECT_EQ(t.outside, before.outside);
    EXPECT_EQ(editor.FindNode(50)->m_entries[0].label, "0:Transfer to Outside Number:123");
}

TEST_F(CustomServiceCodec, GoToServiceNeedsAServiceNumber) {
    struct Case {
        const char* parameter;
        bool ok;
        unsigned char stored;
    };
    // Read as the node pages read it: up to the first character that is no
    // digit, after leading blanks.
    const Case cases[] = {{"1", true, 0},      {"100", true, 99},  {"0", false, 0},    {"101", false, 0},
                          {"abc", false, 0},   {"", false, 0},     {"-5", false, 0},   {"7x", true, 6},
                          {" 12", true, 11},   {"x7", false, 0},   {"0100", true, 99}, {"99999999999", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        Tables t;
        CCustomServiceEditor editor;
        ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
        auto day = std::make_unique<CDayFunction>(3);
        day->m_rows[7].operation = cstext::GoToService();
        day->m_rows[7].parameter = c.parameter;
        editor.Nodes().push_back(std::move(day));
        const Tables before = t;
        const EncodeResult r = editor.EncodeCustomServices(t.services, t.outside);
        EXPECT_EQ(r.ok(), c.ok);
        if (c.ok) {
            // In a day record the holiday row has its operation in byte 69 and its parameter in
            // byte 70.
            EXPECT_EQ(t.record(3)[69], opcode::kGoToService);
            EXPECT_EQ(t.record(3)[70], c.stored);
        } else {
            EXPECT_EQ(r.status, EncodeStatus::kBadServiceNumber);
            EXPECT_EQ(r.service, 3);
            EXPECT_NE(r.Message().find(c.parameter), std::string::npos);
            EXPECT_EQ(t.services, before.services) << "a refused encoding writes nothing";
        }
    }
}

TEST_F(CustomServiceCodec, BadOutsideNumberIsRefused) {
    Tables t;
    CCustomServiceEditor editor;
    ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
    auto menu = std::make_unique<CMenuTransferFunction>(1);
    // The no-input transfer is set through its own two fields here, not through the label of entry
    // 12, and the encoder checks the number there too. The X is not a dial character.
    menu->m_noInputOperation = cstext::Outside();
    menu->m_noInputParameter = "12X";
    editor.Nodes().push_back(std::move(menu));
    const Tables before = t;
    EXPECT_EQ(editor.EncodeCustomServices(t.services, t.outside).status, EncodeStatus::kBadOutsideNumber);
    EXPECT_EQ(t.services, before.services);
    EXPECT_EQ(t.outside, before.outside);
}

TEST_F(CustomServiceCodec, PeriodStartsAndEnds) {
    struct Case {
        bool date;
        const char* text;
        unsigned char first, second;
    };
    // The two bytes are month and day for a date, hour and minute for a time: "29 Feb" gives 2 and
    // 29, "23:59" gives 23 and 59. No year is stored, so 29 Feb is accepted while 30 Feb is not.
    // Text that cannot be read is stored as not set, 255 and 255, and does not make the encoding
    // fail.
    const Case cases[] = {
        {true, "29 Feb", 2, 29},     {true, "1 Jan", 1, 1},        {true, "31 Dec", 12, 31}, {true, "30 Feb", 255, 255},
        {true, "Not set", 255, 255}, {true, "soon", 255, 255},     {false, "00:00", 0, 0},   {false, "23:59", 23, 59},
        {false, "24:00", 255, 255},  {false, "Not set", 255, 255}, {false, "7", 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tables t;
        CCustomServiceEditor editor;
        ASSERT_TRUE(editor.DecodeCustomServices(t.services, t.outside));
        std::unique_ptr<CFunction> node;
        if (c.date)
            node = std::make_unique<CDateFunction>(9);
        else
            node = std::make_unique<CTimeFunction>(9);
        node->m_rows[0].from = c.text;
        editor.Nodes().push_back(std::move(node));
        ASSERT_TRUE(editor.EncodeCustomServices(t.services, t.outside).ok());
        EXPECT_EQ(t.record(9)[34 + 16], c.first);
        EXPECT_EQ(t.record(9)[34 + 17], c.second);
        EXPECT_EQ(t.record(9)[34 + 18], 255);  // the end, not set
        EXPECT_EQ(t.record(9)[34 + 19], 255);
    }
}

// Both directions check the table sizes first, since records are found by plain offsets into the
// tables.
TEST_F(CustomServiceCodec, WrongTableSizesAreRefused) {
    Bytes small(100, 0xFF), outside(kOutsideTableSize, 0xFF);
    CCustomServiceEditor editor;
    EXPECT_FALSE(editor.DecodeCustomServices(small, outside));
    EXPECT_EQ(editor.EncodeCustomServices(small, outside).status, EncodeStatus::kBadTables);
}

TEST_F(CustomServiceCodec, OperationTextsAndCodes) {
    // Each operation offered must survive the way from code to text and back, because labels carry
    // the text and records the code.
    for (unsigned char code : kOperationOrder) EXPECT_EQ(cstext::OperationCode(cstext::OperationText(code)), code);
    // A code without a text gives an empty string, and an unknown text gives code 0, so neither
    // direction fails.
    EXPECT_EQ(cstext::OperationText(15), "");
    EXPECT_EQ(cstext::OperationCode("no such operation"), 0);
    // The editor's own texts read the same as the enumeration texts.
    EXPECT_EQ(cstext::LinkedOperation(), cstext::GoToService());
    // An unset and an unlinked entry share the text of code 0.
    EXPECT_EQ(cstext::NotSet(), cstext::OperationText(0));
    EXPECT_EQ(cstext::Unlinked(), cstext::OperationText(0));
}

// ---- nodes ----

// A new node shows the entries its kind starts with: key 0, key * and no
// input of a menu, the rest of the year or day of a date or time node, the
// holiday of a day node, cancel, no input and failure of a password node.
TEST_F(CustomServiceCodec, NewNodesShowTheEntriesTheirKindStartsWith) {
    struct Case {
        std::unique_ptr<CFunction> node;
        std::vector<int> shown;
        int recordKind;
        std::string defaultName;
    };
    Case cases[] = {
        {std::make_unique<CMenuTransferFunction>(1), {0, 10, 12}, kRecordMenu, "Menu and transfer"},
        {std::make_unique<CDateFunction>(2), {5}, kRecordDate, "Date"},
        {std::make_unique<CTimeFunction>(3), {5}, kRecordTime, "Time of day"},
        {std::make_unique<CDayFunction>(4), {7}, kRecordDay, "Day of week"},
        {std::make_unique<CPasswordFunction>(5), {5, 6, 7}, kRecordPassword, "Password"},
    };
    // By reference, since the cases own their nodes through unique_ptr and cannot be copied.
    for (Case& c : cases) {
        std::vector<int> shown;
        for (int i = 0; i < kEntries; ++i)
            if (c.node->m_entries[static_cast<std::size_t>(i)].shown) shown.push_back(i);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(c.node->GetRecordKind(), c.recordKind);
        EXPECT_EQ(c.node->GetDisplayName(), c.defaultName);
        // The argument is the last entry counted, itself included, so with 0 the result is just
        // whether entry 0 is shown.
        EXPECT_EQ(c.node->CountShownEntries(0), c.node->m_entries[0].shown);
    }
    EXPECT_EQ(cases[4].node->m_entries[0].label, "");  // password entries start blank
    EXPECT_EQ(cases[3].node->m_entries[7].label, "Holiday");
    EXPECT_EQ(CFunction::RecordKindOf(7), -1);

    cases[0].node->m_name = "A name of twenty-five ch.";
    EXPECT_EQ(cases[0].node->GetDisplayName(), "A name of twenty-fiv");
    cases[0].node->m_entries[3].shown = 1;
    cases[0].node->Reset();
    // Reset hides all entries up to 12, including keys 0 and * and no input, which a new menu
    // starts with.
    EXPECT_EQ(cases[0].node->CountShownEntries(12), 0);
    EXPECT_EQ(cases[0].node->m_name, "");
}

TEST(CustomServiceNodes, DialStrings) {
    struct Case {
        const char* in;
        bool valid;
        const char* out;
    };
    const Case cases[] = {{"", true, ""},
                          {"0123456789*#T,;", true, "0123456789*#T,;"},
                          {"9t12", true, "9T12"},
                          {"12a", false, "12A"},
                          {"1 2", false, "1 2"}};
    for (const Case& c : cases) {
        // A copy, because the check changes its argument: it turns letters into capitals even when
        // it then refuses the text, as "12a" becoming "12A" shows.
        std::string text = c.in;
        EXPECT_EQ(IsValidDialString(text), c.valid) << c.in;
        EXPECT_EQ(text, c.out);
    }
}

// ---- geometry and links ----

TEST_F(CustomServiceCodec, BoxGeometry) {
    CDayFunction day(12);
    day.m_entries[7].shown = 1;  // the holiday alone in use
    day.m_name = "Day";
    const NodeLayout layout = LayoutNode(day, m_metrics);
    // Number label "No. 12" (6 bold chars = 42 wide, 10 tall); name 21 wide;
    // "Holiday" 42 + 20 connector = 62.
    EXPECT_EQ(layout.width, 62 + 10);
    // Two lines (20) are less than the turned label plus one line plus 1.
    EXPECT_EQ(layout.height, 42 + 10 + 1);
    // The right and bottom edges lie one past the layout size: 5 + 72 + 1 and 7 + 53 + 1.
    EXPECT_EQ(BoxAt(layout, 5, 7), (Rect{5, 7, 5 + 73, 7 + 54}));

    day.m_entries[7].shown = 0;
    const NodeLayout empty = LayoutNode(day, m_metrics);
    // With no entry shown the name alone sets the width, 3 x 7 = 21, plus 10 for the turned number
    // label. The height does not shrink, as the label still needs its 42.
    EXPECT_EQ(empty.width, 21 + 10);
    EXPECT_EQ(empty.height, 42 + 10 + 1);

    for (int d = 0; d < 8; ++d) day.m_entries[static_cast<std::size_t>(d)].shown = 1;
    const NodeLayout tall = LayoutNode(day, m_metrics);
    // The name line and eight entry lines make 90, now more than the 53 the turned label asks for,
    // so the lines decide the height.
    EXPECT_EQ(tall.height, 10 + 8 * 10);
    day.m_box = BoxAt(tall, 100, 200);
    // Anchors are worked out from m_box, so the box has to be set first.
    UpdateAnchors(day, m_metrics);
    EXPECT_EQ(day.m_entries[0].anchor, (Point{day.m_box.right, 200 + 10 + 5}));
    // Half a line into its own line: the name takes 200 to 209, entry 7 starts at 200 + 10 + 70 =
    // 280, and its middle is 285.
    EXPECT_EQ(day.m_entries[7].anchor, (Point{day.m_box.right, 200 + 80 + 5}));
    // The x of 0 lies left of the box at 100 and still hits, so the height decides. The name line
    // at 200 counts as entry 0, 231 falls in the third entry line and gives 2, and 291 is below
    // the last line.
    EXPECT_EQ(HitTestEntry(day, {0, 200}, m_metrics), 0);
    EXPECT_EQ(HitTestEntry(day, {0, 231}, m_metrics), 2);
    EXPECT_EQ(HitTestEntry(day, {0, 291}, m_metrics), -1);
}

TEST_F(CustomServiceCodec, LinksFollowTheEntries) {
    CCustomServiceEditor editor(&m_metrics);
    auto menu = std::make_unique<CMenuTransferFunction>(1);
    auto target = std::make_unique<CDayFunction>(2);
    target->m_box = {300, 100, 360, 160};
    menu->m_entries[0].shown = 1;
    FunctionEntry& key = menu->m_entries[4];
    key.shown = 1;
    key.linked = 1;
    key.target = 2;
    // Moving the unique_ptr into the editor does not move the node, so this reference and key
    // above stay valid.
    CMenuTransferFunction& m = *menu;
    editor.Nodes().push_back(std::move(menu));
    editor.Nodes().push_back(std::move(target));
    editor.UpdateNodeLinks(m);
    ASSERT_EQ(editor.Links().size(), 1u);
    // A lane is twice the number of shown entries up to and including the linked one, which gives
    // links from different shown entries of a node different lanes.
    EXPECT_EQ(editor.Links()[0].lane, 2 * 2);  // entries 0 and 4 shown up to entry 4
    UpdateAnchors(m, m_metrics);
    // Paths start at the entry anchors, so UpdateAnchors has to run before this.
    editor.UpdateLinkPaths();
    // The end is the middle of the target's left edge: x 300, y (100 + 160) / 2 = 130.
    EXPECT_EQ(editor.Links()[0].end, (Point{300, 130}));
    EXPECT_EQ(editor.Links()[0].start, m.m_entries[4].anchor);

    m.m_entries[4].target = 3;  // relinked: the link is replaced
    editor.UpdateNodeLinks(m);
    ASSERT_EQ(editor.Links().size(), 1u);
    // No node 3 exists, yet the link is kept with that target; links are made from the entries
    // alone.
    EXPECT_EQ(editor.Links()[0].target, 3);
    m.m_entries[4].target = 2;
    editor.UpdateNodeLinks(m);
    // Gives the new link a known end while its target still exists, so the check after the
    // deletion has something to compare.
    editor.UpdateLinkPaths();
    editor.Nodes().pop_back();  // the target service is deleted
    editor.UpdateLinkPaths();
    EXPECT_EQ(editor.Links()[0].end, (Point{300, 130})) << "a missing target keeps the last end";

    // Hiding the entry is enough to drop its link, though linked and target are still set.
    m.m_entries[4].shown = 0;
    editor.UpdateNodeLinks(m);
    EXPECT_TRUE(editor.Links().empty());
}

TEST(CustomServiceLinks, StrokeAndHitTest) {
    CFunctionLink link;
    // Start, two points on one vertical, a corner, the end.
    const Point path[8] = {{0, 0}, {20, 0}, {20, 10}, {20, 40}, {60, 40}, {60, 40}, {60, 40}, {60, 40}};
    std::copy(std::begin(path), std::end(path), link.path.begin());
    const std::vector<Point> stroke = link.Stroke();
    // Repeated points and points in the middle of a straight run drop out, here (20, 10) and the
    // copies of the end. Each corner is cut by 2 pixels on both sides: (20, 0) becomes (18, 0) and
    // (20, 2), and (20, 40) becomes (20, 38) and (22, 40).
    EXPECT_EQ(stroke, (std::vector<Point>{{0, 0}, {18, 0}, {20, 2}, {20, 38}, {22, 40}, {60, 40}}));
    EXPECT_TRUE(link.HitTest(20, 25));
    EXPECT_TRUE(link.HitTest(40, 40));
    // One pixel off the horizontal run at y 40 is already a miss.
    EXPECT_FALSE(link.HitTest(40, 41));
    // A failed route leaves its points 1 to 6 on the start, so a second point equal to the first
    // gives no stroke to draw.
    link.path[1] = link.path[0];
    EXPECT_TRUE(link.Stroke().empty());
}

}  // namespace
}  // namespace customservice
