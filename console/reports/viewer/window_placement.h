// The preview's remembered window placement: the 44-byte placement record
// (length, flags, show state, minimised and maximised positions, normal
// rectangle; little-endian 32-bit fields) kept as the binary value
// "Window Size" of section "Crystal Viewer" below the common key.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace reports {

struct PlacementRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const PlacementRect&) const = default;
};

struct WindowPlacement {
    static constexpr uint32_t kSize = 44;
    static constexpr uint32_t kShowNormal = 1;
    static constexpr uint32_t kShowMaximized = 3;
    static constexpr uint32_t kShowMinimize = 6;
    uint32_t length = kSize;
    uint32_t flags = 0;
    uint32_t showCmd = kShowNormal;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    PlacementRect normal;

    std::vector<uint8_t> Encode() const;
    // Nothing unless the bytes are exactly one record.
    static std::optional<WindowPlacement> Decode(const std::vector<uint8_t>& bytes);
};

// What the window does with the stored value when it opens.
struct PlacementToApply {
    bool maximize = true;       // show maximised, nothing else
    WindowPlacement placement;  // else: apply this
};
// A stored record of the right size is applied: a minimised show state
// becomes normal and the normal rectangle keeps its size, centred on the
// owner's rectangle. A window without owner, or no (or a damaged) value,
// opens maximised.
PlacementToApply PlacementOnOpen(const std::optional<std::vector<uint8_t>>& stored,
                                 const std::optional<PlacementRect>& ownerRect);

// The registry value.
std::optional<std::vector<uint8_t>> LoadViewerPlacement();
bool SaveViewerPlacement(const WindowPlacement& placement);

}  // namespace reports
