#include "console/controls/models/shade_texture.h"
#include "console/controls/models/shade_dib.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace radurad::controls {
namespace {

const ShadeColours kSystem{{128, 128, 128}, {192, 192, 192}, {255, 255, 255}};

// A fixed random value makes the noise term the same at each pixel, so expected pixels can be
// worked out by hand.
ShadeRandom Constant(int v) {
    return [v] { return v; };
}

// The state sits behind a shared pointer, so copies of the returned function continue one
// sequence, while a new Counter() starts again from 0. The first two values are 12345 and 30160.
// The modulus keeps the state below 32768, so the multiplication stays well inside an int.
ShadeRandom Counter() {
    auto n = std::make_shared<int>(0);
    return [n] { return (*n = (*n * 1103 + 12345) % 32768); };
}

TEST(ShadePaletteTest, RunsFromShadowOverFaceToHighlight) {
    const auto p = ShadePalette({0, 0, 0}, {128, 64, 0}, {255, 255, 255});
    // Index 127 is still one step short of the face colour: 128 * 127 / 128 = 127 and 64 * 127 /
    // 128 = 63, rounded down. The highlight is reached exactly at index 255.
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
    // For a 4 by 3 image these are one column too far right, one row above the top and one row
    // below the bottom. Such writes must be dropped, not wrapped into a neighbouring row, which
    // the loop over the whole image confirms.
    img.PutPixel(4, 0, 1);
    img.PutPixel(0, -1, 1);
    img.PutPixel(0, 3, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img.At(x, y), (x == 1 && y == 2) ? 9 : 7);

    img.Colours()[0] = {100, 0, 200};
    // The percentage is the share of the new colour. Red is (100 * 75 + 200 * 25) / 100 = 125,
    // green 25 and blue 150.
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
    // 239 is 255 - 2 * 8 and 119 is its half, rounded down. Each division truncates by itself, so
    // the diagonal's middle is 59 + 59 = 118, not 119. The vertical case gives 119 halfway up, and
    // the horizontal case gives 59 at x = 30 because its ramp falls from left to right.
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
    // With both percentages at 0 the palette must come through unchanged, for the hover face too.
    const auto plain = BuildShadeFaces(kShadeDiagonal, 30, 10, 5, 0, 0, {0, 0, 0}, kSystem, Counter());
    EXPECT_EQ(plain.normal.Colours(), ShadePalette(kSystem.shadow, kSystem.face, kSystem.highlight));
    EXPECT_EQ(plain.hover.Colours(), plain.normal.Colours());

    // The 50 moves the hover colours toward the highlight and the 20 mixes in the red tint. Entry
    // 0 starts as grey 128 and becomes (153, 102, 102) after the tint; hover then goes halfway to
    // white, giving (204, 178, 178). The order matters, because hover starts from the tinted
    // colours.
    const auto lit = BuildShadeFaces(kShadeDiagonal, 30, 10, 5, 50, 20, {255, 0, 0}, kSystem, Counter());
    auto tinted = ShadePalette(kSystem.shadow, kSystem.face, kSystem.highlight);
    EXPECT_EQ(lit.normal.Colours()[0], (Rgb{(128 * 80 + 255 * 20) / 100, 128 * 80 / 100, 128 * 80 / 100}));
    EXPECT_EQ(lit.hover.Colours()[0], (Rgb{(lit.normal.Colours()[0].r + 255) / 2, (lit.normal.Colours()[0].g + 255) / 2,
                                           (lit.normal.Colours()[0].b + 255) / 2}));
    EXPECT_NE(lit.normal.Colours(), tinted);
    // The two faces share one set of noise values. Separate noise for hover would make the texture
    // jump when the mouse enters.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_EQ(lit.hover.At(x, y), lit.normal.At(x, y));
}

TEST(ShadeFacesTest, EverySizeAndKindIsSafe) {
    // Empty sizes give empty faces; tiny ones (narrower than the hard bump's
    // edge, one row high) still build.
    EXPECT_TRUE(BuildShadeFaces(kShadeMetal, 0, 10, 8, 10, 0, {}, kSystem, Counter()).normal.IsEmpty());
    EXPECT_TRUE(BuildShadeFaces(kShadeDiagonal, 10, 0, 8, 10, 0, {}, kSystem, Counter()).hover.IsEmpty());
    // A kind is a plain integer, so the loop also passes a negative one. Whatever the kind, the
    // faces must keep the requested width and height.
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


TEST(ShadeDibTest, AllocateSizesTheBlockByDepth) {
    // Lines are padded to a multiple of 4 bytes. Nine pixels of 4 bits need 36 bits, which take 8
    // bytes; 33 pixels of 1 bit need a second group of 4 bytes. At 24 bits the pixels hold their
    // own colours, so there is no colour table.
    const struct {
        int width, height, bits, line, entries;
    } cases[] = {{9, 3, 1, 4, 2}, {9, 3, 4, 8, 16}, {9, 3, 8, 12, 256}, {33, 2, 1, 8, 2}, {3, 2, 24, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        ShadeDib dib;
        ASSERT_NE(dib.Allocate(c.width, c.height, c.bits), nullptr);
        EXPECT_EQ(dib.LineWidth(), c.line);
        EXPECT_EQ(dib.EntryCount(), c.entries);
        EXPECT_EQ(dib.BitCount(), c.bits);
        // The header fields are little-endian and the values here stay below 256, so checking the
        // lowest byte of each is enough. The largest image size is 12 * 3 = 36.
        const auto& b = dib.Block();
        ASSERT_EQ(b.size(), static_cast<std::size_t>(40 + c.entries * 4 + c.line * c.height));
        EXPECT_EQ(b[0], 40);
        EXPECT_EQ(b[4], c.width);
        EXPECT_EQ(b[8], c.height);
        EXPECT_EQ(b[12], 1);  // planes
        EXPECT_EQ(b[14], c.bits);
        EXPECT_EQ(b[16], 0);  // BI_RGB
        EXPECT_EQ(b[20], c.line * c.height);
        EXPECT_EQ(dib.Bits(), b.data() + 40 + c.entries * 4);
    }
    // A second Allocate frees the first picture; a size that cannot be made leaves none.
    ShadeDib dib;
    dib.Allocate(4, 4, 8);
    EXPECT_EQ(dib.Allocate(0, 4, 8), nullptr);
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.Bits(), nullptr);
}

// Paint puts the picture top side up at the given place in its own size,
// whatever its depth: a pixel set near the top-left corner shows there in
// its colour, the rest of the target stays as it was; an empty picture or
// one of a depth without a layout draws nothing.
TEST(ShadeDibTest, PaintDrawsTheRowsTopSideUpAtThePlace) {
    const QRgb kRed = qRgb(200, 10, 20), kBlue = qRgb(0, 0, 248), kTarget = qRgb(1, 2, 3);
    // The stored row that is the picture's top row.
    const auto topRow = [](ShadeDib& d) { return d.Bits() + (d.Height() - 1) * d.LineWidth(); };
    const struct Case {
        int bits;
        // Makes the pixel at (1, 0) (x from the left, y from the top) red
        // and every other pixel blue.
        std::function<void(ShadeDib&)> paint;
    } cases[] = {
        {8,
         [](ShadeDib& d) {
             d.SetColourEntry(1, 200, 10, 20);
             d.SetColourEntry(2, 0, 0, 248);
             d.Fill(2);
             d.PutPixel(1, 0, 1);
         }},
        {4,
         [&](ShadeDib& d) {
             d.SetColourEntry(1, 200, 10, 20);
             d.SetColourEntry(2, 0, 0, 248);
             d.Fill(0x22);
             topRow(d)[0] = 0x21;
         }},
        {1,
         [&](ShadeDib& d) {
             d.SetColourEntry(0, 0, 0, 248);
             d.SetColourEntry(1, 200, 10, 20);
             d.Fill(0);
             topRow(d)[0] = 0x40;
         }},
        {24,
         [&](ShadeDib& d) {
             for (int y = 0; y < d.Height(); ++y)
                 for (int x = 0; x < d.Width(); ++x) {
                     std::uint8_t* px = d.Bits() + y * d.LineWidth() + 3 * x;
                     px[0] = 248, px[1] = 0, px[2] = 0;
                 }
             std::uint8_t* px = topRow(d) + 3;
             px[0] = 20, px[1] = 10, px[2] = 200;
         }},
        {32,
         [&](ShadeDib& d) {
             for (int y = 0; y < d.Height(); ++y)
                 for (int x = 0; x < d.Width(); ++x) {
                     std::uint8_t* px = d.Bits() + y * d.LineWidth() + 4 * x;
                     px[0] = 248, px[1] = 0, px[2] = 0;
                 }
             std::uint8_t* px = topRow(d) + 4;
             px[0] = 20, px[1] = 10, px[2] = 200;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ShadeDib dib;
        ASSERT_NE(dib.Allocate(5, 3, c.bits), nullptr);
        c.paint(dib);
        QImage target(12, 10, QImage::Format_RGB32);
        target.fill(kTarget);
        {
            QPainter p(&target);
            dib.Paint(p, 4, 6);
        }
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const bool inside = x >= 4 && x < 9 && y >= 6 && y < 9;
                const QRgb want = !inside ? kTarget : (x == 5 && y == 6 ? kRed : kBlue);
                ASSERT_EQ(target.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            }
    }
    for (int bits : {0, 2, 7}) {
        ShadeDib dib;
        if (bits) dib.Allocate(5, 3, bits);
        QImage target(8, 8, QImage::Format_RGB32);
        target.fill(kTarget);
        QPainter p(&target);
        dib.Paint(p, 0, 0);
        p.end();
        EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, kTarget & 0xFFFFFF) << bits;
    }
}

TEST(ShadeDibTest, ColourEntriesGreyLevelsAndCopies) {
    ShadeDib dib;
    dib.Allocate(2, 2, 4);
    dib.SetColourEntry(15, 1, 2, 3);
    dib.SetColourEntry(16, 9, 9, 9);  // past the table: ignored
    dib.SetColourEntry(-1, 9, 9, 9);
    EXPECT_EQ(dib.ColourEntry(15), (Rgb{1, 2, 3}));
    EXPECT_EQ(dib.Block()[40 + 15 * 4], 3) << "entries are stored blue, green, red";
    // The 64 bytes are 16 entries of 4 bytes, and the 8 bytes are two lines of one byte of pixels
    // padded to 4.
    EXPECT_EQ(dib.Block().size(), static_cast<std::size_t>(40 + 64 + 8));
    dib.MakeGreyColours();
    EXPECT_EQ(dib.ColourEntry(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(dib.ColourEntry(15), (Rgb{255, 255, 255}));
    ShadeDib eight;
    eight.Allocate(2, 2, 8);
    eight.MakeGreyColours();
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(eight.ColourEntry(i), (Rgb{i, i, i}));

    eight.PutPixel(1, 0, 77);  // top row: the last stored row
    // With two rows the top one is stored row 1, and its line is 4 bytes wide, so the pixel lands
    // in byte 5.
    EXPECT_EQ(eight.Bits()[1 * eight.LineWidth() + 1], 77);
    ShadeDib copy;
    // CopyFrom does not reallocate: the target must already have the same size and depth. A
    // refused copy leaves the target's own depth in place.
    EXPECT_FALSE(copy.CopyFrom(eight)) << "an empty picture is not the same size";
    copy.Allocate(2, 2, 4);
    EXPECT_FALSE(copy.CopyFrom(eight)) << "another depth";
    EXPECT_EQ(copy.BitCount(), 4);
    copy.Allocate(2, 2, 8);
    ASSERT_TRUE(copy.CopyFrom(eight));
    EXPECT_EQ(copy.Block(), eight.Block());
    EXPECT_EQ(copy.PixelAt(1, 0), 77);
}

// The written file is a standard BMP: the file header, then the block; a
// reader of BMP files shows the same pixels.
TEST(ShadeDibTest, SaveBmpWritesTheFileHeaderAndTheBlock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShadeDib dib;
    dib.Allocate(3, 2, 8);
    dib.MakeGreyColours();
    dib.SetColourEntry(5, 255, 0, 0);
    dib.PutPixel(0, 0, 5);
    dib.PutPixel(2, 1, 200);
    const QString path = dir.filePath(QStringLiteral("face.bmp"));
    ASSERT_TRUE(dib.SaveBmp(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), static_cast<int>(dib.Block().size()) + 14);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    // Each byte goes through an unsigned type first, because a plain char may be signed and a byte
    // of 0x80 or more would then fill the upper bits with ones.
    auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(u32(6), 0u);
    // The pixel data start after the 14-byte file header, the 40-byte block header and 256 colour
    // entries of 4 bytes, at offset 1078.
    EXPECT_EQ(u32(10), 40u + 1024u + 14u);
    EXPECT_EQ(bytes.mid(14), QByteArray(reinterpret_cast<const char*>(dib.Block().data()),
                                        static_cast<int>(dib.Block().size())));
    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    // QImage also counts rows from the top, so the coordinates match those given to PutPixel. A
    // file with its rows the wrong way round would fail here.
    EXPECT_EQ(read.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(2, 1), QColor(200, 200, 200));
    EXPECT_EQ(read.pixelColor(1, 1), QColor(0, 0, 0));

    // A folder that does not exist: false, and nothing left behind.
    EXPECT_FALSE(dib.SaveBmp(dir.filePath(QStringLiteral("none/face.bmp"))));
    EXPECT_FALSE(ShadeDib().SaveBmp(dir.filePath(QStringLiteral("empty.bmp"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.bmp"))));
}

// A shaded face becomes a picture with the same colours and pixels.
TEST(ShadeDibTest, FromImageKeepsTheFace) {
    const ShadeFaces faces = BuildShadeFaces(kShadeSoftBump, 5, 3, 8, 10, 0, {0, 0, 0}, kSystem, Counter());
    const ShadeDib dib = ShadeDib::FromImage(faces.normal);
    ASSERT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.LineWidth(), 8);
    // PixelAt uses the same top-down rows as PutPixel, so ColourAt has to count from the top as
    // well, unlike At. Comparing colours rather than indices checks the palette and the pixels
    // together.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dib.ColourEntry(dib.PixelAt(x, y)), faces.normal.ColourAt(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace radurad::controls
