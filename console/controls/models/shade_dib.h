// An in-memory device-independent bitmap: one block that holds the 40-byte
// bitmap information header, the colour table (blue, green, red, reserved)
// and the pixel rows, each padded to 32 bits and stored bottom-up. The shaded
// button's faces are such pictures; SaveBmp writes one as a BMP file.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>

class QPainter;

#include "console/controls/models/button_st_logic.h"

namespace radurad::controls {

class ShadeImage;

class ShadeDib {
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kFileHeaderSize = 14;

    // Frees the picture, then makes one of width x height pixels of the depth
    // (1, 4 and 8 bits get 2, 16 and 256 colour entries, other depths none),
    // every byte 0. Answers the block, or nullptr (and an empty picture) for a
    // size or depth that cannot be made.
    std::uint8_t* Allocate(int width, int height, int bitsPerPixel);
    void Free();

    bool IsEmpty() const { return m_block.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int LineWidth() const { return m_lineWidth; }
    int BitCount() const { return m_bitCount; }
    int EntryCount() const { return m_entries; }
    // The pixel rows (bottom row first); nullptr when empty.
    std::uint8_t* Bits();
    const std::uint8_t* Bits() const;
    // The whole block: header, colour table, rows.
    const std::vector<std::uint8_t>& Block() const { return m_block; }

    // Every pixel byte (the padding too) becomes value.
    void Fill(std::uint8_t value);
    // Ignored when the index is not below the entry count.
    void SetColourEntry(int index, int red, int green, int blue);
    Rgb ColourEntry(int index) const;
    // Blends every entry toward the colour by percent (above 100 counts as 100).
    void TintColours(Rgb colour, int percent);
    // Entry i = grey level i: the first entry black, the last white.
    void MakeGreyColours();
    // 8-bit pictures only: x from the left, y from the top; ignored outside.
    void PutPixel(int x, int y, std::uint8_t index);
    // The palette index of an 8-bit pixel (x from the left, y from the top).
    std::uint8_t PixelAt(int x, int y) const;
    // Copies the other picture's whole block; false (and nothing changed)
    // unless both have the same size and depth.
    bool CopyFrom(const ShadeDib& other);

    // Writes a BMP file: the 14-byte file header ("BM", file size, two zero
    // words, data offset), then the block. The file is written under a
    // temporary name and renamed into place; false when that fails.
    bool SaveBmp(const QString& path) const;

    // Draws the picture with its top-left corner at (x, y) in its own size,
    // the rows put top side up. Pictures of 1, 4 and 8 bits take their
    // colours from the table; 16 (5-5-5), 24 and 32 bits are blue, green,
    // red. An empty picture, or one of another depth, draws nothing.
    void Paint(QPainter& painter, int x, int y) const;
    // The picture as Paint draws it; a null image when it draws nothing.
    QImage ToQImage() const;

    // An 8-bit picture of a shaded face.
    static ShadeDib FromImage(const ShadeImage& image);

private:
    std::vector<std::uint8_t> m_block;
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    int m_lineWidth = 0;
    int m_entries = 0;
};

}  // namespace radurad::controls
