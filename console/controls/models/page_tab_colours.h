// The colours of the console's owner-drawn tabs, from the background colour
// and the draw flags.
#pragma once

#include "console/controls/models/button_st_logic.h"

namespace radurad::controls {

enum TabDrawFlags : unsigned {
    kTabPlainUnselected = 0x01,   // unselected tabs in the background colour itself
    kTabBaseIsBackground = 0x02,  // shades start from the background colour
    kTabLightSelected = 0x04,     // the selected tab lightened by 1.4
    kTabGradient = 0x08,          // vertical gradient faces
    kTabRaisedAll = 0x10,         // every tab raised, unselected ones shaded
};

// Channels times the factor (at least 1), cut to 255. Factors are single
// precision, multiplied in double precision and truncated: 100 x 1.4 gives 139.
Rgb LightenColor(Rgb c, float factor);
// Channels times the factor, clamped to 0..1.
Rgb DarkenColor(Rgb c, float factor);

struct TabColours {
    Rgb face;                    // the system's button face
    Rgb windowText;              // the system's window text
    bool hasBackground = false;  // a background colour was set
    Rgb background;              // used when hasBackground
    unsigned flags = 0x0D;

    Rgb B1() const { return hasBackground ? background : face; }
    Rgb B2() const { return (flags & kTabBaseIsBackground) ? B1() : face; }
    Rgb B3() const { return (flags & (kTabPlainUnselected | kTabBaseIsBackground)) ? B1() : face; }

    Rgb Fill(bool selected) const;
    Rgb Label(bool selected) const;
    // The end colour of a gradient face.
    Rgb GradientEnd(bool selected) const { return selected ? face : DarkenColor(B2(), 0.7f); }
    bool Raised(bool selected) const { return selected || (flags & kTabRaisedAll); }
};

}  // namespace radurad::controls
