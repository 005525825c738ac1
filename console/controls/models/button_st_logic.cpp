/*
 * Computes how an owner-drawn button looks, without drawing anything. The free functions do colour
 * arithmetic, and ButtonStState keeps the colour slots, alignment, pressed offset and mode flags
 * that its const methods turn into colours, an image choice and rectangles. A painter passes the
 * result of IsPressed on to the other queries, then places the image before the caption, because
 * PlaceImage returns the caption rectangle that is left.
 */
#include "console/controls/models/button_st_logic.h"

#include <algorithm>

namespace radurad::controls {

Rgb OffsetColour(Rgb c, int shade) {
    const int channels[3] = {c.r, c.g, c.b};
    // Starts at the full shade and shrinks to the smallest room found in any channel, which keeps
    // the differences between channels: {250, 100, 10} with shade 20 has room for only 5 in red
    // and becomes {255, 105, 15}.
    int amount = shade;
    for (int ch : channels) {
        int limit;
        if (shade > 0) {
            limit = ch + shade <= 255 ? shade : 255 - ch;
            amount = std::min(amount, limit);
        } else {
            limit = ch + shade >= 0 ? shade : -ch;
            // Both values are zero or negative here, so max picks the smaller move: {250, 100, 10}
            // with shade -20 moves by -10 to {240, 90, 0}.
            amount = std::max(amount, limit);
        }
    }
    return {c.r + amount, c.g + amount, c.b + amount};
}

Rgb DimColor(Rgb c, double factor) {
    if (factor <= 0.0 || factor > 1.0) return c;
    // The cast drops the fraction: 101 with factor 0.5 gives 50. Factor 1 gives black.
    auto dim = [factor](int v) { return static_cast<int>(v - factor * v); };
    return {dim(c.r), dim(c.g), dim(c.b)};
}

Rgb GreyColour(Rgb c) {
    const int g = static_cast<int>(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
    return {g, g, g};
}

void ButtonStState::ResetColors(Rgb face, Rgb text) {
    // Relies on ColourSlot alternating background (even) and caption (odd); a new slot must keep
    // that pattern.
    for (int i = 0; i < kColourSlots; ++i) m_colours[static_cast<std::size_t>(i)] = i % 2 == 0 ? face : text;
}

std::uint32_t ButtonStState::SetColorSlot(int index, Rgb colour) {
    if (index < 0 || index >= kColourSlots) return kBtnInvalidIndex;
    m_colours[static_cast<std::size_t>(index)] = colour;
    return kBtnOk;
}

std::uint32_t ButtonStState::GetColorSlot(int index, Rgb* colour) const {
    if (index < 0 || index >= kColourSlots) return kBtnInvalidIndex;
    // A null pointer is allowed and turns the call into a plain check of the index.
    if (colour) *colour = m_colours[static_cast<std::size_t>(index)];
    return kBtnOk;
}

std::uint32_t ButtonStState::OffsetColor(int index, int shade) {
    if (index < 0 || index >= kColourSlots) return kBtnInvalidIndex;
    if (shade < -255 || shade > 255) return kBtnBadParam;
    auto& slot = m_colours[static_cast<std::size_t>(index)];
    slot = OffsetColour(slot, shade);
    return kBtnOk;
}

std::uint32_t ButtonStState::SetAlign(int align) {
    // A plain range test, which works only while the ImageAlign values stay contiguous.
    if (align < kAlignHoriz || align > kAlignHorizLeftText) return kBtnInvalidAlign;
    m_align = align;
    return kBtnOk;
}

std::uint32_t ButtonStState::SetPressedOffsetStyle(int style) {
    switch (style) {
        case 0:
            m_pressedOffsetX = 1;
            m_pressedOffsetY = 1;
            return kBtnOk;
        case 1:
            m_pressedOffsetX = 0;
            m_pressedOffsetY = 2;
            return kBtnOk;
        default:
            return kBtnInvalidPressedStyle;
    }
}

bool ButtonStState::IsPressed(bool sunken, bool checked, bool menuOpen) const {
    if (checkBoxMode) return sunken || checked;
    return sunken || menuOpen;
}

int ButtonStState::ImageSlot(bool pressed, bool hasSlot1) const {
    // Hovering selects the hover image only for ordinary buttons; in check-box mode that image
    // stands for the sunken or checked state, so hovering must not show it.
    const bool in = checkBoxMode ? pressed : (pressed || mouseOver);
    if (in) return 0;
    return hasSlot1 ? 1 : 0;
}

Rgb ButtonStState::Background(const PaintState& s) const {
    // Hover and press outrank focus. CaptionColours tests in the same order, so the caption's
    // background matches the button's.
    if (mouseOver || s.pressed) return Slot(kBkIn);
    if (s.focused) return Slot(kBkFocus);
    return Slot(kBkOut);
}

std::pair<Rgb, Rgb> ButtonStState::CaptionColours(const PaintState& s) const {
    if (mouseOver || s.pressed) return {Slot(kFgIn), Slot(kBkIn)};
    if (s.focused) return {Slot(kFgFocus), Slot(kBkFocus)};
    return {Slot(kFgOut), Slot(kBkOut)};
}

ImagePlacement ButtonStState::PlaceImage(bool hasCaption, Rect item, Rect caption, bool pressed, int imageW,
                                         int imageH) const {
    Rect image = item;
    const int w = item.Width();
    const int h = item.Height();
    auto setLeft = [&image, imageW](int left) {
        image.left = left;
        image.right = left + imageW;
    };
    auto setTop = [&image, imageH](int top) {
        image.top = top;
        image.bottom = top + imageH;
    };
    switch (m_align) {
        case kAlignHoriz:
        case kAlignHorizLeftText:
            if (hasCaption) {
                setLeft(image.left + marginX);
                // With an image 16 wide and a margin of 3, the image starts 3 pixels in and the
                // caption's left edge moves by 19.
                caption.left += imageW + marginX;
            } else {
                setLeft(image.left + (w - imageW) / 2);
            }
            setTop(image.top + (h - imageH) / 2);
            break;
        case kAlignVert:
            setLeft(image.left + (w - imageW) / 2);
            if (hasCaption) {
                setTop(marginY);
                caption.top += imageH;
            } else {
                setTop(image.top + (h - imageH) / 2);
            }
            break;
        case kAlignHorizRight:
            if (hasCaption) {
                caption.right = caption.Width() - imageW - marginX;
                caption.left = marginX;
                setLeft(item.right - imageW - marginX);
                setTop(image.top + (h - imageH) / 2);
            } else {
                // Only the left edge moves: without a caption the image stays at the top.
                setLeft(image.left + (w - imageW) / 2);
                image.bottom = image.top + imageH;
            }
            break;
        default:
            // Overlap: the image sits at the item's top left corner and the caption keeps its
            // whole rectangle.
            image.right = image.left + imageW;
            image.bottom = image.top + imageH;
            break;
    }
    // Only the image shifts here. PlaceCaption applies the same offset to the text, so shifting
    // the returned caption as well would move the text twice.
    if (pressed && !checkBoxMode) image.Offset(m_pressedOffsetX, m_pressedOffsetY);
    return {image, caption};
}

Rect ButtonStState::PlaceCaption(Rect centring, int textW, int textH, bool pressed) const {
    if (pressed && !checkBoxMode) centring.Offset(m_pressedOffsetX, m_pressedOffsetY);
    Rect text{centring.left, centring.top, centring.left + textW, centring.top + textH};
    if (m_align == kAlignHorizLeftText)
        text.Offset(2, (centring.Height() - textH) / 2);
    else
        text.Offset((centring.Width() - textW) / 2, (centring.Height() - textH) / 2);
    return text;
}

std::vector<GradientBand> GradientBands(int left, int width, Rgb start, Rgb end) {
    std::vector<GradientBand> bands;
    bands.reserve(255);
    const double step = width / 255.0;
    // The first band has exactly the start colour, while the last (i = 254) stops one step short
    // of the end: a channel going from 0 to 255 finishes at 254.
    auto mix = [](int a, int b, int i) { return static_cast<int>(a + (b - a) * i / 255.0); };
    for (int i = 0; i < 255; ++i) {
        GradientBand band;
        band.x0 = left + static_cast<int>(i * step);
        // Computed exactly as the next band's x0, so neighbours meet without gap or overlap. At
        // width 100 the first two bands are 0 to 0 and the third covers one pixel.
        band.x1 = left + static_cast<int>((i + 1) * step);
        band.colour = {mix(start.r, end.r, i), mix(start.g, end.g, i), mix(start.b, end.b, i)};
        bands.push_back(band);
    }
    return bands;
}

}  // namespace radurad::controls
