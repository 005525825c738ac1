// The column model's saved layout, the comparison kinds, the fit and the
// header's drop order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "console/controls/models/column_settings.h"
#include "console/common/registry_profile.h"

namespace {

using namespace controls;

// The columns differ in title, width, alignment, visibility, kind and fixed flag, so that a field
// lost or swapped in storage shows up. "Created" is hidden, which the position checks depend on.
CListColumnSettings SampleLayout() {
    CListColumnSettings s;
    auto add = [&](const char* title, int width, int align, bool visible, int kind, bool fixed) {
        ListColumnInfo c;
        c.title = title;
        // The layout stores one width per column, and loading gives it to both fields. Setting
        // them equal here keeps the comparison after a round trip fair.
        c.width = c.baseWidth = width;
        c.alignment = align;
        c.visible = visible;
        c.sortKind = kind;
        c.fixedWidth = fixed;
        s.m_columns.push_back(c);
    };
    add("Mailbox", 80, 0, true, kSortNumber, false);
    add("Name", 150, 0, true, kSortText, false);
    add("Created", 90, 2, false, kSortDate, true);
    s.m_sortTitle = "Name";
    s.m_sortAscending = false;
    return s;
}

TEST(controlsColumnSettings, LayoutSurvivesTheRegistry) {
    CListColumnSettings saved = SampleLayout();
    ASSERT_TRUE(saved.Save(kLayoutSection, "MBoxEditorList"));
    // A fresh object, so the values checked below can come only from the registry.
    CListColumnSettings loaded;
    ASSERT_TRUE(loaded.Load(kLayoutSection, "MBoxEditorList"));
    ASSERT_EQ(loaded.m_columns.size(), 3u);
    EXPECT_EQ(loaded.m_sortTitle, "Name");
    EXPECT_FALSE(loaded.m_sortAscending);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.m_columns[i].title, saved.m_columns[i].title);
        EXPECT_EQ(loaded.m_columns[i].visible, saved.m_columns[i].visible);
        EXPECT_EQ(loaded.m_columns[i].alignment, saved.m_columns[i].alignment);
        EXPECT_EQ(loaded.m_columns[i].sortKind, saved.m_columns[i].sortKind);
        EXPECT_EQ(loaded.m_columns[i].fixedWidth, saved.m_columns[i].fixedWidth);
        EXPECT_EQ(loaded.m_columns[i].width, saved.m_columns[i].width);
        EXPECT_EQ(loaded.m_columns[i].baseWidth, loaded.m_columns[i].width);
    }
    // Visible columns get a place in the list, while a hidden one gets -1. Callers must not use
    // the position as an index without checking for that.
    EXPECT_EQ(loaded.m_columns[1].listPosition, 1);
    EXPECT_EQ(loaded.m_columns[2].listPosition, -1);
}

TEST(controlsColumnSettings, FixedByteLayout) {
    // Version 101, format 104, one column: the bytes other programs read.
    CListColumnSettings s;
    ListColumnInfo c;
    c.title = "A";
    c.width = c.baseWidth = 60;
    s.m_columns.push_back(c);
    s.m_sortTitle = "";
    const std::vector<uint8_t> bytes = s.ToBytes();
    // Integers and flags are four bytes, lowest byte first, so 60 is 60, 0, 0, 0. A string is its
    // length followed by its characters with no closing zero: "A" is 1, 0, 0, 0, 'A' and the empty
    // title is four zeros. Changing a field's order or size breaks readers of saved layouts.
    const std::vector<uint8_t> expected = {
        101, 0, 0, 0, 104,  0,    0,    0,    1,  0, 0, 0, 0, 0, 0, 0, 1,
        0,   0, 0,                                                           // version, format, count, "", ascending
        1,   0, 0, 0, 0,    0,    0,    0,    60, 0, 0, 0, 1, 0, 0, 0, 'A',  // visible, align, width, "A"
        0,   0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1,  0, 0, 0, 0, 0, 0, 0};      // kind, group -1, shown, fixed
    EXPECT_EQ(bytes, expected);
}

TEST(controlsColumnSettings, DamagedOrForeignLayoutsAreIgnored) {
    const std::vector<uint8_t> good = SampleLayout().ToBytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int known;
    };
    // Five bytes less removes the last four-byte field and one byte of the field before it, so the
    // header and the earlier columns still read correctly.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    std::vector<uint8_t> otherFormat = good;
    otherFormat[4] = 103;
    std::vector<uint8_t> otherVersion = good;
    otherVersion[0] = 100;
    std::vector<uint8_t> hugeCount = good;
    // The count sits at bytes 8 to 11, lowest first, so this makes 0x0FFFFFFF, about 268 million
    // columns. It has to be refused against the stream's length rather than used to reserve
    // memory.
    hugeCount[8] = 0xFF;
    hugeCount[9] = 0xFF;
    hugeCount[10] = 0xFF;
    hugeCount[11] = 0x0F;
    std::vector<uint8_t> negativeCount = good;
    // Sets the top bit, which makes the count negative when read as a signed 32-bit number. A
    // check against an upper limit alone would let it through.
    negativeCount[11] = 0x80;
    const Case cases[] = {
        {"empty", {}, -1},
        {"truncated", truncated, -1},
        {"other format", otherFormat, -1},
        {"other version", otherVersion, -1},
        {"count beyond the stream", hugeCount, -1},
        {"negative count", negativeCount, -1},
        {"more columns than the list knows", good, 2},
    };
    for (const Case& c : cases) {
        CListColumnSettings s;
        s.m_sortTitle = "kept";
        // A failed read must leave the object as it was. A reader that filled the members as it
        // went would leave the earlier columns or a new sort title behind.
        EXPECT_FALSE(s.FromBytes(c.bytes, c.known)) << c.what;
        EXPECT_TRUE(s.m_columns.empty()) << c.what;
        EXPECT_EQ(s.m_sortTitle, "kept") << c.what;
    }
    CListColumnSettings s;
    // The limit is inclusive: three stored columns are accepted when the list knows three, though
    // refused above when it knows two.
    EXPECT_TRUE(s.FromBytes(good, 3));
    EXPECT_FALSE(s.Load(kLayoutSection, "NoSuchList"));
}

// Numbers compare by value, so "9" comes before "10", which plain text order would reverse.
// Day-and-month compares the month first, so 5 March precedes 4 April. The fourth argument is the
// text for a missing date, which sorts after the real ones.
TEST(controlsColumnSettings, ComparisonKinds) {
    struct Case {
        int kind;
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {kSortText, "abc", "ABD", -1},
        {kSortText, "Smith", "smith", 0},
        {kSortNumber, "9", "10", -1},
        {kSortNumber, "-5", "3", -1},
        {kSortNumber, "99999999999999999999", "1", 1},                 // no overflow
        {kSortDate, "2024-03-05 10:00:00", "2024-03-05 23:59:00", 0},  // same day
        {kSortDate, "2024-03-05", "2024-03-06", -1},
        {kSortDate, "garbage", "2024-03-06", -1},         // no date before every date
        {kSortDayMonth, "5 Mar 2020", "4 Apr 1999", -1},  // the year is ignored
        {kSortDayMonth, "Not set", "31 Dec", 1},
        {kSortDayMonth, "Not set", "Not set", 0},
        {kSortNone, "b", "a", 1},  // any other kind compares as text
    };
    for (const Case& c : cases) {
        const int r = CompareCellTexts(c.kind, c.a, c.b, "Not set");
        // Only the sign of the result is meaningful, so it is reduced to -1, 0 or 1. Swapping the
        // arguments must flip it, as sorting relies on that.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.kind << " " << c.a << " " << c.b;
        const int back = CompareCellTexts(c.kind, c.b, c.a, "Not set");
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.kind << " reversed";
    }
}

// std::sort has undefined behaviour with an inconsistent comparison. Treating dates under 24 hours
// apart as equal would be one: the 1st at 23:00 would equal the 2nd at 11:00, and that the 2nd at
// 23:00, yet the first and last are a full day apart. Comparing calendar days avoids this.
TEST(controlsColumnSettings, ComparisonsAreStrictWeakOrderings) {
    // Dates a few hours apart and non-dates mixed: equivalence must be transitive.
    std::vector<std::string> texts;
    for (int d = 1; d <= 28; ++d) {
        for (int h : {0, 11, 23})
            texts.push_back("2024-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + " " +
                            (h < 10 ? "0" : "") + std::to_string(h) + ":00:00");
    }
    texts.push_back("never");
    texts.push_back("");
    for (int kind : {kSortText, kSortNumber, kSortDate, kSortDayMonth}) {
        auto less = [kind](const std::string& a, const std::string& b) { return CompareCellTexts(kind, a, b) < 0; };
        for (const auto& a : texts) {
            EXPECT_FALSE(less(a, a));
            for (const auto& b : texts) {
                if (!less(a, b) && !less(b, a)) {
                    for (const auto& c : texts) {
                        if (!less(b, c) && !less(c, b)) EXPECT_TRUE(!less(a, c) && !less(c, a)) << kind;
                    }
                }
            }
        }
        std::vector<std::string> shuffled = texts;
        // The fixed seed makes the shuffle repeatable, so a failure can be reproduced.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        std::sort(shuffled.begin(), shuffled.end(), less);
        EXPECT_TRUE(std::is_sorted(shuffled.begin(), shuffled.end(), less));
    }
}

TEST(controlsColumnSettings, FitSpreadsTheWidthWithCarriedFractions) {
    std::vector<ListColumnInfo> cols(4);
    cols[0].baseWidth = cols[0].width = 100;
    cols[1].baseWidth = cols[1].width = 100;
    cols[2].baseWidth = cols[2].width = 100;
    cols[3].width = 70;
    cols[3].fixedWidth = true;
    // Of the 373 pixels, 2 are held back and 70 go to the fixed column, leaving 301 for three
    // equal columns. Each is due 100.33; plain truncation would add up to 300, so the remainder is
    // carried from column to column.
    const std::vector<int> w = FitColumnWidths(cols, 2 + 70 + 301);
    EXPECT_EQ(w[3], 70);
    EXPECT_EQ(w[0] + w[1] + w[2], 301);  // the fractions are carried
    // Only 28 pixels remain for three columns, about 9 each, so the minimum width applies instead
    // and the total may exceed the space available.
    const std::vector<int> narrow = FitColumnWidths(cols, 100);
    EXPECT_EQ(narrow[0], kMinColumnWidth);
    EXPECT_EQ(narrow[2], kMinColumnWidth);
    cols[1].visible = false;
    // A hidden column keeps its width and takes no part in the sharing.
    EXPECT_EQ(FitColumnWidths(cols, 1000)[1], 100);
}

// The divider is a gap, not a column: gap 0 is before the first column and gap 4 after the last.
// Moving right has to allow for the removed column, so dropping 0 at gap 4 puts it at index 3. The
// gaps on either side of a column both leave it in place, and a gap out of range returns the order
// unchanged.
TEST(controlsColumnSettings, DropOrder) {
    const std::vector<int> order = {0, 1, 2, 3};
    struct Case {
        int dragged, divider;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 4, {1, 2, 3, 0}},                        // first to last
        {3, 0, {3, 0, 1, 2}},                        // last to first
        {1, 1, {0, 1, 2, 3}},                        // onto itself
        {1, 2, {0, 1, 2, 3}},                        // just right of itself
        {2, 1, {0, 2, 1, 3}}, {0, 9, {0, 1, 2, 3}},  // out of range
    };
    for (const Case& c : cases) EXPECT_EQ(ReorderForDrop(order, c.dragged, c.divider), c.expected);
}

}  // namespace
