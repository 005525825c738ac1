// The check-box rules of the check-box list: per row a state image (1 not checked,
// 2 checked, 3 and 4 the same but fixed) and a row colour (0: none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace controls {

constexpr int kCheckNone = 0;
constexpr int kUnchecked = 1;
constexpr int kChecked = 2;
constexpr int kFixedUnchecked = 3;
constexpr int kFixedChecked = 4;

inline bool IsFixed(int image) {
    return image == kFixedUnchecked || image == kFixedChecked;
}
// A toggle: fixed rows stay, 2 becomes 1, anything else 2.
int ToggledImage(int image);

struct CheckRow {
    int image = kUnchecked;
    bool selected = false;
    uint32_t colour = 0;  // 0x00BBGGRR, 0 none
};

// A click on a row's box: the row toggles; when it was selected, every other
// selected row that is not fixed takes the clicked row's new image. A click on a
// fixed row's box changes nothing.
void ClickStateIcon(std::vector<CheckRow>& rows, int row);
// A double click on the label or icon toggles that row only.
void DoubleClickLabel(std::vector<CheckRow>& rows, int row);

// How a row is drawn: fixed rows in grey text on the alternating background; a
// row with a colour on that colour.
struct RowLook {
    bool greyText = false;
    bool ownBackground = false;
    uint32_t background = 0;
};
RowLook LookOf(const CheckRow& row);

}  // namespace controls
