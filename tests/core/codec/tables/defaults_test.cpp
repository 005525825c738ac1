// PBX default values, caller-name announcements, automatic configuration and
// trace settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/codec/admin.h"
#include "core/codec/defaults.h"
#include "core/foundation/bcd.h"
#include "tests/core/codec/tables/treebuild.h"

using namespace codec2test;

namespace {

using Bytes = std::vector<uint8_t>;

// The flat default-value list: 82 rows at top level.
struct DefaultList {
    CParametersTree tree;
    std::vector<CParametersNode*> rows;

    // Makes the nodes in a first pass and fills them in a second. `count` must be at least 69,
    // because rows 67 and 69 are selected at the end whatever the count is.
    explicit DefaultList(int count = vpcodec::kDefaultRows) {
        for (int i = 1; i <= count; ++i) {
            CParametersNode* n =
                (i == 67 || i == 69) ? AddChoice(tree, nullptr, {72, 73, 74}) : AddNode(tree, nullptr, 0, kText);
            rows.push_back(n);
        }
        // Rows get values that can be recognised after encoding: row 4 is "204", row 29 "329", row
        // 79 "9". The order of the chain matters: `i <= 73` stands for rows 71 to 73 because the
        // branches before it have taken the lower ones.
        for (int i = 1; i <= count; ++i) {
            std::string v;
            if (i <= 4)
                v = "20" + std::to_string(i);
            else if (i == 5)
                v = "4";
            else if (i <= 29)
                v = std::to_string(300 + i);
            else if (i == 30)
                v = "12";
            else if (i <= 63)
                v = std::to_string(7000 + i);
            else if (i <= 66)
                v = "9";
            else if (i == 67 || i == 69)
                continue;
            else if (i == 68)
                v = "2000";
            else if (i == 70)
                v = "300";
            else if (i <= 73)
                v = "-10";
            else if (i == 74)
                v = "-24";
            else if (i == 75)
                v = "-8";
            else if (i == 76)
                v = "2";
            else if (i <= 78)
                v = "-20";
            else
                v = std::to_string(i - 70);
            Set(Row(i), v);
        }
        Choose(Row(67), 2);
        Choose(Row(69), 1);
    }
    // Rows count from 1, the vector from 0: Row(82) is rows[81].
    CParametersNode* Row(int i) { return rows[static_cast<size_t>(i - 1)]; }
};

// The fill makes bytes that an encoder leaves alone visible as 0x33. The version is set after the
// memset, which would otherwise overwrite it.
std::unique_ptr<_ADMIEX> Admi(unsigned char version, uint8_t fill = 0x33) {
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), fill, sizeof *admi);
    admi->version = version;
    return admi;
}

}  // namespace

TEST(codec2_defaults, DefaultValuesLandPerLayout) {
    for (unsigned char version : {11, 20}) {
        SCOPED_TRACE(int(version));
        CEncoderDecoder codec;
        DefaultList list;
        auto admi = Admi(version);
        ASSERT_EQ(codec.EncodeDefaultParameters(admi.get(), &list.tree), 1);
        const auto at = vpcodec::AdmiLayoutFor(version);
        const unsigned char* global = admi->image + at.global;
        for (int n = 0; n < 24; ++n) {
            const unsigned char* port = admi->image + at.ports + 28 * n;
            EXPECT_EQ(port[26], 30);  // 6 - (-24)
            EXPECT_EQ(port[1], 10);   // 2 - (-8)
            EXPECT_EQ(port[2], 6);
            EXPECT_EQ(port[22], 9);
            // Byte 0 still has the fill from Admi, so the encoder must write single bytes of a
            // port and not the whole block.
            EXPECT_EQ(port[0], 0x33);
        }
        EXPECT_EQ(global[0], 2);
        // Times are stored in steps of 100 ms: 2000 becomes 20, and 300 becomes 3 two bytes
        // further on.
        EXPECT_EQ(global[4], 20);  // 2000 ms
        EXPECT_EQ(global[5], 2);
        EXPECT_EQ(global[6], 3);  // 300 ms
        EXPECT_EQ(global[9], 16);
        const size_t step = version == 20 ? 32 : 31;
        char digits[9];
        // Entries are 32 bytes apart in version 20 and 31 in version 11, so 3 * step reaches the
        // fourth entry, where the "204" of row 4 belongs. Four BCD bytes give at most eight
        // digits, which with the terminator fill `digits`.
        EXPECT_STREQ(BCDToString(digits, admi->image + at.automatedAttendant + 5 + 3 * step, 4), "204");
        // The numbers take four bytes, so 4 + 4 * 23 is the 24th of them, counted from row 6: row
        // 29 with "329".
        EXPECT_STREQ(BCDToString(digits, admi->image + at.pbx + 4 + 4 * 23, 4), "329");
        EXPECT_EQ(admi->image[at.pbx + 3], 4);
        EXPECT_EQ(admi->image[at.pbx + 263], 12);

        // Read back into the hardware nodes.
        CParametersTree::RegisterTextId(901, "IDRecStBeepTone1");
        CParametersTree hardware;
        CParametersNode* group = AddNode(hardware, nullptr);
        AddNode(hardware, group, 0, kInt);
        std::vector<CParametersNode*> nodes;
        // The first of the eleven nodes carries the text id registered above; expected[0] must
        // land there and not in the int node added before it.
        for (int i = 0; i < 11; ++i) nodes.push_back(AddNode(hardware, group, i == 0 ? 901 : 0, kInt));
        ASSERT_EQ(codec.DecodeDefaultParameters(admi.get(), &hardware), 1);
        // These are the texts of rows 71 to 81 of the default list, so the decoder has to undo the
        // encoder's offsets: a stored 30 reads back as "-24".
        const std::vector<std::string> expected = {"-10", "-10", "-10", "-24", "-8", "2",
                                                   "-20", "-20", "9",   "10",  "11"};
        for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(TextOf(nodes[i]), expected[i]) << i;
        // With ten nodes left the tree is too short, and the decoder must return 0.
        hardware.DeleteItem(nodes.back());
        EXPECT_EQ(codec.DecodeDefaultParameters(admi.get(), &hardware), 0);
    }
}

TEST(codec2_defaults, ShortListLeavesTheTable) {
    CEncoderDecoder codec;
    // One row is missing, and the encoder must refuse the list before it writes a byte, which the
    // comparison with the fill below checks.
    DefaultList list(81);
    auto admi = Admi(20);
    EXPECT_EQ(codec.EncodeDefaultParameters(admi.get(), &list.tree), 0);
    for (size_t i = 0; i < sizeof admi->image; ++i) ASSERT_EQ(admi->image[i], 0x33) << i;
    DefaultList unselected;
    // This text is none of the row's choices, so a list of full length is refused too.
    Set(unselected.Row(67), "not a flash time");
    EXPECT_EQ(codec.EncodeDefaultParameters(admi.get(), &unselected.tree), 0);
}

TEST(codec2_defaults, CallerNameTable) {
    CEncoderDecoder codec;
    auto table = std::make_unique<sys_cid_name_inf>();
    std::memset(table->data, 0x11, sizeof table->data);
    CallerNameList items;
    for (int i = 0; i < 200; ++i) {
        auto item = std::make_unique<_SysCallerNameAnnouncement>();
        std::snprintf(item->number, sizeof item->number, "555%04d", i);
        std::snprintf(item->name, sizeof item->name, "Caller %d", i);
        // Slots run against the list order: item 0 goes to entry 199 and item 199 to entry 0,
        // which is why back[0] is "5550199". A codec that ignored the slot would give "5550000"
        // there.
        item->slot = 199 - i;
        items.push_back(std::move(item));
    }
    ASSERT_EQ(codec.EncodeSystemCallerNameAnnouncement(table.get(), items), 1);
    EXPECT_EQ(GetLE16(table->data), 200);
    // A full table reads back (200 entries, in entry order).
    CallerNameList back;
    ASSERT_EQ(codec.DecodeSystemCallerNameAnnouncement(table.get(), back), 1);
    ASSERT_EQ(back.size(), 200u);
    EXPECT_STREQ(back[0]->number, "5550199");
    EXPECT_STREQ(back[0]->name, "Caller 199");
    EXPECT_EQ(back[0]->slot, -1);

    const auto before = *table;
    items.push_back(std::make_unique<_SysCallerNameAnnouncement>());
    // Slot 0 is in range; it is the number of items, 201, that exceeds the 200 entries of the
    // table.
    items.back()->slot = 0;
    EXPECT_EQ(codec.EncodeSystemCallerNameAnnouncement(table.get(), items), 0);
    items.pop_back();
    items[5]->slot = 200;  // outside the table
    EXPECT_EQ(codec.EncodeSystemCallerNameAnnouncement(table.get(), items), 0);
    EXPECT_EQ(std::memcmp(table->data, before.data, sizeof before.data), 0);

    // A count of 201 would lead the decoder past the last entry, so it must be refused.
    PutLE16(table->data, 201);
    CallerNameList none;
    EXPECT_EQ(codec.DecodeSystemCallerNameAnnouncement(table.get(), none), 0);
    EXPECT_EQ(codec.DecodeSystemCallerNameAnnouncement(table.get(), back), 0);  // list not empty

    sys_cid_name entry;
    ASSERT_EQ(codec.EncodeSystemCallerNameAnnouncementItem(&entry, nullptr), 1);
    EXPECT_EQ(Bytes(entry.data, entry.data + 30), Bytes(30, 0xFF));
}

// The unit's table 9 is 12002 bytes: a count and 200 entries of 60 bytes, of
// which the codec writes the number and the name (bytes 0-29).
TEST(codec2_defaults, CallerNameEntriesLieSixtyBytesApart) {
    static_assert(sys_cid_name_inf::kSize == 12002);
    CEncoderDecoder codec;
    auto table = std::make_unique<sys_cid_name_inf>();
    std::memset(table->data, 0x11, sizeof table->data);
    CallerNameList items;
    // First and last entry, the neighbour of the first, and one far in. Entry 199 begins at 2 + 60
    // * 199 = 11942 and ends at 12002, the end of the table.
    for (int slot : {0, 1, 150, 199}) {
        auto item = std::make_unique<_SysCallerNameAnnouncement>();
        std::snprintf(item->number, sizeof item->number, "%d", 1000 + slot);
        std::snprintf(item->name, sizeof item->name, "N%d", slot);
        item->slot = slot;
        items.push_back(std::move(item));
    }
    ASSERT_EQ(codec.EncodeSystemCallerNameAnnouncement(table.get(), items), 1);
    for (int slot : {0, 1, 150, 199}) {
        SCOPED_TRACE(slot);
        const unsigned char* entry = table->data + 2 + 60 * slot;
        const std::string digits = std::to_string(1000 + slot);
        // Two digits per byte, the first in the high half: slot 150 has the number 1150, stored as
        // 0x11 0x50, and 0xFF follows the last digit.
        EXPECT_EQ(entry[0], ((digits[0] - '0') << 4) | (digits[1] - '0'));
        EXPECT_EQ(entry[1], ((digits[2] - '0') << 4) | (digits[3] - '0'));
        EXPECT_EQ(entry[2], 0xFF);
        EXPECT_EQ(entry[10], 'N');
        EXPECT_EQ(Bytes(entry + 30, entry + 60), Bytes(30, 0x11));  // not the codec's
    }
    EXPECT_EQ(table->data[2 + 60 * 2], 0x11);  // a slot without an item is left

    // The list decoder reads the entries in entry order, 60 bytes apart.
    CallerNameList back;
    // Entries 0 and 1 are filled while entry 2 still holds 0x11, so a count of 2 keeps the decoder
    // on entries with content.
    PutLE16(table->data, 2);
    ASSERT_EQ(codec.DecodeSystemCallerNameAnnouncement(table.get(), back), 1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[1]->number, "1001");
    EXPECT_STREQ(back[1]->name, "N1");

    // An empty entry is the number and the name as 0xFF; the rest stays.
    ASSERT_EQ(codec.EncodeSystemCallerNameAnnouncementItem(vpcodec::CallerNameEntry(table.get(), 150), nullptr), 1);
    EXPECT_EQ(Bytes(table->data + 2 + 60 * 150, table->data + 2 + 60 * 150 + 30), Bytes(30, 0xFF));
    EXPECT_EQ(table->data[2 + 60 * 150 + 30], 0x11);
}

TEST(codec2_defaults, TraceSettingsAndPorts) {
    CEncoderDecoder codec;
    SystemTraceSettings settings;
    for (int t = 0; t < 2; ++t) {
        settings.trace[t].enabled = t;
        settings.trace[t].ports.assign(24, 0);
    }
    settings.trace[0].switches[5] = 1;  // offset 20: bit 6
    settings.trace[0].switches[6] = 1;  // offset 24: bit 5
    settings.trace[1].switches[0] = 1;
    settings.trace[1].ports[0] = 1;
    settings.trace[1].ports[23] = 1;
    sys_trace_inf record;
    std::memset(record.data, 0xFF, sizeof record.data);
    // Bit 7 of byte 2 is preset and its other bits are cleared, so the result shows that the
    // encoder keeps that bit and sets the switch bits itself.
    record.data[2] = 0x80;
    ASSERT_EQ(codec.EncodeSystemTraceInfo(&record, &settings), 1);
    // Bytes 0 and 1 are the enabled flags, 2 and 3 the switches: 0x40 | 0x20 and 0x01, both beside
    // the kept bit 7. The 24 ports take three bytes per trace, lowest bit first: port 0 is 0x01 in
    // byte 8, port 23 is 0x80 in byte 10. Bytes 7 and 11 keep their 0xFF.
    EXPECT_EQ(Bytes(record.data, record.data + 12),
              (Bytes{0, 1, 0x80 | 0x60, 0x81, 0, 0, 0, 0xFF, 0x01, 0, 0x80, 0xFF}));
    SystemTraceSettings back;
    ASSERT_EQ(codec.DecodeSystemTraceInfo(&back, &record), 1);
    EXPECT_EQ(back.trace[0].switches[5], 1);
    EXPECT_EQ(back.trace[0].switches[6], 1);
    EXPECT_EQ(back.trace[1].ports, settings.trace[1].ports);

    // With 23 port flags instead of 24 the call returns 0 and leaves the record as it was.
    settings.trace[1].ports.resize(23);
    const sys_trace_inf before = record;
    EXPECT_EQ(codec.EncodeSystemTraceInfo(&record, &settings), 0);
    EXPECT_EQ(std::memcmp(record.data, before.data, 12), 0);
}

TEST(codec2_defaults, AutoConfig) {
    CEncoderDecoder codec;
    pc_admi_autoconf record;
    std::memset(record.data, 0xFF, sizeof record.data);
    ASSERT_EQ(codec.EncodeAutoConfig(&record, "2001", "Reception"), 1);
    _VM::CString number, text;
    ASSERT_EQ(codec.DecodeAutoConfig(&record, number, text), 1);
    EXPECT_EQ(number.str(), "2001");
    EXPECT_EQ(text.str(), "Reception");
    EXPECT_EQ(codec.EncodeAutoConfig(nullptr, "1", "x"), 0);

    // Records of 14 bytes one after another: a name of the whole ten bytes
    // ends with its record, not in the next one's extension.
    unsigned char list[2 * 14];
    std::memset(list, 0xFF, sizeof list);
    auto* first = reinterpret_cast<pc_admi_autoconf*>(list);
    auto* second = reinterpret_cast<pc_admi_autoconf*>(list + 14);
    // The ten letters of "Accounting" use up the name field, the last ten of the 14 bytes, and
    // leave no room for a terminator.
    ASSERT_EQ(codec.EncodeAutoConfig(first, "201", "Accounting"), 1);
    ASSERT_EQ(codec.EncodeAutoConfig(second, "202", "Sales"), 1);
    ASSERT_EQ(codec.DecodeAutoConfig(first, number, text), 1);
    EXPECT_EQ(number.str(), "201");
    EXPECT_EQ(text.str(), "Accounting");
    ASSERT_EQ(codec.DecodeAutoConfig(second, number, text), 1);
    EXPECT_EQ(text.str(), "Sales");
}
