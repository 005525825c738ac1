// Which in-place editor a parameter node gets, from its generic attributes.
// The grid and the parameters tree share the choice (first match wins).
#pragma once

#include <cstdint>

namespace controls {

namespace Attr {
constexpr uint32_t kText = 0x1;
constexpr uint32_t kCheckBox = 0x2;
constexpr uint32_t kOption = 0x4;
constexpr uint32_t kOptionGroupStart = 0x8;
constexpr uint32_t kList = 0x10;
constexpr uint32_t kExpanded = 0x20;
constexpr uint32_t kHidden = 0x40;
constexpr uint32_t kComboFreeText = 0x80;
constexpr uint32_t kPath = 0x100;
constexpr uint32_t kDate = 0x200;
constexpr uint32_t kTime = 0x400;
constexpr uint32_t kPathShortened = 0x800;
// Together with kDate or kTime this selects the editor that also accepts "no value".
constexpr uint32_t kMayBeNone = 0x4000;
constexpr uint32_t kGridReadOnly = 0x8000;
// This bit and kStripZeros lie above the 0xFFFF mask that the grid's EditorKindAt applies; neither
// affects the choice of the editor.
constexpr uint32_t kNoIcon = 0x10000;
constexpr uint32_t kStripZeros = 0x20000;
}  // namespace Attr

enum EditorKind : int {
    kEditorNone = 0,  // also option buttons
    kEditorText = 1,
    kEditorList = 2,
    kEditorCombo = 3,
    kEditorPath = 4,
    kEditorDate = 5,
    kEditorTime = 6,
    kEditorDateOrNone = 7,
    kEditorTimeOrNone = 8,
    kEditorCheck = 9,
    kEditorLink = 10,  // grid link cells
};

// kText and kList together mean a combo, so each of the first two tests excludes the other bit:
// 0x1 gives kEditorText and 0x11 gives kEditorCombo. The tests for a date without kMayBeNone come
// before the general ones, so 0x4200 ends at kEditorDateOrNone.
constexpr int EditorKindOf(uint32_t a) {
    if ((a & Attr::kText) && !(a & Attr::kList)) return kEditorText;
    if ((a & Attr::kList) && !(a & Attr::kText)) return kEditorList;
    if ((a & Attr::kText) && (a & Attr::kList)) return kEditorCombo;
    if (a & Attr::kPath) return kEditorPath;
    if ((a & Attr::kDate) && !(a & Attr::kMayBeNone)) return kEditorDate;
    if ((a & Attr::kTime) && !(a & Attr::kMayBeNone)) return kEditorTime;
    if (a & Attr::kDate) return kEditorDateOrNone;
    if (a & Attr::kTime) return kEditorTimeOrNone;
    if (a & Attr::kCheckBox) return kEditorCheck;
    return kEditorNone;
}

// Covers the time editors too, since the four kinds all edit a date value.
constexpr bool IsDateKind(int kind) {
    return kind == kEditorDate || kind == kEditorTime || kind == kEditorDateOrNone || kind == kEditorTimeOrNone;
}

}  // namespace controls
