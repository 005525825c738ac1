/*
 * Turns the viewer's saved window placement into what the window should do on opening, and writes
 * a placement back. LoadViewerPlacement yields the raw registry bytes, or nothing when the read
 * fails; PlacementOnOpen decodes and adjusts them without touching the registry or a window;
 * SaveViewerPlacement encodes a record and stores it. Encode and Decode must agree on field order,
 * since the bytes carry nothing that identifies a field.
 */
#include "console/reports/viewer/window_placement.h"

#include "console/common/registry_profile.h"

#include <string>

namespace reports {

namespace {

constexpr char kViewerKey[] = "Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Tarnwick";
constexpr char kViewerSection[] = "Crystal Viewer";
constexpr char kPlacementValue[] = "Window Size";

void Put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes, lowest first, without a bounds check, so `at + 3` must lie inside the vector.
// Decode's size test ensures this up to its last offset, 40.
uint32_t Get(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

}  // namespace

std::vector<uint8_t> WindowPlacement::Encode() const {
    std::vector<uint8_t> out;
    out.reserve(kSize);
    // The order here fixes the offsets Decode reads: normal.left is the eighth value, so it lands
    // at 7 * 4 = 28.
    for (uint32_t v :
         {length, flags, showCmd, static_cast<uint32_t>(minX), static_cast<uint32_t>(minY), static_cast<uint32_t>(maxX),
          static_cast<uint32_t>(maxY), static_cast<uint32_t>(normal.left), static_cast<uint32_t>(normal.top),
          static_cast<uint32_t>(normal.right), static_cast<uint32_t>(normal.bottom)}) {
        Put(out, v);
    }
    return out;
}

std::optional<WindowPlacement> WindowPlacement::Decode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != kSize) return std::nullopt;
    WindowPlacement p;
    p.length = Get(bytes, 0);
    p.flags = Get(bytes, 4);
    p.showCmd = Get(bytes, 8);
    p.minX = static_cast<int32_t>(Get(bytes, 12));
    p.minY = static_cast<int32_t>(Get(bytes, 16));
    p.maxX = static_cast<int32_t>(Get(bytes, 20));
    p.maxY = static_cast<int32_t>(Get(bytes, 24));
    p.normal.left = static_cast<int32_t>(Get(bytes, 28));
    p.normal.top = static_cast<int32_t>(Get(bytes, 32));
    p.normal.right = static_cast<int32_t>(Get(bytes, 36));
    p.normal.bottom = static_cast<int32_t>(Get(bytes, 40));
    return p;
}

PlacementToApply PlacementOnOpen(const std::optional<std::vector<uint8_t>>& stored,
                                 const std::optional<PlacementRect>& ownerRect) {
    PlacementToApply out;
    if (!stored) return out;
    std::optional<WindowPlacement> p = WindowPlacement::Decode(*stored);
    if (!p || !ownerRect) return out;
    // Only a minimised state is replaced; a stored maximised state (3) stays in the record to
    // apply.
    if (p->showCmd == WindowPlacement::kShowMinimize) p->showCmd = WindowPlacement::kShowNormal;
    // Decode accepts any stored length field, so the real record size is set here.
    p->length = WindowPlacement::kSize;
    // The stored size, centred on the owner.
    const int64_t width = p->normal.Width();
    const int64_t height = p->normal.Height();
    // The edges are added in 64 bits because the sum of two int32 values may not fit in 32. An
    // owner from 100 to 1100 gives cx = 600; a stored width of 401 then gives left = 600 - 200 =
    // 400 and right = 801, so an odd width is kept.
    const int64_t cx = (static_cast<int64_t>(ownerRect->left) + ownerRect->right) / 2;
    const int64_t cy = (static_cast<int64_t>(ownerRect->top) + ownerRect->bottom) / 2;
    p->normal.left = static_cast<int32_t>(cx - width / 2);
    p->normal.top = static_cast<int32_t>(cy - height / 2);
    p->normal.right = static_cast<int32_t>(p->normal.left + width);
    p->normal.bottom = static_cast<int32_t>(p->normal.top + height);
    out.maximize = false;
    out.placement = *p;
    return out;
}

std::optional<std::vector<uint8_t>> LoadViewerPlacement() {
    std::vector<uint8_t> data;
    if (!radurad::CRegistryProfile(kViewerKey).GetProfileBinary(kViewerSection, kPlacementValue, data)) {
        return std::nullopt;
    }
    return data;
}

bool SaveViewerPlacement(const WindowPlacement& placement) {
    return radurad::CRegistryProfile(kViewerKey)
        .WriteProfileBinary(kViewerSection, kPlacementValue, placement.Encode());
}

}  // namespace reports
