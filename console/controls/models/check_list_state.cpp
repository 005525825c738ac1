/*
 * Applies clicks to a caller-owned vector of check rows and derives each row's look. Both click
 * handlers ignore a row index out of range and rely on ToggledImage to leave fixed rows alone.
 */
#include "console/controls/models/check_list_state.h"

namespace controls {

int ToggledImage(int image) {
    if (IsFixed(image)) return image;
    return image == kChecked ? kUnchecked : kChecked;
}

void ClickStateIcon(std::vector<CheckRow>& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    CheckRow& clicked = rows[size_t(row)];
    // A fixed row's box changes nothing, neither its own state nor the selection's.
    if (IsFixed(clicked.image)) return;
    const bool wasSelected = clicked.selected;
    clicked.image = ToggledImage(clicked.image);
    if (!wasSelected) return;
    // Selected rows copy the clicked row's new image rather than toggling: clicking an unchecked
    // row checks them all, including those already checked.
    for (size_t i = 0; i < rows.size(); ++i)
        if (int(i) != row && rows[i].selected && !IsFixed(rows[i].image)) rows[i].image = clicked.image;
}

void DoubleClickLabel(std::vector<CheckRow>& rows, int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    rows[size_t(row)].image = ToggledImage(rows[size_t(row)].image);
}

RowLook LookOf(const CheckRow& row) {
    RowLook look;
    if (IsFixed(row.image)) {
        look.greyText = true;
        return look;
    }
    if (row.colour != 0) {
        look.ownBackground = true;
        look.background = row.colour;
    }
    return look;
}

}  // namespace controls
