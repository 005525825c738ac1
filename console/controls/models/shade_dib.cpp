#include "console/controls/models/shade_dib.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QPainter>
#include <QSaveFile>

#include "console/controls/models/shade_texture.h"

namespace radurad::controls {

namespace {

// Stores the low byte first, as BMP fields need, whatever the byte order of the machine.
void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

int EntriesFor(int bits) {
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

}  // namespace

// The zeroed m_bitCount and m_entries are what make the pixel and colour methods refuse an empty
// picture.
void ShadeDib::Free() {
    m_block.clear();
    m_block.shrink_to_fit();
    m_width = m_height = m_bitCount = m_lineWidth = m_entries = 0;
}

// Free runs before the size tests, so a refused call also loses the old picture, and pointers from
// earlier calls are no longer valid.
std::uint8_t* ShadeDib::Allocate(int width, int height, int bits) {
    Free();
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return nullptr;
    // Rounds the row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2
    // words, so 8 bytes.
    const std::int64_t line = ((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4;
    const int entries = EntriesFor(bits);
    const std::int64_t image = line * height;
    const std::int64_t total = kHeaderSize + entries * 4 + image;
    // The header's fields are 32-bit and the file size adds the file header.
    if (total + kFileHeaderSize > std::numeric_limits<std::int32_t>::max()) return nullptr;
    m_block.assign(static_cast<std::size_t>(total), 0);
    m_width = width;
    m_height = height;
    m_bitCount = bits;
    m_lineWidth = static_cast<int>(line);
    m_entries = entries;
    std::uint8_t* h = m_block.data();
    Put32(h + 0, kHeaderSize);
    Put32(h + 4, static_cast<std::uint32_t>(width));
    // A positive height tells BMP readers that the bottom row comes first.
    Put32(h + 8, static_cast<std::uint32_t>(height));
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<std::uint16_t>(bits));
    Put32(h + 16, 0);  // BI_RGB
    Put32(h + 20, static_cast<std::uint32_t>(image));
    // Resolutions and colour counts stay 0.
    return m_block.data();
}

std::uint8_t* ShadeDib::Bits() {
    return m_block.empty() ? nullptr : m_block.data() + kHeaderSize + m_entries * 4;
}
const std::uint8_t* ShadeDib::Bits() const {
    return m_block.empty() ? nullptr : m_block.data() + kHeaderSize + m_entries * 4;
}

void ShadeDib::Fill(std::uint8_t value) {
    if (std::uint8_t* bits = Bits()) std::memset(bits, value, static_cast<std::size_t>(m_lineWidth) * m_height);
}

void ShadeDib::SetColourEntry(int index, int red, int green, int blue) {
    if (index < 0 || index >= m_entries) return;
    std::uint8_t* e = m_block.data() + kHeaderSize + index * 4;
    e[0] = static_cast<std::uint8_t>(blue);
    e[1] = static_cast<std::uint8_t>(green);
    e[2] = static_cast<std::uint8_t>(red);
    e[3] = 0;
}

Rgb ShadeDib::ColourEntry(int index) const {
    if (index < 0 || index >= m_entries) return {};
    const std::uint8_t* e = m_block.data() + kHeaderSize + index * 4;
    return Rgb{e[2], e[1], e[0]};
}

// Blends the stored bytes and rounds down, so repeated tints add up. A negative percent counts as
// 0.
void ShadeDib::TintColours(Rgb colour, int percent) {
    percent = std::clamp(percent, 0, 100);
    for (int i = 0; i < m_entries; ++i) {
        const Rgb c = ColourEntry(i);
        SetColourEntry(i, (c.r * (100 - percent) + colour.r * percent) / 100,
                       (c.g * (100 - percent) + colour.g * percent) / 100,
                       (c.b * (100 - percent) + colour.b * percent) / 100);
    }
}

void ShadeDib::MakeGreyColours() {
    if (m_entries < 2) return;
    for (int i = 0; i < m_entries; ++i) {
        // With 16 entries the levels are 17 apart; with 256 the level equals the index.
        const int level = i * 255 / (m_entries - 1);
        SetColourEntry(i, level, level, level);
    }
}

void ShadeDib::PutPixel(int x, int y, std::uint8_t index) {
    if (m_bitCount != 8 || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    // Flips y because rows are bottom-up: in a picture 10 high, y = 0 lands in stored row 9.
    Bits()[static_cast<std::size_t>(m_height - y - 1) * m_lineWidth + x] = index;
}

std::uint8_t ShadeDib::PixelAt(int x, int y) const {
    if (m_bitCount != 8 || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Bits()[static_cast<std::size_t>(m_height - y - 1) * m_lineWidth + x];
}

bool ShadeDib::CopyFrom(const ShadeDib& other) {
    if (other.IsEmpty() || other.m_width != m_width || other.m_height != m_height ||
        other.m_bitCount != m_bitCount)
        return false;
    // Equal size and depth mean equal line width and entry count, so the other members are already
    // right.
    m_block = other.m_block;
    return true;
}

bool ShadeDib::SaveBmp(const QString& path) const {
    if (IsEmpty()) return false;
    std::uint8_t file[kFileHeaderSize] = {'B', 'M'};
    Put32(file + 2, static_cast<std::uint32_t>(m_block.size() + kFileHeaderSize));
    // Offset of the pixels in the file: 40 + 256 × 4 + 14 = 1078 for 8 bits.
    Put32(file + 10, static_cast<std::uint32_t>(kHeaderSize + m_entries * 4 + kFileHeaderSize));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(reinterpret_cast<const char*>(file), kFileHeaderSize) != kFileHeaderSize ||
        out.write(reinterpret_cast<const char*>(m_block.data()), static_cast<qint64>(m_block.size())) !=
            static_cast<qint64>(m_block.size())) {
        // Drops the temporary file, so a file already at path stays as it was.
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QImage ShadeDib::ToQImage() const {
    if (IsEmpty()) return QImage();
    QImage::Format format = QImage::Format_Invalid;
    switch (m_bitCount) {
        case 1:
        case 4:
        case 8: format = QImage::Format_Indexed8; break;
        case 16: format = QImage::Format_RGB555; break;
        case 24: format = QImage::Format_BGR888; break;
        case 32: format = QImage::Format_RGB32; break;
        default: return QImage();
    }
    QImage out(m_width, m_height, format);
    if (out.isNull()) return QImage();
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < m_entries; ++i) {
            const Rgb c = ColourEntry(i);
            table.push_back(qRgb(c.r, c.g, c.b));
        }
        out.setColorTable(table);
    }
    const std::uint8_t* rows = Bits();
    for (int y = 0; y < m_height; ++y) {
        // The block keeps the bottom row first.
        const std::uint8_t* from = rows + static_cast<std::size_t>(m_height - 1 - y) * static_cast<std::size_t>(m_lineWidth);
        uchar* to = out.scanLine(y);
        if (m_bitCount == 1) {
            for (int x = 0; x < m_width; ++x) to[x] = (from[x / 8] >> (7 - x % 8)) & 1;
        } else if (m_bitCount == 4) {
            for (int x = 0; x < m_width; ++x) to[x] = (x % 2 ? from[x / 2] : from[x / 2] >> 4) & 0x0F;
        } else if (m_bitCount == 16) {
            // Little-endian words, as the block stores them.
            for (int x = 0; x < m_width; ++x) {
                const quint16 v = static_cast<quint16>(from[2 * x] | (from[2 * x + 1] << 8));
                reinterpret_cast<quint16*>(to)[x] = v & 0x7FFF;
            }
        } else if (m_bitCount == 32) {
            for (int x = 0; x < m_width; ++x) {
                const std::uint8_t* px = from + 4 * x;
                reinterpret_cast<QRgb*>(to)[x] = qRgb(px[2], px[1], px[0]);
            }
        } else {
            std::memcpy(to, from, static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_bitCount / 8));
        }
    }
    return out;
}

void ShadeDib::Paint(QPainter& painter, int x, int y) const {
    const QImage image = ToQImage();
    if (image.isNull()) return;
    painter.drawImage(QPoint(x, y), image);
}

ShadeDib ShadeDib::FromImage(const ShadeImage& image) {
    ShadeDib dib;
    if (image.IsEmpty() || !dib.Allocate(image.Width(), image.Height(), 8)) return dib;
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = image.Colours()[static_cast<std::size_t>(i)];
        dib.SetColourEntry(i, c.r, c.g, c.b);
    }
    std::uint8_t* bits = dib.Bits();
    // Both sides store the bottom row first, so y needs no flip, but the strides differ: a row of
    // 5 pixels takes 5 bytes in the image and 8 here.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) bits[static_cast<std::size_t>(y) * dib.m_lineWidth + x] = image.At(x, y);
    return dib;
}

}  // namespace radurad::controls
