#include "console/common/sheet_placement.h"

#include "console/common/registry_profile.h"

namespace radurad {

namespace {

int32_t le32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot
    // overflow a signed int; FF FF FF FF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void putPlacement32(std::vector<uint8_t>& out, int32_t v) {
    // Lowest byte first, the inverse of le32: 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace

SheetPlacement ParseSheetPlacement(const std::optional<std::vector<uint8_t>>& rect,
                                   const std::optional<std::vector<uint8_t>>& maximized, const SheetRect& current) {
    SheetPlacement p;
    p.rect = current;
    // The exact sizes guard the fixed offsets read below. A good rectangle without its flag is
    // dropped too.
    if (!rect || !maximized || rect->size() != 16 || maximized->size() != 4) return p;
    const uint8_t* r = rect->data();
    p.rect = SheetRect{le32(r), le32(r + 4), le32(r + 8), le32(r + 12)};
    p.maximized = le32(maximized->data()) != 0;
    return p;
}

SheetPlacement LoadSheetPlacement(const std::string& caption, const SheetRect& current, const char* section) {
    CRegistryProfile profile = AppProfile();
    std::vector<uint8_t> a, b;
    std::optional<std::vector<uint8_t>> rect, maximized;
    if (profile.GetProfileBinary(section, caption, a)) rect = a;
    if (profile.GetProfileBinary(section, caption + "_Maximized", b)) maximized = b;
    return ParseSheetPlacement(rect, maximized, current);
}

void SaveSheetPlacement(const std::string& caption, const SheetRect& rect, bool maximized, bool minimized,
                        const char* section) {
    CRegistryProfile profile = AppProfile();
    if (!minimized) {
        std::vector<uint8_t> r;
        putPlacement32(r, rect.left);
        putPlacement32(r, rect.top);
        putPlacement32(r, rect.right);
        putPlacement32(r, rect.bottom);
        profile.WriteProfileBinary(section, caption, r);
    }
    std::vector<uint8_t> m;
    putPlacement32(m, maximized && !minimized ? 1 : 0);
    profile.WriteProfileBinary(section, caption + "_Maximized", m);
}

std::vector<int> ModelessSheetButtons(uint32_t headerFlags) {
    std::vector<int> buttons = {sheet_button::kOk, sheet_button::kCancel};
    // This flag removes a button while the help flag adds one: flags 0 give OK, Cancel, Apply, and
    // 0x280 gives OK, Cancel, Help.
    if (!(headerFlags & kSheetNoApplyNow)) buttons.push_back(sheet_button::kApply);
    if (headerFlags & kSheetHasHelp) buttons.push_back(sheet_button::kHelp);
    return buttons;
}

std::array<int, 2> ModelessSheetOffset(const std::function<int()>& rnd) {
    // The direction is drawn before the distances, so a scripted source must keep this order: 7,
    // 150, 30 gives {49, 30}, and 8, 150, 30 gives {-49, -30}.
    const bool forwards = rnd() % 2 == 1;
    const int x = rnd() % 101;
    const int y = rnd() % 101;
    return forwards ? std::array<int, 2>{x, y} : std::array<int, 2>{-x, -y};
}

const char* SheetButtonKey(int button) {
    switch (button) {
        case sheet_button::kOk:
            return "IDOK";  // text section: DIALOGS.WizardButtons
        case sheet_button::kCancel:
            return "IDCANCEL";  // text section: DIALOGS.WizardButtons
        case sheet_button::kHelp:
            return "ID_HELP";  // text section: DIALOGS.WizardButtons
        case sheet_button::kApply:
            return "ID_APPLY";
        case sheet_button::kBack:
            return "ID_BACK";
        case sheet_button::kNext:
            return "ID_NEXT";
        case sheet_button::kFinish:
            return "ID_FINISH";
        default:
            return "";
    }
}

}  // namespace radurad
