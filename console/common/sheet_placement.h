// The property sheet's rules that need no window: the remembered window
// size and position per sheet caption, the order of a modeless sheet's
// buttons and its random offset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace radurad {

struct SheetRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SheetRect&) const = default;
};
struct SheetPlacement {
    SheetRect rect;
    bool maximized = false;
};

// Registry section of the remembered placements (application profile):
// "<caption>" holds the rectangle (16 bytes: left, top, right, bottom as
// little-endian 32-bit integers), "<caption>_Maximized" 4 bytes.
inline constexpr const char* kSheetPlacementSection = "Settings\\WindowSize";

// Both values must be there with exactly those lengths; otherwise the
// sheet's current rectangle is used, not maximised.
SheetPlacement ParseSheetPlacement(const std::optional<std::vector<uint8_t>>& rect,
                                   const std::optional<std::vector<uint8_t>>& maximized, const SheetRect& current);
// A window whose placement has a section of its own names it.
SheetPlacement LoadSheetPlacement(const std::string& caption, const SheetRect& current,
                                  const char* section = kSheetPlacementSection);
// The rectangle is written only when the sheet is not minimised; the
// maximised flag always (0 when minimised).
void SaveSheetPlacement(const std::string& caption, const SheetRect& rect, bool maximized, bool minimized,
                        const char* section = kSheetPlacementSection);

// The standard buttons of a sheet (their control ids).
namespace sheet_button {
constexpr int kOk = 1, kCancel = 2, kHelp = 9, kApply = 12321, kBack = 12323, kNext = 12324, kFinish = 12325;
}
// Sheet header flags that decide which buttons a modeless sheet shows.
constexpr uint32_t kSheetHasHelp = 0x200, kSheetNoApplyNow = 0x80;
// A modeless sheet's buttons along its bottom edge, left to right.
std::vector<int> ModelessSheetButtons(uint32_t headerFlags);
// Where a modeless sheet moves from its first place: each coordinate by 0 to
// 100 pixels, both forwards or both backwards (rnd gives 0 to RAND_MAX).
std::array<int, 2> ModelessSheetOffset(const std::function<int()>& rnd);

// The key of a standard button's text in "DIALOGS.WizardButtons".
const char* SheetButtonKey(int button);

}  // namespace radurad
