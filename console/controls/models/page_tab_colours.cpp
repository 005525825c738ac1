#include "console/controls/models/page_tab_colours.h"

#include <algorithm>

namespace radurad::controls {

Rgb LightenColor(Rgb c, float factor) {
    if (factor <= 1.0f) factor = 1.0f;
    auto ch = [factor](int v) {
        return std::min(static_cast<int>(static_cast<double>(v) * static_cast<double>(factor)), 255);
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

Rgb DarkenColor(Rgb c, float factor) {
    factor = std::clamp(factor, 0.0f, 1.0f);
    auto ch = [factor](int v) { return static_cast<int>(static_cast<double>(v) * static_cast<double>(factor)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

Rgb TabColours::Fill(bool selected) const {
    if (selected) return (flags & kTabLightSelected) ? LightenColor(B2(), 1.4f) : face;
    if ((flags & kTabRaisedAll) || !(flags & kTabPlainUnselected)) return DarkenColor(B2(), 0.9f);
    return B1();
}

Rgb TabColours::Label(bool selected) const {
    return selected ? windowText : DarkenColor(B3(), 0.5f);
}

}  // namespace radurad::controls
