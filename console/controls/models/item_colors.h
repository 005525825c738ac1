// Per-item and per-column text colours and font changes of a tree control.
// A record belongs to one item and one column (-1: every column of the item);
// the first record that fits is used. Records are kept until the control goes.
#pragma once

#include <QFont>

#include <cstdint>
#include <vector>

namespace controls {

// Which parts of the font a record changes.
struct TreeFontChange {
    enum Mask : uint32_t { kWeight = 0x1, kItalic = 0x2 };
    uint32_t mask = 0;
    int32_t weight = 400;  // 100 (thin) to 900 (heavy); 400 normal, 700 bold
    uint8_t italic = 0;
    friend bool operator==(const TreeFontChange&, const TreeFontChange&) = default;
};

struct TreeItemColor {
    const void* item = nullptr;
    int column = -1;
    uint32_t textColor = 0;          // 0x00BBGGRR
    uint32_t selectedTextColor = 0;  // while selected and focused
    TreeFontChange font;
};

class CTreeItemColors {
public:
    // Updates the record of the same item and column (its font change only when
    // one is given), or adds one (no font change when none is given).
    void SetItemColor(const void* item, uint32_t textColor, uint32_t selectedTextColor, const TreeFontChange* font,
                      int column = -1);
    // The first record of the item whose column is `column` or -1; null when none.
    const TreeItemColor* GetItemColor(const void* item, int column) const;
    size_t Count() const { return m_records.size(); }

private:
    std::vector<TreeItemColor> m_records;
};

// The font with the record's changes applied.
QFont ApplyFontChange(QFont font, const TreeFontChange& change);

}  // namespace controls
