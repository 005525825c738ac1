/*
 * Checks the arithmetic and state rules behind a button's look, using literal numbers and no
 * window. The free colour functions come first, then ButtonStState, which holds six colour slots,
 * an alignment, a pressed-offset style and the hover and check-box flags. Later tests set those
 * flags and ask which slot, image or rectangle results, so the order of the assignments inside a
 * test matters. The last test covers the strips a gradient is painted from.
 */
#include "console/controls/models/button_st_logic.h"

#include <gtest/gtest.h>

namespace radurad::controls {
namespace {

// All three channels move by the same amount, so the differences between them survive. The shade
// is cut to the room left in the tightest channel: red 230 has 25 left below 255, so 40 becomes 25
// and {230, 100, 50} gives {255, 125, 75}. Downwards, red 30 turns -50 into -30.
TEST(ButtonColourTest, OffsetMovesAllChannelsWithoutClipping) {
    struct Case {
        Rgb in;
        int shade;
        Rgb out;
    };
    const Case cases[] = {
        {{230, 100, 50}, 40, {255, 125, 75}},                                         // limited by red
        {{10, 10, 10}, 40, {50, 50, 50}},       {{30, 100, 200}, -50, {0, 70, 170}},  // limited by red
        {{255, 255, 255}, 10, {255, 255, 255}}, {{0, 0, 0}, -10, {0, 0, 0}},         {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(OffsetColour(c.in, c.shade), c.out) << c.shade;
}

// The factor is the share taken away, not the share kept: 200 - 0.25*200 = 150, and 3 - 0.75 =
// 2.25 ends as 2. A factor of 1.0 still counts and gives black, while 1.5 is out of range and
// leaves the colour as it was.
TEST(ButtonColourTest, DimAndGrey) {
    EXPECT_EQ(DimColor({200, 100, 3}, 0.25), (Rgb{150, 75, 2}));
    EXPECT_EQ(DimColor({200, 100, 3}, 0.0), (Rgb{200, 100, 3}));
    EXPECT_EQ(DimColor({200, 100, 3}, 1.5), (Rgb{200, 100, 3}));
    EXPECT_EQ(DimColor({200, 100, 3}, 1.0), (Rgb{0, 0, 0}));
    // 0.299*255 = 76.245
    EXPECT_EQ(GreyColour({255, 0, 0}), (Rgb{76, 76, 76}));
    EXPECT_EQ(GreyColour({255, 255, 255}), (Rgb{255, 255, 255}));
    EXPECT_EQ(GreyColour({10, 20, 30}), (Rgb{18, 18, 18}));  // 2.99 + 11.74 + 3.42
}

// A rejected call returns its own error code and must leave the stored value alone, which is why a
// getter follows several of the failures. Valid slot indices end at 5.
TEST(ButtonStateTest, SettersCheckTheirRangeAndKeepOldValues) {
    ButtonStState s({192, 192, 192}, {0, 0, 0});
    EXPECT_EQ(s.Slot(kBkIn), (Rgb{192, 192, 192}));
    EXPECT_EQ(s.Slot(kFgFocus), (Rgb{0, 0, 0}));

    EXPECT_EQ(s.SetColorSlot(6, {1, 2, 3}), kBtnInvalidIndex);
    EXPECT_EQ(s.SetColorSlot(-1, {1, 2, 3}), kBtnInvalidIndex);
    Rgb out;
    EXPECT_EQ(s.GetColorSlot(6, &out), kBtnInvalidIndex);
    EXPECT_EQ(s.SetColorSlot(kBkOut, {230, 100, 50}), kBtnOk);
    EXPECT_EQ(s.OffsetColor(kBkOut, 40), kBtnOk);
    EXPECT_EQ(s.GetColorSlot(kBkOut, &out), kBtnOk);
    EXPECT_EQ(out, (Rgb{255, 125, 75}));
    // Shades beyond 255 in either direction are refused rather than cut down. The slot still holds
    // the result of the earlier shift by 40, checked below.
    EXPECT_EQ(s.OffsetColor(kBkOut, 256), kBtnBadParam);
    EXPECT_EQ(s.OffsetColor(kBkOut, -256), kBtnBadParam);
    EXPECT_EQ(s.OffsetColor(7, 10), kBtnInvalidIndex);
    EXPECT_EQ(s.Slot(kBkOut), (Rgb{255, 125, 75}));

    EXPECT_EQ(s.SetAlign(kAlignVert), kBtnOk);
    EXPECT_EQ(s.SetAlign(5), kBtnInvalidAlign);
    EXPECT_EQ(s.Align(), kAlignVert);

    // Style 1 moves a pressed button's content 0 across and 2 down; style 0 moves it 1 across. The
    // refused style 2 leaves style 1 in force.
    EXPECT_EQ(s.SetPressedOffsetStyle(1), kBtnOk);
    EXPECT_EQ(s.PressedOffsetX(), 0);
    EXPECT_EQ(s.PressedOffsetY(), 2);
    EXPECT_EQ(s.SetPressedOffsetStyle(2), kBtnInvalidPressedStyle);
    EXPECT_EQ(s.PressedOffsetY(), 2);
    EXPECT_EQ(s.SetPressedOffsetStyle(0), kBtnOk);
    EXPECT_EQ(s.PressedOffsetX(), 1);

    s.ResetColors({1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(s.Slot(kBkOut), (Rgb{1, 1, 1}));
    EXPECT_EQ(s.Slot(kFgOut), (Rgb{2, 2, 2}));
}

// Each slot gets a different red value, so that one channel is enough to tell which slot was
// picked.
TEST(ButtonStateTest, ColoursAndImagesByState) {
    ButtonStState s({0, 0, 0}, {0, 0, 0});
    s.SetColorSlot(kBkIn, {1, 0, 0});
    s.SetColorSlot(kFgIn, {2, 0, 0});
    s.SetColorSlot(kBkOut, {3, 0, 0});
    s.SetColorSlot(kFgOut, {4, 0, 0});
    s.SetColorSlot(kBkFocus, {5, 0, 0});
    s.SetColorSlot(kFgFocus, {6, 0, 0});

    EXPECT_EQ(s.Background({}).r, 3);
    EXPECT_EQ(s.CaptionColours({}).first.r, 4);
    EXPECT_EQ(s.Background({false, true, false}).r, 5);
    EXPECT_EQ(s.CaptionColours({false, true, false}).first.r, 6);
    // Pressed wins over focused: both are set here, and the answer is the "in" slot (1), not the
    // focus slot (5). Hovering wins over focus in the same way below.
    EXPECT_EQ(s.Background({true, true, false}).r, 1);
    s.mouseOver = true;
    EXPECT_EQ(s.Background({false, true, false}).r, 1);
    EXPECT_EQ(s.CaptionColours({}).first.r, 2);

    // Image choice: slot 0 while hovered or pressed; slot 1 otherwise when set.
    EXPECT_EQ(s.ImageSlot(false, true), 0);
    s.mouseOver = false;
    EXPECT_EQ(s.ImageSlot(false, true), 1);
    EXPECT_EQ(s.ImageSlot(false, false), 0);
    EXPECT_EQ(s.ImageSlot(true, true), 0);
    // Check-box mode: hover alone does not choose slot 0.
    s.checkBoxMode = true;
    s.mouseOver = true;
    EXPECT_EQ(s.ImageSlot(false, true), 1);
    EXPECT_EQ(s.ImageSlot(true, true), 0);

    // Pressed: check-box mode counts the check state, push mode the open menu.
    EXPECT_TRUE(s.IsPressed(false, true, false));
    EXPECT_FALSE(s.IsPressed(false, false, true));
    s.checkBoxMode = false;
    EXPECT_FALSE(s.IsPressed(false, true, false));
    EXPECT_TRUE(s.IsPressed(false, false, true));
    EXPECT_TRUE(s.IsPressed(true, false, false));
}

// The image is 16 by 16 in a 100 by 40 item. Centring gives (100 - 16) / 2 = 42 across and (40 -
// 16) / 2 = 12 down; beside a caption the image keeps 3 pixels from the edge, so it spans 3 to 19,
// or 81 to 97 on the right. Below an image the caption area starts at 16, the bare image height.
TEST(ButtonStateTest, ImagePlacementByAlignment) {
    const Rect item{0, 0, 100, 40};
    struct Case {
        int align;
        bool caption;
        bool pressed;
        Rect image;
        Rect captionRect;
    };
    const Case cases[] = {
        {kAlignHoriz, true, false, {3, 12, 19, 28}, {19, 0, 100, 40}},
        {kAlignHoriz, false, false, {42, 12, 58, 28}, {0, 0, 100, 40}},
        {kAlignHoriz, true, true, {4, 13, 20, 29}, {19, 0, 100, 40}},
        {kAlignHorizLeftText, true, false, {3, 12, 19, 28}, {19, 0, 100, 40}},
        {kAlignVert, true, false, {42, 3, 58, 19}, {0, 16, 100, 40}},
        {kAlignVert, false, false, {42, 12, 58, 28}, {0, 0, 100, 40}},
        {kAlignHorizRight, true, false, {81, 12, 97, 28}, {3, 0, 81, 40}},
        // Without a caption the image stays at the top edge.
        {kAlignHorizRight, false, false, {42, 0, 58, 16}, {0, 0, 100, 40}},
        {kAlignOverlap, true, false, {0, 0, 16, 16}, {0, 0, 100, 40}},
    };
    for (const auto& c : cases) {
        ButtonStState s({}, {});
        ASSERT_EQ(s.SetAlign(c.align), kBtnOk);
        // Pressing shifts only the image here, by 1 and 1. The caption rectangle stays put because
        // PlaceCaption applies the shift to the text itself, and doing it in both would move the
        // text twice.
        const auto placed = s.PlaceImage(c.caption, item, item, c.pressed, 16, 16);
        EXPECT_EQ(placed.image, c.image) << c.align << c.caption << c.pressed;
        EXPECT_EQ(placed.caption, c.captionRect) << c.align << c.caption << c.pressed;
    }

    // In check-box mode a pressed button's image does not move.
    ButtonStState check({}, {});
    check.checkBoxMode = true;
    EXPECT_EQ(check.PlaceImage(true, item, item, true, 16, 16).image, (Rect{3, 12, 19, 28}));
}

// A 40 by 10 text centred in 10..110 by 0..40 starts at 10 + (100 - 40) / 2 = 40 and (40 - 10) / 2
// = 15. Left-aligned text starts 2 pixels inside the left edge instead, and check-box mode drops
// the pressed shift.
TEST(ButtonStateTest, CaptionPlacement) {
    ButtonStState s({}, {});
    const Rect centring{10, 0, 110, 40};
    EXPECT_EQ(s.PlaceCaption(centring, 40, 10, false), (Rect{40, 15, 80, 25}));
    EXPECT_EQ(s.PlaceCaption(centring, 40, 10, true), (Rect{41, 16, 81, 26}));
    s.SetAlign(kAlignHorizLeftText);
    EXPECT_EQ(s.PlaceCaption(centring, 40, 10, false), (Rect{12, 15, 52, 25}));
    s.checkBoxMode = true;
    EXPECT_EQ(s.PlaceCaption(centring, 40, 10, true), (Rect{12, 15, 52, 25}));
}

// There are 255 bands whatever the width. Here 510 / 255 gives 2 pixels each, starting at x = 5.
// Band i has moved i/255 of the way, so the last, i = 254, stops one step short of the end colour.
TEST(GradientBandsTest, BandsSpanTheWidthFromStartToEnd) {
    const auto bands = GradientBands(5, 510, {0, 0, 255}, {255, 255, 0});
    ASSERT_EQ(bands.size(), 255u);
    EXPECT_EQ(bands.front().x0, 5);
    EXPECT_EQ(bands.front().x1, 7);
    EXPECT_EQ(bands.front().colour, (Rgb{0, 0, 255}));
    EXPECT_EQ(bands.back().x1, 515);
    EXPECT_EQ(bands.back().colour, (Rgb{254, 254, 1}));
    EXPECT_EQ(bands[100].colour, (Rgb{100, 100, 155}));

    // Narrower than 255 pixels: still 255 bands, many of them empty.
    const auto narrow = GradientBands(0, 100, {0, 0, 0}, {255, 255, 255});
    ASSERT_EQ(narrow.size(), 255u);
    int empty = 0;
    // Bands advance by 100/255 of a pixel, so a band covers one pixel or none: 100 of them are
    // filled and 155 have x0 equal to x1. A painter has to accept empty bands.
    for (const auto& b : narrow) empty += b.x1 == b.x0;
    EXPECT_EQ(empty, 155);
    EXPECT_EQ(narrow.back().x1, 100);
}

}  // namespace
}  // namespace radurad::controls
