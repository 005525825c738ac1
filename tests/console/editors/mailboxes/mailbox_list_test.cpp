// The mailbox list over the simulated unit's mailbox table: decoding on the
// first reference, encoding on the last, field texts without decoding, the
// special mailboxes, streams.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using editorstest::ValueAt;

namespace {

// Loads mailbox records from a simulated unit into the list and checks what decoding, encoding,
// searching, copying and streaming do to their bytes. A first GetAt builds a record's parameter
// trees, further references share them, and the release of the last one encodes the trees back
// into the record and empties them. Field texts come from the trees while a mailbox is held and
// from the record bytes otherwise, so many tests read both before and after a release. The unit
// host supplies the table, the guidance bytes and the list of reported encoding failures.
const unsigned char* Guidance(UnitHost& host) {
    return host.GetAdminTable()->image + mailboxes::kGuidanceOffset;
}

// Offsets where two records differ ("offset:expected>got").
std::string Differences(const unsigned char* got, const unsigned char* expected, size_t size) {
    // Each difference is added with a leading blank, so byte 2 holding 7 where 5 was expected
    // gives " 2:5>7". Equal buffers leave the text empty, which is what the round-trip test
    // compares with.
    std::string out;
    for (size_t i = 0; i < size; ++i)
        if (got[i] != expected[i])
            out += " " + std::to_string(i) + ":" + std::to_string(expected[i]) + ">" + std::to_string(got[i]);
    return out;
}

class MailboxListLayouts : public ::testing::TestWithParam<int> {};

// Every mailbox of the unit decodes and encodes back to the same bytes, and
// its field texts read from the record equal those of its decoded trees.
TEST_P(MailboxListLayouts, UnitMailboxesRoundTripAndFieldTextsAgree) {
    UnitHost host(GetParam());
    CMailboxList list;
    ASSERT_TRUE(list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(), Guidance(host)));
    ASSERT_EQ(list.GetCount(), host.mailboxCount());
    const size_t size = static_cast<size_t>(host.recordSize());
    for (int i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE("mailbox " + std::to_string(i));
        std::vector<std::string> raw;
        // These texts are taken before any GetAt, so they come straight from the record bytes.
        // They are later looked up as raw[f], which lines up because the loop starts at kNumber
        // and the constants must run on from 0 without gaps.
        for (int f = CMailboxList::kNumber; f <= CMailboxList::kLastName; ++f) raw.push_back(list.GetFieldText(i, f));
        {
            // While this reference is held the same calls answer from the decoded trees. The end
            // of the block drops the sole reference and so encodes the record; the byte comparison
            // below has to stay outside the block to see that result.
            CMailboxRef ref = list.GetAt(i);
            ASSERT_FALSE(ref.IsNull());
            for (int f = CMailboxList::kNumber; f <= CMailboxList::kLastName; ++f)
                EXPECT_EQ(list.GetFieldText(i, f), raw[static_cast<size_t>(f)]) << "field " << f;
        }
        const unsigned char* original = host.mailboxTable().data() + size * static_cast<size_t>(i);
        EXPECT_EQ(Differences(list.GetParamsAt(i)->record, original, size), "");
        // An empty tree shows that the last release also gave up the decoded parameters, not just
        // that it wrote the record.
        EXPECT_EQ(list.GetParamsAt(i)->tree[0].GetItemCount(), 0);
    }
    EXPECT_TRUE(host.failures.empty());
}

// The numbers choose the record layout the host simulates; record size and field offsets follow
// from them, so a layout added here is checked without further changes.
INSTANTIATE_TEST_SUITE_P(Layouts, MailboxListLayouts, ::testing::Values(10, 11, 20));

class MailboxList : public ::testing::Test {
protected:
    // The host is declared before the list, so it is built first and outlives it. EXPECT is used
    // because gtest's ASSERT macros return from the function and cannot stand in a constructor.
    MailboxList() : host(20) {
        EXPECT_TRUE(list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(), Guidance(host)));
    }
    // Points into the list's own record, so writing through it changes the mailbox without
    // decoding. RecordCopy takes a snapshot instead, for comparing the bytes before and after a
    // step.
    unsigned char* Record(int i) { return list.GetParamsAt(i)->record; }
    std::vector<uint8_t> RecordCopy(int i) { return std::vector<uint8_t>(Record(i), Record(i) + host.recordSize()); }
    UnitHost host;
    CMailboxList list;
};

// Takes two references to one mailbox with an edit made through the first. The second must see
// "Zoe" rather than a fresh decoding of the record, and its release must not encode while the
// first is still held.
TEST_F(MailboxList, SecondReferenceKeepsEditsAndOnlyTheLastEncodes) {
    const std::vector<uint8_t> before = RecordCopy(2);
    CMailboxRef first = list.GetAt(2);
    ASSERT_FALSE(first.IsNull());
    first.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxFName")->SetValue("Zoe");
    {
        CMailboxRef second = list.GetAt(2);
        EXPECT_EQ(ValueAt(second.GetParams()->tree[0], "IDMailboxParam|IDMailboxFName"), "Zoe");
    }
    EXPECT_EQ(RecordCopy(2), before);  // a reference is still held: nothing encoded
    EXPECT_EQ(list.GetFieldText(2, CMailboxList::kFirstName), "Zoe");
    first.Release();
    EXPECT_NE(RecordCopy(2), before);
    EXPECT_EQ(list.GetParamsAt(2)->tree[0].GetItemCount(), 0);
    // The trees are gone by now, so this text and the search after it come from the bytes the
    // release has just written.
    EXPECT_EQ(list.GetFieldText(2, CMailboxList::kFirstName), "Zoe");
    EXPECT_EQ(list.FindByField("Zoe", CMailboxList::kFirstName), 2);
}

// Makes the encoding fail on purpose by removing nodes from the tree. The edit "Lost" is then
// dropped as a whole: the record keeps its old bytes instead of taking some of the fields.
TEST_F(MailboxList, FailedEncodeOnLastReleaseIsReportedAndKeepsTheRecord) {
    const std::vector<uint8_t> before = RecordCopy(4);
    {
        CMailboxRef ref = list.GetAt(4);
        CParametersTree& t0 = ref.GetParams()->tree[0];
        t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxFName")->SetValue("Lost");
        // With these e-mail option nodes gone the tree can no longer be turned into a record,
        // which brings about the failure when the block ends.
        ASSERT_TRUE(t0.DeleteItem(t0.GetParameterNodeByID("IDEmailOption|IDEmailSchedule")));
        t0.DeleteItem(t0.GetParameterNodeByID("IDEmailOption|IDEmAttachVoiceFile"));
    }
    EXPECT_EQ(RecordCopy(4), before);
    // One failed release gives exactly one report, and its text is the number of the mailbox
    // concerned.
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], list.GetFieldText(4, CMailboxList::kNumber));
}

// Decoding needs the codec, so GetAt answers with a null reference when it is switched off, while
// field texts still work because they need the record alone. A reference built from nullptr
// behaves the same way and yields null parameters.
TEST_F(MailboxList, WithoutCodecNothingIsHandedOut) {
    host.setCodec(false);
    EXPECT_TRUE(list.GetAt(0).IsNull());
    EXPECT_EQ(list.GetFieldText(0, CMailboxList::kNumber), "101");  // read from the record
    CMailboxRef empty(nullptr);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.GetParams(), nullptr);
}

TEST_F(MailboxList, FieldTextsOfUnheldRecords) {
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(20);
    // Sets record bytes directly to cover the stored forms. The class of service is kept one lower
    // than shown, so 4 reads as "5"; the trunk byte 6 likewise reads as "7", while 255 stands for
    // no trunk and gives an empty text.
    Record(0)[at.cos] = 4;
    Record(0)[at.autoLogin + 31] = 255;
    Record(1)[at.autoLogin + 31] = 6;
    // The top bit of this byte alone decides the transfer text: set, it gives the text of id 107,
    // and clear, as in mailbox 0, that of id 108.
    Record(1)[at.allCalls] |= 0x80;
    struct Case {
        int index, field;
        std::string text;
    };
    const Case cases[] = {
        {0, CMailboxList::kNumber, "101"},
        {0, CMailboxList::kExtension, "101"},
        {0, CMailboxList::kClassOfService, "5"},
        {0, CMailboxList::kTrunk, ""},
        {1, CMailboxList::kTrunk, "7"},
        {1, CMailboxList::kAllCallsTransfer, CParametersTree::GetEnumTextByID(107).str()},
        {0, CMailboxList::kAllCallsTransfer, CParametersTree::GetEnumTextByID(108).str()},
        {0, CMailboxList::kFirstName, unitsim::RealisticMailboxName(101).first},
        {0, CMailboxList::kLastName, unitsim::RealisticMailboxName(101).second},
        {0, 99, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(list.GetFieldText(c.index, c.field), c.text) << c.field;
    // The simulated mailboxes are numbered upwards from 101, so number 105 sits at index 4 and
    // extension 103 at index 2.
    EXPECT_EQ(list.FindByNumber("105"), 4);
    EXPECT_EQ(list.FindByExtension("103"), 2);
    const std::string name = unitsim::RealisticMailboxName(103).first;
    EXPECT_EQ(list.FindByField(name, CMailboxList::kFirstName), 2);
    std::string other = name;
    // Adding 32 turns a capital ASCII letter into its small one, such as M (77) into m (109). The
    // search must then find nothing, since names are compared with regard to case.
    other[0] = static_cast<char>(other[0] + ('a' - 'A'));
    EXPECT_EQ(list.FindByField(other, CMailboxList::kFirstName), -1);
}

TEST_F(MailboxList, ClassOfService63And64Mailboxes) {
    // Starts from an arbitrary 7 to prove that an unsuccessful search overwrites the index with -1
    // instead of leaving it alone.
    int index = 7;
    EXPECT_EQ(list.FindCos63Mailbox(&index), "");
    EXPECT_EQ(index, -1);
    const int cos = vpcodec::MailboxLayoutFor(20).cos;
    // The byte is stored one lower than the class, so 62 marks class 63 and 63 marks class 64.
    // Indexes 3 and 5 are therefore found as mailboxes 104 and 106.
    Record(3)[cos] = 62;
    Record(5)[cos] = 63;
    EXPECT_EQ(list.FindCos63Mailbox(&index), "104");
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.FindCos64Mailbox(&index), "106");
    EXPECT_EQ(index, 5);
    CMailboxRef mm = list.GetAt(3);
    const CParametersTree& t = mm.GetParams()->tree[0];
    // The class decides which parameters decoding disables: class 63 loses distribution lists and
    // automatic login but keeps forwarding, while class 64 loses forwarding and its mailbox
    // number.
    EXPECT_TRUE(t.GetParameterDescriptorByID("IDPDL|IDPDLNo2|IDPlName")->IsDisabled());
    EXPECT_TRUE(t.GetParameterDescriptorByID("IDAutoLogin|IDAlCID1")->IsDisabled());
    EXPECT_FALSE(t.GetParameterDescriptorByID("IDAutoFwd|IDActive")->IsDisabled());
    CMailboxRef sm = list.GetAt(5);
    EXPECT_TRUE(sm.GetParams()->tree[0].GetParameterDescriptorByID("IDAutoFwd|IDActive")->IsDisabled());
    EXPECT_TRUE(sm.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxNo")->IsDisabled());
}

TEST_F(MailboxList, ManagerMailboxesAreSetUp) {
    // Must be set before GetAt, because the special treatment is applied while the mailbox is
    // decoded. Both mailboxes get a translated label as first name; the first one also loses its
    // extension text, while the second keeps "102".
    host.setManagers("101", "102");
    CMailboxRef mm = list.GetAt(0);
    const CParametersTree& t0 = mm.GetParams()->tree[0];
    const CParameterDescriptor* first = t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxFName");
    EXPECT_EQ(first->GetValueAsString().str(), schema::GetTranslatedText("IDMessagemailboxparametersCpp01"));
    EXPECT_FALSE(first->IsEditable());
    EXPECT_EQ(ValueAt(t0, "IDMailboxParam|IDMailboxExt"), "");
    EXPECT_TRUE(t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxCOS")->IsDisabled());
    CMailboxRef sm = list.GetAt(1);
    const CParametersTree& t1 = sm.GetParams()->tree[0];
    EXPECT_EQ(ValueAt(t1, "IDMailboxParam|IDMailboxFName"),
              schema::GetTranslatedText("IDMessagemailboxparametersCpp02"));
    EXPECT_EQ(ValueAt(t1, "IDMailboxParam|IDMailboxExt"), "102");
}

// Records in the form a new unit stores them (every unused byte 0xFF, no
// key-pad names), among them the two manager mailboxes: holding a mailbox
// and letting it go unedited keeps its record byte for byte, the managers'
// label and emptied extension never reach their records, and one edit
// writes only the bytes of its own field.
class MailboxListRawRecords : public ::testing::TestWithParam<int> {};

TEST_P(MailboxListRawRecords, OnlyEditedFieldsReachTheRecord) {
    const int layout = GetParam();
    UnitHost host(layout);
    host.setManagers("998", "999");
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
    const size_t size = static_cast<size_t>(host.recordSize());
    // Lays four records one after another: three in the new unit's form and the host's first
    // mailbox. Indexes 0 and 1 carry the numbers given to setManagers, and the cases below rely on
    // this order.
    std::vector<uint8_t> table;
    for (const auto& [number, first, last] : std::vector<std::array<std::string, 3>>{
             {"998", "Message", "Manager"}, {"999", "System", "Manager"}, {"200", "Ann", "Raw"}}) {
        const unitsim::Bytes r = unitsim::NewUnitMailbox(layout, number, first, last);
        table.insert(table.end(), r.begin(), r.end());
    }
    // One of the unit's own mailboxes too, in the codec's form.
    table.insert(table.end(), host.mailboxTable().begin(), host.mailboxTable().begin() + static_cast<long>(size));
    const std::vector<uint8_t> original = table;
    auto records = [&](CMailboxList& list) {
        std::vector<uint8_t> all;
        for (int i = 0; i < list.GetCount(); ++i)
            all.insert(all.end(), list.GetParamsAt(i)->record, list.GetParamsAt(i)->record + size);
        return all;
    };
    // Offsets of the bytes that differ, as "from-to" ranges of one record.
    auto changed = [&](const std::vector<uint8_t>& got, int index) {
        // Joins neighbouring differences into one range: changed bytes 5, 6 and 9 give "5-6 9-9".
        // Setting i to j lets the outer loop go on behind the range, and an unchanged record gives
        // an empty text.
        std::string out;
        const size_t base = size * static_cast<size_t>(index);
        for (size_t i = 0; i < size; ++i) {
            if (got[base + i] == original[base + i]) continue;
            size_t j = i;
            while (j + 1 < size && got[base + j + 1] != original[base + j + 1]) ++j;
            out += (out.empty() ? "" : " ") + std::to_string(i) + "-" + std::to_string(j);
            i = j;
        }
        return out;
    };
    auto span = [](int from, int to) { return std::to_string(from) + "-" + std::to_string(to); };

    {
        CMailboxList list;
        ASSERT_TRUE(list.LoadFromTable(table.data(), 4, Guidance(host)));
        for (int i = 0; i < list.GetCount(); ++i) {
            // The two references are destroyed in reverse order, so the one taken here goes last
            // and its release does the encoding.
            CMailboxRef ref = list.GetAt(i);
            ASSERT_FALSE(ref.IsNull());
            CMailboxRef again = list.GetAt(i);  // handed out twice, as the pages do
        }
        CMailboxRef mm = list.GetAt(0);
        EXPECT_EQ(ValueAt(mm.GetParams()->tree[0], "IDMailboxParam|IDMailboxFName"),
                  schema::GetTranslatedText("IDMessagemailboxparametersCpp01"));
        EXPECT_EQ(ValueAt(mm.GetParams()->tree[0], "IDMailboxParam|IDMailboxExt"), "");
        // Releases by hand, since the records are compared while the variable is still in scope
        // and would otherwise show the state before encoding.
        mm.Release();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(changed(records(list), i), "") << "mailbox " << i;
        EXPECT_EQ(list.GetFieldText(0, CMailboxList::kFirstName), "Message");
        EXPECT_EQ(list.GetFieldText(0, CMailboxList::kExtension), "998");
    }

    struct Case {
        const char* name;
        int index;
        std::function<void(CParametersTree&)> edit;
        std::string expected;
    };
    // Returns an edit that keeps the two pointers by value, so it may run after this call; both
    // point to string literals. A failed ASSERT leaves just the edit itself, and the test goes on.
    auto set = [](const char* path, const char* value) {
        return [=](CParametersTree& t) { ASSERT_TRUE(t.GetParameterDescriptorByID(path)->SetValue(value)); };
    };
    // Each expected range covers what the new value alters. Names also update their key-pad
    // digits, packed two to a byte, so "Zoe" changes three letters and two digit bytes. "Boss"
    // over "Manager" changes seven letters, as the three left over are cleared.
    const Case cases[] = {
        {"a first name", 2, set("IDMailboxParam|IDMailboxFName", "Zoe"),
         span(at.firstName, at.firstName + 2) + " " + span(at.dtmfFirst, at.dtmfFirst + 1)},
        {"an extension", 2, set("IDMailboxParam|IDMailboxExt", "345"),
         span(at.extension, at.extension + 1)},
        {"a class of service", 2, set("IDMailboxParam|IDMailboxCOS", "7"), span(at.cos, at.cos)},
        {"a password", 3,
         [](CParametersTree& t) { ASSERT_TRUE(mailboxes::SetMailboxPassword(t, "4321")); },
         span(at.password, at.password + 1)},
        {"the system manager's last name", 1, set("IDMailboxParam|IDMailboxLName", "Boss"),
         span(at.lastName, at.lastName + 6) + " " + span(at.dtmfLast, at.dtmfLast + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh list over the same table, so one case's edit cannot show
        // up in the ranges of the next.
        CMailboxList list;
        ASSERT_TRUE(list.LoadFromTable(table.data(), 4, Guidance(host)));
        {
            CMailboxRef ref = list.GetAt(c.index);
            ASSERT_FALSE(ref.IsNull());
            c.edit(ref.GetParams()->tree[0]);
        }
        const std::vector<uint8_t> after = records(list);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(changed(after, i), i == c.index ? c.expected : "") << "mailbox " << i;
    }
    EXPECT_TRUE(host.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, MailboxListRawRecords, ::testing::Values(10, 20));

TEST_F(MailboxList, StreamKeepsMailboxesInOrderWithFlagsCleared) {
    // Raises both flags on every mailbox first, so that the zeros found after loading prove they
    // were cleared on the way.
    list.SetAllFlags(1, 1);
    {
        CMailboxRef ref = list.GetAt(6);
        // The block releases the mailbox before the list is stored, so the new name is already in
        // the record bytes that go into the stream.
        ref.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxLName")->SetValue("Stream");
    }
    CMemoryStream s(true);
    ASSERT_EQ(list.Serialize(s.GetStream(), 1), 1);
    CMailboxList loaded;
    s.SeekToBegin();
    ASSERT_EQ(loaded.Serialize(s.GetStream(), 0), 1);
    ASSERT_EQ(loaded.GetCount(), list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(std::memcmp(loaded.GetParamsAt(i)->record, Record(i), static_cast<size_t>(host.recordSize())), 0);
        EXPECT_EQ(loaded.GetParamsAt(i)->isNew, 0);
        EXPECT_EQ(loaded.GetParamsAt(i)->changed, 0);
    }
    EXPECT_EQ(loaded.GetFieldText(6, CMailboxList::kLastName), "Stream");

    // A stream cut short loads nothing that claims to be whole.
    std::vector<uint8_t> bytes = s.GetContent();
    // Half of the bytes cannot hold all mailboxes, and loading must answer 0 rather than report a
    // shorter list as complete.
    bytes.resize(bytes.size() / 2);
    CMemoryStream cut(true);
    cut.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    cut.SeekToBegin();
    EXPECT_EQ(loaded.Serialize(cut.GetStream(), 0), 0);
}

TEST_F(MailboxList, LoadingRemovingCopying) {
    CMailboxList copy;
    // Raised on one mailbox to show that CopyFrom carries the flags along, unlike the stream.
    list.GetParamsAt(1)->changed = 1;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.GetCount(), list.GetCount());
    EXPECT_EQ(copy.GetParamsAt(1)->changed, 1);
    EXPECT_EQ(copy.GetFieldText(1, CMailboxList::kNumber), "102");

    const int count = list.GetCount();
    // An index equal to the count is just past the end and must be ignored; removing index 0
    // afterwards moves mailbox 102 to the front.
    list.RemoveAt(count);
    EXPECT_EQ(list.GetCount(), count);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetFieldText(0, CMailboxList::kNumber), "102");

    // An empty table is a valid load that clears the list. One record with neither guidance bytes
    // nor a template record is refused, and the list stays empty.
    EXPECT_TRUE(list.LoadFromTable(nullptr, 0, nullptr));
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_TRUE(mailboxes::SetMailboxTemplateRecord(nullptr));
    EXPECT_FALSE(list.LoadFromTable(host.mailboxTable().data(), 1, nullptr));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MailboxList, AddingNeedsCodecAndDocument) {
    auto box = std::make_unique<_MailboxParams>();
    mailboxes::InitMailboxParamsFromDefaults(box.get(), 1);
    std::memcpy(box->record, Record(0), static_cast<size_t>(host.recordSize()));
    box->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxNo")->SetValue("150");
    host.setDocument(false);
    // AddMailbox must check for the document before it takes ownership: std::move alone moves
    // nothing, so after the exception the pointer still holds the mailbox and can be passed in
    // again.
    EXPECT_THROW(list.AddMailbox(std::move(box)), VMUserException);
    ASSERT_NE(box, nullptr);  // still the caller's

    host.setDocument(true);
    CMailboxRef ref;
    list.AddMailbox(std::move(box), &ref);
    ASSERT_FALSE(ref.IsNull());
    EXPECT_EQ(ref.GetParams()->isNew, 1);
    // The new mailbox is appended at the end and is found by its number while its reference is
    // still held.
    EXPECT_EQ(list.FindByNumber("150"), list.GetCount() - 1);
}

}  // namespace

// The unit's remote call-forwarding number length reaches the mailbox held now
// and every mailbox decoded later, and survives a refill of the default trees.
TEST_F(MailboxList, RemoteCallForwardingLengthReachesEveryMailbox) {
    static constexpr const char* kNumbers[] = {"IDRemCallFWD|IDRcTelNumber1", "IDRemCallFWD|IDRcTelNumber2"};
    // Gives the longest text of both forwarding numbers, or -1 for a parameter the tree lacks, so
    // an absent node shows up as a mismatch instead of a crash.
    auto lengths = [](const CParametersTree& tree) {
        std::vector<int32_t> out;
        for (const char* path : kNumbers) {
            const CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
            out.push_back(d ? d->GetMaxTextLen() : -1);
        }
        return out;
    };
    const std::vector<int32_t> sixteen{16, 16}, long24{24, 24};
    CMailboxRef held = list.GetAt(1);
    ASSERT_FALSE(held.IsNull());
    EXPECT_EQ(lengths(held.GetParams()->tree[0]), long24);

    EXPECT_TRUE(list.SetRemoteCallFwdNumberLength(16));
    EXPECT_EQ(lengths(held.GetParams()->tree[0]), sixteen);
    {
        CMailboxRef later = list.GetAt(3);
        ASSERT_FALSE(later.IsNull());
        EXPECT_EQ(lengths(later.GetParams()->tree[0]), sixteen);
    }
    // Refilling the default trees must apply the length set before, otherwise mailboxes decoded
    // from then on would fall back to 24.
    mailboxes::InitMailboxDefaultTrees();
    EXPECT_EQ(lengths(mailboxes::g_defaultMailboxTree), sixteen);
    EXPECT_EQ(mailboxes::GetRemoteCallFwdNumberLength(), 16);

    // Puts the length back to 24, because the default tree and the setting are global and outlast
    // this test. A tree without the two parameters has nothing to change, which the function
    // reports as false.
    list.SetRemoteCallFwdNumberLength(24);
    EXPECT_EQ(lengths(mailboxes::g_defaultMailboxTree), long24);
    CParametersTree bare;
    EXPECT_FALSE(mailboxes::ApplyRemoteCallFwdNumberLength(bare, 16));
}

// The validator's mailbox checks search the mailbox list itself.
TEST_F(MailboxList, ValidatorSearchesTheMailboxList) {
    ASSERT_GE(list.GetCount(), 3);
    const std::string number = list.GetFieldText(1, CMailboxList::kNumber);
    ASSERT_FALSE(number.empty());
    // A minimal host for the validator. It returns no master list, so a number can be found only
    // through the owner, the mailbox list under test.
    struct Plan : schema::IValidationHost {
        int length = 0;
        int GetMailboxNumberLength() override { return length; }
        int GetSystemType() override { return 0; }
        int GetRemoteCallFwdNumberLength() override { return 24; }
        schema::IMailboxLookup* GetMasterMailboxList() override { return nullptr; }
        const CSystemParameters* GetSystemParameters() override { return nullptr; }
        const CParametersTree* GetServiceSettingsTree() override { return nullptr; }
        void ShowMessage(const std::string&) override {}
    } plan;
    // Takes the length from the number itself, so a length rule cannot be what refuses it.
    plan.length = static_cast<int>(number.size());
    CValidateParams v;
    v.SetHost(&plan);
    v.SetOwner(&list);
    // CheckMailboxNumber returns true when it has an objection. With the last argument false the
    // number has to exist, and an unknown one gives message 7; with it true the number has to be
    // free, and a known one gives message 6.
    EXPECT_FALSE(v.CheckMailboxNumber(number, nullptr, true, false));
    ASSERT_TRUE(v.CheckMailboxNumber(number, nullptr, true, true));
    EXPECT_EQ(v.GetLastMessage()->key, "IDLastErrValidateParams_cpp6");
    // Builds a number of the same length from nines, such as "999" for three digits, and uses it
    // only if no mailbox happens to have it.
    std::string unused(number.size(), '9');
    if (list.FindByNumber(unused) < 0) {
        ASSERT_TRUE(v.CheckMailboxNumber(unused, nullptr, true, false));
        EXPECT_EQ(v.GetLastMessage()->key, "IDLastErrValidateParams_cpp7");
    }
}
