// The holidays: the tree, decoding used slots only, slots kept across edits,
// the stream forms and the interview mailboxes of deleted mailboxes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/tables/holidays.h"
#include "console/schema/schema_text.h"
#include "core/codec/encoderdecoder.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::CountNodes;
using editorstest::UnitHost;

namespace {

// The holiday root has no key: its nodes are reached by position.
CParametersNode* Child(const CParametersTree& t, int index) {
    return t.GetChild(t.GetRootItem(), index);
}
std::string ChildText(const CParametersTree& t, int index) {
    return Child(t, index)->GetParameterDescriptor()->GetValueAsString().str();
}
std::string InterviewText(const CParametersTree& t) {
    return t.GetChild(Child(t, holidays::kServiceGroup), holidays::kInterviewOption)
        ->GetParameterDescriptor()
        ->GetValueAsString()
        .str();
}

std::vector<uint8_t> FreeRecords() {
    return std::vector<uint8_t>(holidays::kRecordsSize, 0xFF);
}

// A holiday named `name` whose service is the interview mailbox `mailbox`
// (or the automated attendant when empty), starting on 24 December at 12:00
// (a holiday has its start: a record without one is a free slot).
std::unique_ptr<CHolidayEntry> MakeHoliday(const std::string& name, const std::string& mailbox, int slot) {
    auto e = std::make_unique<CHolidayEntry>();
    e->tree = CHolidayTree();
    Child(e->tree, 0)->GetParameterDescriptor()->SetValue(name);
    for (int start : {1, 2}) {
        CParameterDescriptor* d = Child(e->tree, start)->GetParameterDescriptor();
        CVariant::DateParts parts{2026, 12, 24, 12, 0, 0};
        double date = 0;
        CVariant::MakeDate(parts, date);
        d->SetValue(CVariant::Date(date));
        d->ModifyState(0, ParamState::kValuePresent);
    }
    CParametersNode* group = e->tree.GetChild(e->tree.GetRootItem(), holidays::kServiceGroup);
    if (!mailbox.empty()) {
        CParametersNode* on = e->tree.SetRadioCheck(e->tree.GetChildItem(group), holidays::kInterviewOption);
        on->GetParameterDescriptor()->SetValue(mailbox);
    }
    e->slot = slot;
    e->isNew = 1;
    return e;
}

class Holidays : public ::testing::Test {
protected:
    Holidays() : host(11) {}
    CEncoderDecoder* codec() { return host.GetEncoderDecoder(); }
    UnitHost host;
};

TEST_F(Holidays, NewTreeDefaults) {
    CHolidayTree t;
    EXPECT_EQ(CountNodes(t, t.GetRootItem()), 15);
    EXPECT_EQ(t.GetRootItem()->GetParameterDescriptor()->GetID(), 0);
    EXPECT_EQ(t.GetRootItem()->GetName().str(), "");
    int position = -1;
    t.GetRadioCheck(t.GetChildItem(t.GetChild(t.GetRootItem(), holidays::kServiceGroup)), &position);
    EXPECT_EQ(position, holidays::kAttendantOption);
    EXPECT_EQ(ChildText(t, 8), "1-24");
    EXPECT_EQ(ChildText(t, 9), "1-64");
    EXPECT_EQ(InterviewText(t), "");
    SetHolidayTreeNumber(t, 6);
    EXPECT_EQ(t.GetRootItem()->GetName().str(), "Holiday 6");
}

TEST_F(Holidays, SlotsAreKeptThroughDecodeEditAndEncode) {
    std::vector<uint8_t> records = FreeRecords();
    CHolidaySettings written;
    written.AddHoliday(MakeHoliday("New Year", "", 0));
    written.AddHoliday(MakeHoliday("Inventory", "301", 5));
    ASSERT_EQ(written.Encode(codec(), records.data(), 11), 1);

    CHolidaySettings read;
    ASSERT_EQ(read.Decode(codec(), records.data(), 11), 1);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetDecodedCount(), 2);
    EXPECT_EQ(read.GetEntry(1)->slot, 5);
    EXPECT_EQ(read.GetTree(1)->GetRootItem()->GetName().str(), "Holiday 6");
    EXPECT_EQ(ChildText(*read.GetTree(1), 0), "Inventory");
    // Encoding what was decoded changes nothing.
    std::vector<uint8_t> again = records;
    ASSERT_EQ(read.Encode(codec(), again.data(), 11), 1);
    EXPECT_EQ(again, records);

    // Deleting slot 5 frees it (the lowest free slot is 1); a holiday added
    // into slot 5 is written after the slot was freed.
    read.DeleteHoliday(1);
    EXPECT_EQ(read.GetDeletedSlots(), (std::vector<int32_t>{5}));
    EXPECT_EQ(read.FirstFreeSlot(), 1);
    read.AddHoliday(MakeHoliday("Picnic", "", 5));
    ASSERT_EQ(read.Encode(codec(), again.data(), 11), 1);
    EXPECT_TRUE(read.GetDeletedSlots().empty());
    CHolidaySettings check;
    ASSERT_EQ(check.Decode(codec(), again.data(), 11), 1);
    ASSERT_EQ(check.GetCount(), 2);
    EXPECT_EQ(ChildText(*check.GetTree(1), 0), "Picnic");

    // A deleted holiday leaves a free record behind.
    check.DeleteHoliday(0);
    ASSERT_EQ(check.Encode(codec(), again.data(), 11), 1);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 32, again.begin() + 40), std::vector<uint8_t>(8, 0xFF));
}

TEST_F(Holidays, StreamVersions) {
    CHolidaySettings set;
    set.AddHoliday(MakeHoliday("A", "", 3));
    set.AddHoliday(MakeHoliday("B", "", 4));
    CMemoryStream s(true);
    ASSERT_TRUE(set.Save(s.GetStream()));
    EXPECT_EQ(set.GetEntry(0)->isNew, 0);  // saving clears the new flags
    s.SeekToBegin();
    CHolidaySettings loaded;
    ASSERT_TRUE(loaded.Load(s.GetStream()));
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetDecodedCount(), 0);
    EXPECT_EQ(loaded.GetEntry(1)->slot, 4);

    // Version 101 has no decoded-holiday count: it is the number read.
    std::vector<uint8_t> bytes = s.GetContent();
    bytes[0] = 101;
    bytes.resize(bytes.size() - 4);
    CMemoryStream old(true);
    old.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    old.SeekToBegin();
    ASSERT_TRUE(loaded.Load(old.GetStream()));
    EXPECT_EQ(loaded.GetDecodedCount(), 2);
}

TEST_F(Holidays, DeletedInterviewMailboxFallsBackToTheAttendant) {
    CHolidaySettings set;
    set.AddHoliday(MakeHoliday("A", "301", 0));
    set.AddHoliday(MakeHoliday("B", "302", 1));
    EXPECT_EQ(set.RemoveMissingMailboxes({301}), 1);
    CParametersTree& t = *set.GetTree(0);
    int position = -1;
    t.GetRadioCheck(t.GetChildItem(t.GetChild(t.GetRootItem(), holidays::kServiceGroup)), &position);
    EXPECT_EQ(position, holidays::kAttendantOption);
    EXPECT_EQ(InterviewText(t), "");
    EXPECT_EQ(InterviewText(*set.GetTree(1)), "302");
    EXPECT_EQ(set.ExtendMailboxDigits(4), 1);
    EXPECT_EQ(InterviewText(*set.GetTree(1)), "3020");
}

}  // namespace
