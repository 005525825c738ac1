// The owner-drawn button's state without a window: colour slots and their
// arithmetic, image placement and choice, the colours of each paint state,
// and the gradient bands of the gradient statics.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace radurad::controls {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void Offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Result codes of the button's setters.
enum ButtonResult : std::uint32_t {
    kBtnOk = 0,
    kBtnInvalidResource = 1,
    kBtnFailedMask = 2,
    kBtnInvalidIndex = 3,
    kBtnInvalidAlign = 4,
    kBtnBadParam = 5,
    kBtnInvalidPressedStyle = 6,
};

// Moves all three channels by the same amount, as far as shade goes without
// clipping any channel. The shade must lie in -255..255.
Rgb OffsetColour(Rgb c, int shade);
// Each channel c becomes c - factor*c; a factor outside (0, 1] changes nothing.
Rgb DimColor(Rgb c, double factor);
// The integer part of 0.299 R + 0.587 G + 0.114 B, as a grey colour.
Rgb GreyColour(Rgb c);

// The six colour slots.
enum ColourSlot : int {
    kBkIn = 0,     // background while hovered or pressed
    kFgIn = 1,     // caption while hovered or pressed
    kBkOut = 2,    // background in the normal state
    kFgOut = 3,    // caption in the normal state
    kBkFocus = 4,  // background while focused
    kFgFocus = 5,  // caption while focused
    kColourSlots = 6,
};

// Where the image goes relative to the caption.
enum ImageAlign : int {
    kAlignHoriz = 0,
    kAlignVert = 1,
    kAlignHorizRight = 2,
    kAlignOverlap = 3,
    kAlignHorizLeftText = 4,
};

// What one paint needs to know of the moment.
struct PaintState {
    bool pressed = false;
    bool focused = false;
    bool disabled = false;
};

struct ImagePlacement {
    Rect image;
    Rect caption;
};

class ButtonStState {
public:
    ButtonStState(Rgb face, Rgb text) { ResetColors(face, text); }

    void ResetColors(Rgb face, Rgb text);
    std::uint32_t SetColorSlot(int index, Rgb colour);
    std::uint32_t GetColorSlot(int index, Rgb* colour) const;
    std::uint32_t OffsetColor(int index, int shade);
    Rgb Slot(int index) const { return m_colours.at(static_cast<std::size_t>(index)); }

    std::uint32_t SetAlign(int align);
    int Align() const { return m_align; }
    std::uint32_t SetPressedOffsetStyle(int style);
    int PressedOffsetX() const { return m_pressedOffsetX; }
    int PressedOffsetY() const { return m_pressedOffsetY; }

    // Pressed for painting: in check-box mode sunken or checked, otherwise
    // sunken or with its popup menu open.
    bool IsPressed(bool sunken, bool checked, bool menuOpen) const;
    // 0: the hover/pressed image, 1: the normal one (when there is one).
    int ImageSlot(bool pressed, bool hasSlot1) const;
    Rgb Background(const PaintState& s) const;
    // Caption and its background.
    std::pair<Rgb, Rgb> CaptionColours(const PaintState& s) const;
    // Places an image of the size in the item rectangle and shrinks the caption
    // rectangle around it.
    ImagePlacement PlaceImage(bool hasCaption, Rect item, Rect caption, bool pressed, int imageW, int imageH) const;
    // Moves a measured caption into its place inside the centring rectangle.
    Rect PlaceCaption(Rect centring, int textW, int textH, bool pressed) const;

    bool flat = true;
    bool mouseOver = false;
    bool checkBoxMode = false;
    bool borderOnHover = true;
    bool focusOnFlat = false;
    bool greyDisabledBitmap = true;
    bool trackWhenInactive = true;
    bool transparent = false;
    int marginX = 3;
    int marginY = 3;

private:
    std::array<Rgb, kColourSlots> m_colours{};
    int m_align = kAlignHoriz;
    int m_pressedOffsetX = 1;
    int m_pressedOffsetY = 1;
};

// One band of a gradient drawn without the platform's gradient fill.
struct GradientBand {
    int x0 = 0;
    int x1 = 0;  // exclusive
    Rgb colour;
};
// 255 bands across the width, from start to end colour; a width below 255
// leaves some bands empty.
std::vector<GradientBand> GradientBands(int left, int width, Rgb start, Rgb end);

}  // namespace radurad::controls
