#include "console/controls/models/shade_texture.h"

#include <gtest/gtest.h>

namespace radurad::controls {
namespace {

const ShadeColours kSystem{{128, 128, 128}, {192, 192, 192}, {255, 255, 255}};

ShadeRandom Constant(int v) {
    return [v] { return v; };
}

ShadeRandom Counter() {
    auto n = std::make_shared<int>(0);
    return [n] { return (*n = (*n * 1103 + 12345) % 32768); };
}

TEST(ShadePaletteTest, RunsFromShadowOverFaceToHighlight) {
    const auto p = ShadePalette({0, 0, 0}, {128, 64, 0}, {255, 255, 255});
    EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[64], (Rgb{64, 32, 0}));
    EXPECT_EQ(p[127], (Rgb{127, 63, 0}));
    // The second half starts one step past the face colour.
    EXPECT_EQ(p[128], (Rgb{128, 65, 1}));
    EXPECT_EQ(p[255], (Rgb{255, 255, 255}));
}

TEST(ShadeImageTest, PixelsTintAndBounds) {
    ShadeImage img(4, 3);
    img.Fill(7);
    EXPECT_EQ(img.At(3, 2), 7);
    // PutPixel counts from the top; stored rows from the bottom.
    img.PutPixel(1, 0, 9);
    EXPECT_EQ(img.At(1, 2), 9);
    img.PutPixel(4, 0, 1);
    img.PutPixel(0, -1, 1);
    img.PutPixel(0, 3, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img.At(x, y), (x == 1 && y == 2) ? 9 : 7);

    img.Colours()[0] = {100, 0, 200};
    img.TintColours({200, 100, 0}, 25);
    EXPECT_EQ(img.Colours()[0], (Rgb{125, 25, 150}));
    img.TintColours({1, 2, 3}, 150);  // counts as 100
    EXPECT_EQ(img.Colours()[0], (Rgb{1, 2, 3}));
}

TEST(ShadeFacesTest, PixelValuesOfTheKinds) {
    // With a constant random of 0 the noise is -g, so values are exact.
    const int g = 8;
    struct Case {
        int kind;
        int x, storedY;
        int value;
    };
    const int w = 40, h = 20;
    const Case cases[] = {
        // k = 119: g + k*y/h + k*(w-x)/w - g
        {kShadeDiagonal, 0, 0, 119},
        {kShadeDiagonal, 20, 10, 59 + 59},
        {kShadeVertical, 5, 10, 8 + 239 * 10 / 20 - 8},
        {kShadeHorizontal, 30, 3, 8 + 239 * 10 / 40 - 8},
        // t = 10*255/20 - 127 = 0: the middle row is 128 - g
        {kShadeVBump, 7, 10, 120},
        // t = -127: c = -125; -125*120/128 = -117
        {kShadeVBump, 7, 0, (128 - 117 - 8) & 0xFF},
        {kShadeNoise, 1, 1, 128 - 8},
    };
    for (const auto& c : cases) {
        const auto faces = BuildShadeFaces(c.kind, w, h, g, 0, 0, {}, kSystem, Constant(0));
        ASSERT_FALSE(faces.normal.IsEmpty());
        EXPECT_EQ(faces.normal.At(c.x, c.storedY), c.value) << c.kind;
    }
}

TEST(ShadeFacesTest, HoverIsTintedTowardHighlight) {
    const auto plain = BuildShadeFaces(kShadeDiagonal, 30, 10, 5, 0, 0, {0, 0, 0}, kSystem, Counter());
    EXPECT_EQ(plain.normal.Colours(), ShadePalette(kSystem.shadow, kSystem.face, kSystem.highlight));
    EXPECT_EQ(plain.hover.Colours(), plain.normal.Colours());

    const auto lit = BuildShadeFaces(kShadeDiagonal, 30, 10, 5, 50, 20, {255, 0, 0}, kSystem, Counter());
    auto tinted = ShadePalette(kSystem.shadow, kSystem.face, kSystem.highlight);
    EXPECT_EQ(lit.normal.Colours()[0], (Rgb{(128 * 80 + 255 * 20) / 100, 128 * 80 / 100, 128 * 80 / 100}));
    EXPECT_EQ(lit.hover.Colours()[0], (Rgb{(lit.normal.Colours()[0].r + 255) / 2, (lit.normal.Colours()[0].g + 255) / 2,
                                           (lit.normal.Colours()[0].b + 255) / 2}));
    EXPECT_NE(lit.normal.Colours(), tinted);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_EQ(lit.hover.At(x, y), lit.normal.At(x, y));
}

TEST(ShadeFacesTest, EverySizeAndKindIsSafe) {
    // Empty sizes give empty faces; tiny ones (narrower than the hard bump's
    // edge, one row high) still build.
    EXPECT_TRUE(BuildShadeFaces(kShadeMetal, 0, 10, 8, 10, 0, {}, kSystem, Counter()).normal.IsEmpty());
    EXPECT_TRUE(BuildShadeFaces(kShadeDiagonal, 10, 0, 8, 10, 0, {}, kSystem, Counter()).hover.IsEmpty());
    for (int kind = -1; kind <= 9; ++kind)
        for (int w : {1, 2, 5, 6, 7, 80})
            for (int h : {1, 2, 23})
                for (int g : {0, 8, 255}) {
                    const auto f = BuildShadeFaces(kind, w, h, g, 10, 0, {}, kSystem, Counter());
                    EXPECT_EQ(f.normal.Width(), w);
                    EXPECT_EQ(f.hover.Height(), h);
                }
    // The random source may give its whole range.
    const auto metal = BuildShadeFaces(kShadeMetal, 50, 30, 8, 10, 0, {}, kSystem, Constant(32767));
    EXPECT_EQ(metal.normal.Width(), 50);
}

}  // namespace
}  // namespace radurad::controls
