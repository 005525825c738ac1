/*
 * Keeps colour and font records for tree items in one list, searched from the front, and applies a
 * record's font change to a QFont. Setting updates a record with exactly the same item and column;
 * looking up also accepts a record for the whole item.
 */
#include "console/controls/models/item_colors.h"

#include <algorithm>

namespace controls {

void CTreeItemColors::SetItemColor(const void* item, uint32_t textColor, uint32_t selectedTextColor,
                                   const TreeFontChange* font, int column) {
    for (TreeItemColor& r : m_records) {
        if (r.item != item || r.column != column) continue;
        r.textColor = textColor;
        r.selectedTextColor = selectedTextColor;
        // Without a font the record keeps the change it had; only the colours are replaced.
        if (font) r.font = *font;
        return;
    }
    TreeItemColor r;
    r.item = item;
    r.column = column;
    r.textColor = textColor;
    r.selectedTextColor = selectedTextColor;
    if (font) r.font = *font;
    m_records.push_back(r);
}

const TreeItemColor* CTreeItemColors::GetItemColor(const void* item, int column) const {
    for (const TreeItemColor& r : m_records)
        if (r.item == item && (r.column == column || r.column == -1)) return &r;
    return nullptr;
}

QFont ApplyFontChange(QFont font, const TreeFontChange& change) {
    if (change.mask & TreeFontChange::kWeight) {
        // The weights of the records run from 100 to 900 like Qt's own.
        const int weight = std::clamp(static_cast<int>(change.weight), 1, 1000);
        font.setWeight(static_cast<QFont::Weight>(weight));
    }
    if (change.mask & TreeFontChange::kItalic) font.setItalic(change.italic != 0);
    return font;
}

}  // namespace controls
