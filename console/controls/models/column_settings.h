// The column model of the console's lists and its saved layout.
//
// Every column a page knows, visible or not, is a ListColumnInfo in creation
// order; a column's model index is its place in that order and its title is the
// key by which it is found. The layout is stored as one binary registry value
// per list: the serialisable base's version, then format number 104, the column
// count, the sort title and direction and one record per column. A stored value
// of another format, one that ends early, or one with more columns than the list
// knows is ignored: the model is left as it was and the page adds its defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/templates/serializable.h"

namespace controls {

// How a column's texts compare.
enum SortKind : int {
    kSortText = 0,      // case-insensitive
    kSortNumber = 1,    // decimal value
    kSortDate = 2,      // date and time, by calendar day
    kSortDayMonth = 3,  // month, then day; the "not set" text last
    kSortNone = 4,      // a click does not sort
    kSortNatural = 5,   // case-insensitive, a run of digits by its value ("2" before "10")
};

inline constexpr int kMinColumnWidth = 50;
inline constexpr int32_t kLayoutFormat = 104;
inline constexpr int32_t kLayoutSerializeVersion = 101;
// Where the layouts live: below Software\<this>\<section>.
inline constexpr const char* kLayoutKeyPath = "Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Tarnwick";
inline constexpr const char* kLayoutSection = "Settings";

struct ListColumnInfo {
    std::string title;
    bool visible = true;
    int width = kMinColumnWidth;
    int alignment = 0;  // 0 left, 1 right, 2 centre
    int sortKind = kSortText;
    int group = -1;
    bool shownInGroup = true;
    int baseWidth = kMinColumnWidth;
    int listPosition = -1;  // display column while visible
    bool fixedWidth = false;
};

class CListColumnSettings : public CSerializableObject {
public:
    CListColumnSettings() : CSerializableObject(kLayoutSerializeVersion) {}

    bool Serialize(IStream* stream, bool store) override;

    // The stored bytes of the layout, and reading them back. FromBytes replaces the
    // columns, sort title and direction only when the whole layout was read and it
    // has at most maxColumns columns (-1: no limit).
    std::vector<uint8_t> ToBytes();
    bool FromBytes(const std::vector<uint8_t>& bytes, int maxColumns = -1);

    // Registry value `name` in `section` of the layouts' key.
    bool Save(const std::string& section, const std::string& name);
    bool Load(const std::string& section, const std::string& name, int maxColumns = -1);

    // The column whose title matches (case-insensitive), -1 for none.
    int FindColumn(const std::string& title) const;
    // Gives every visible column its list position (visible columns before it).
    void AssignListPositions();
    int VisibleCount() const;

    std::vector<ListColumnInfo> m_columns;
    std::string m_sortTitle;
    bool m_sortAscending = true;
    bool m_fitToWindow = true;  // not stored
};

// Compares two cell texts by a sort kind: negative, 0 or positive. Every kind is
// a strict weak ordering, so it is safe for std::sort: numbers compare by value
// (no subtraction overflow), dates by calendar day, and texts that are no date
// sort before every date in kinds 2 and 3 and equal to each other. notSetText is
// the current language's "not set" text (kind 3 sorts it last).
int CompareCellTexts(int sortKind, const std::string& a, const std::string& b, const std::string& notSetText = {});

// Parses a cell's date text in the C locale: "YYYY-MM-DD[ HH:MM[:SS]]",
// "D Mon[ YYYY][ HH:MM]", "DD.MM.YYYY" and "MM/DD/YYYY". False when it is none.
bool ParseCellDate(const std::string& text, int& year, int& month, int& day);

// Spreads the client width over the visible columns without fixed width in
// proportion to their base widths, carrying the fractions, never below the
// minimum width. Returns the new width of every model column (unchanged for
// hidden and fixed columns).
std::vector<int> FitColumnWidths(const std::vector<ListColumnInfo>& columns, int clientWidth);

// The header order after a column drag: the entry at display position `dragged`
// moves in front of `divider` (0..n). A drop on the dragged column itself or just
// right of it, or an out-of-range value, leaves the order unchanged.
std::vector<int> ReorderForDrop(const std::vector<int>& order, int dragged, int divider);

}  // namespace controls
