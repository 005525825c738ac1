/*
 * Keeps a picture as its decoded image together with the bytes it came from, draws it scaled to a
 * device, and turns images into BMP data and back. The file and resource loaders both end in
 * LoadFromBuffer, which empties the picture and then fills image, bytes and sizes together; saving
 * writes those bytes back without encoding again. For BMP output DibFromImage builds header,
 * colour table and rows, BmpFileFromDib puts the file header in front, and the two savers write
 * the result to a path or a stream. Failures show in the return value, and several CPicture
 * methods also report them through one shared box service.
 */
#include "console/controls/models/picture.h"

#include <QFile>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace controls {

namespace {

// A picture larger than this is no picture the console shows.
constexpr size_t kMaxPictureFile = 64u << 20;

// Returned by reference so that the setter and Report work on the same pointer; while it is null,
// reports are dropped.
radurad::MessageBoxService*& Boxes() {
    static radurad::MessageBoxService* boxes = nullptr;
    return boxes;
}

// Every picture box has the same caption.
void Report(const std::string& text) {
    if (Boxes())
        Boxes()->ShowCaptioned(text, radurad::T("IDMessage1Picture_01"), radurad::mb::kIconError | radurad::mb::kOk);
}

void ReportKey(const char* key) {
    Report(radurad::T(key));
}

void ReportFileError(int error) {
    std::string text = std::strerror(error);
    if (text.size() > 255) text.resize(255);
    Report(text);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Lowest byte first, as BMP fields are stored: 40 is written as 28 00 00 00 in hex.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// No bounds check here: the caller makes sure that at + 3 lies inside the buffer, as
// BmpFileFromDib does with its size test.
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

uint16_t Get16(const std::vector<uint8_t>& in, size_t at) {
    return uint16_t(in[at] | in[at + 1] << 8);
}

// The 64-bit product cannot overflow, and adding half the divisor rounds sizes to the nearest: 101
// * 144 / 96 is 151.5 and gives 152. A zero divisor gives 0.
int MulDiv(int a, int b, int c) {
    return c == 0 ? 0 : static_cast<int>((static_cast<int64_t>(a) * b + c / 2) / c);
}

// Run-length rows of palette indices (RLE8 for 8 bits, RLE4 for 4): runs of
// one index as (count, value); three or more differing indices in absolute
// mode (0, count, the indices, padded to a 16-bit word); each row ends with
// (0, 0), the last with (0, 1).
std::vector<uint8_t> RunLengthRows(const QImage& image, int bitCount) {
    std::vector<uint8_t> out;
    const int w = image.width();
    const int h = image.height();
    const auto pixel = [&](const uchar* line, int x) { return uint8_t(bitCount == 4 ? line[x] & 0x0F : line[x]); };
    // Bottom row first, which is what the positive height in the header tells readers to expect.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        int x = 0;
        while (x < w) {
            // The count is stored in one byte, so a longer run is split at 255.
            int run = 1;
            while (x + run < w && run < 255 && pixel(line, x + run) == pixel(line, x)) ++run;
            if (run >= 2) {
                const uint8_t v = pixel(line, x);
                out.push_back(uint8_t(run));
                // An RLE4 run byte holds two indices that alternate, so the one index fills both
                // halves: 5 becomes 0x55.
                out.push_back(bitCount == 4 ? uint8_t(v << 4 | v) : v);
                x += run;
                continue;
            }
            // A pixel joins the literal while it differs from its right neighbour, so the start of
            // a run is left for the next round: 1 2 3 4 4 gives a literal of 1 2 3, then a run of
            // two 4s. The last pixel of a row has no neighbour and joins.
            int literal = 0;
            while (x + literal < w && literal < 255 &&
                   (x + literal + 1 >= w || pixel(line, x + literal) != pixel(line, x + literal + 1)))
                ++literal;
            // After a zero byte the counts 0, 1 and 2 are escape codes, so absolute mode needs at
            // least three indices. A shorter stretch goes out one pixel at a time as runs of 1.
            if (literal < 3) {
                const uint8_t v = pixel(line, x);
                out.push_back(1);
                out.push_back(bitCount == 4 ? uint8_t(v << 4) : v);
                ++x;
                continue;
            }
            out.push_back(0);
            out.push_back(uint8_t(literal));
            size_t bytes = 0;
            if (bitCount == 8) {
                for (int i = 0; i < literal; ++i) out.push_back(pixel(line, x + i));
                bytes = size_t(literal);
            } else {
                // Two indices share a byte, the left one in the high half; an odd count leaves the
                // last low half 0. Five indices take 3 bytes, and the padding below makes that 4.
                for (int i = 0; i < literal; i += 2) {
                    const uint8_t hi = pixel(line, x + i);
                    const uint8_t lo = i + 1 < literal ? pixel(line, x + i + 1) : 0;
                    out.push_back(uint8_t(hi << 4 | lo));
                }
                bytes = size_t(literal + 1) / 2;
            }
            if (bytes % 2) out.push_back(0);
            x += literal;
        }
        out.push_back(0);
        // Row 0 is written last, so it gets the end-of-bitmap mark in place of the end-of-line
        // one.
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

}  // namespace

// The pointer is kept but not owned: the service must live until another one, or null, is set
// here.
void SetPictureMessageBoxes(radurad::MessageBoxService* boxes) {
    Boxes() = boxes;
}

void CPicture::FreePicture() {
    m_image = QImage();
    m_data.clear();
    m_height = 0;
    m_dataSize = 0;
    m_width = 0;
}

bool CPicture::LoadFromBuffer(const uint8_t* data, size_t size) {
    FreePicture();
    if (!data || size == 0) return false;
    // Decoded into a local first, so bytes that are no picture leave the object empty instead of
    // half filled. No format name is passed, so Qt detects it from the content.
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(std::min<size_t>(size, INT32_MAX)))) return false;
    m_image = std::move(image);
    // The bytes are copied because SaveToFile writes them back in their own format.
    m_data.assign(data, data + size);
    m_dataSize = static_cast<int>(size);
    m_width = m_image.width();
    m_height = m_image.height();
    return true;
}

// A missing or unreadable resource shows a box; data that does not decode only gives false.
bool CPicture::LoadFromResource(const std::string& resourcePath) {
    FreePicture();
    QFile file(QString::fromStdString(resourcePath));
    if (!file.exists()) {
        ReportKey("IDMessage1Picture_02");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ReportKey("IDMessage1Picture_03");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // This call resets the sizes, so the data size has to be set after it.
    const bool loaded = LoadFromBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    // The size of the data read, a picture or not.
    m_dataSize = static_cast<int>(std::min<qsizetype>(bytes.size(), INT32_MAX));
    return loaded;
}

bool CPicture::LoadFromFile(const std::string& path) {
    FreePicture();
    // A pipe or a folder in the file's place is refused without waiting.
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxPictureFile)) {
        // An errno of 0 would describe no error, so ENOENT stands in for it.
        ReportFileError(errno ? errno : ENOENT);
        return false;
    }
    const bool loaded = LoadFromBuffer(bytes.data(), bytes.size());
    // The file's length, a picture or not.
    m_dataSize = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    return loaded;
}

// Stretches the image to the rectangle without keeping its proportions. An empty picture or a null
// painter gives false with no box, even when errors are to be reported.
bool CPicture::Show(QPainter* painter, const QRect& rect, bool reportErrors) {
    if (!painter || IsEmpty()) return false;
    if (!painter->isActive()) {
        if (reportErrors) ReportKey("IDMessage1Picture_05");
        return false;
    }
    painter->drawImage(rect, m_image);
    return true;
}

bool CPicture::ShowScaled(QPainter* painter, int x, int y, int extraWidth, int extraHeight, int magnifyX,
                          int magnifyY) {
    if (!painter || IsEmpty()) return false;
    if (!painter->isActive()) {
        ReportKey("IDMessage1Picture_05");
        return false;
    }
    const QPaintDevice* device = painter->device();
    // The stored size counts as 96 dpi: a width of 200 on a 144 dpi device becomes 300, and a
    // magnification of 2 makes it 600. The extra width and height are added afterwards, unscaled.
    const int cx = MulDiv(m_width, device->logicalDpiX(), 96) * magnifyX;
    const int cy = MulDiv(m_height, device->logicalDpiY(), 96) * magnifyY;
    painter->drawImage(QRect(x, y, extraWidth + cx, extraHeight + cy), m_image);
    return true;
}

bool CPicture::FitSizeToDevice(QPainter* painter, bool printing) {
    // On failure the stored size becomes 0, though the image itself is kept.
    if (!painter || !painter->device() || IsEmpty()) {
        m_width = 0;
        m_height = 0;
        return false;
    }
    // When printing, the factor is 96 / 96, so the size equals the image's own pixels.
    const int dx = printing ? 96 : painter->device()->logicalDpiX();
    const int dy = printing ? 96 : painter->device()->logicalDpiY();
    // Computed from the image and not from the stored size, so repeated calls do not scale twice.
    m_height = MulDiv(m_image.height(), dy, 96);
    m_width = MulDiv(m_image.width(), dx, 96);
    return true;
}

// Draws at the bitmap's own size and leaves the picture held by this object alone; failures show
// no box.
bool CPicture::DrawBitmapResource(QPainter* painter, const std::string& resourcePath, int x, int y) {
    if (!painter) return false;
    const QImage bitmap(QString::fromStdString(resourcePath));
    if (bitmap.isNull()) return false;
    painter->drawImage(QPoint(x, y), bitmap);
    return true;
}

bool CPicture::SaveToFile(const std::string& path) {
    if (m_data.empty()) return false;
    CMemoryStream out(true);
    // A short write counts as a failure, so the target path is not touched with partial data.
    if (out.IsNull() || out.Write(m_data.data(), uint32_t(m_data.size())) != m_data.size()) {
        ReportKey("IDMessage1Picture_05");
        return false;
    }
    if (!out.SaveToFile(path)) {
        ReportFileError(errno ? errno : EACCES);
        return false;
    }
    return true;
}

// The result is the 40-byte info header, the colour table and the rows in one buffer, without a
// file header. A null image or an unsupported depth or compression gives nullopt.
std::optional<std::vector<uint8_t>> DibFromImage(const QImage& source, int bitCount, uint32_t compression) {
    // Plain RGB rows, or run-length rows of 8 (RLE8, 1) or 4 (RLE4, 2) bits;
    // bit fields (3) are refused, and so is any other compression.
    constexpr uint32_t kRle8 = 1, kRle4 = 2;
    if (source.isNull()) return std::nullopt;
    if (compression != 0 && !(compression == kRle8 && bitCount == 8) && !(compression == kRle4 && bitCount == 4))
        return std::nullopt;
    QImage image;
    switch (bitCount) {
        case 1:
            image = source.convertToFormat(QImage::Format_Mono);
            break;
        case 4:
        // Four-bit output also starts from one index per byte and is packed later, since Qt has no
        // 4-bit image format.
        case 8:
            image = source.convertToFormat(QImage::Format_Indexed8);
            break;
        case 24:
            image = source.convertToFormat(QImage::Format_RGB888);
            break;
        case 32:
            image = source.convertToFormat(QImage::Format_RGB32);
            break;
        default:
            return std::nullopt;
    }
    // An index above 15 does not fit in four bits, so a larger palette is refused.
    if (bitCount == 4 && image.colorCount() > 16) return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    // Rows are padded to whole 4-byte words: 5 pixels at 24 bits are 120 bits, which gives 4 words
    // or 16 bytes.
    const uint32_t rowBytes = ((uint32_t(w) * uint32_t(bitCount) + 31) / 32) * 4;
    // The table is written at full length (2, 16 or 256 entries), because readers find the rows
    // behind it; entries the image lacks become black.
    const uint32_t entries = bitCount <= 8 ? (1u << bitCount) : 0;
    std::vector<uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, uint32_t(w));
    Put32(dib, uint32_t(h));
    Put16(dib, 1);
    Put16(dib, uint16_t(bitCount));
    Put32(dib, compression);
    // A compressed image is given room for 3/2 of its plain rows (more when
    // its runs need it); the bytes after the end mark stay 0.
    std::vector<uint8_t> runs;
    uint32_t imageSize = rowBytes * uint32_t(h);
    if (compression != 0) {
        runs = RunLengthRows(image, bitCount);
        // Plain rows of 1000 bytes give room for 1500; runs of 1800 bytes raise it to 1800.
        imageSize = std::max<uint32_t>(imageSize * 3 / 2, uint32_t(runs.size()));
    }
    Put32(dib, imageSize);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        const QRgb c = int(i) < image.colorCount() ? image.color(int(i)) : 0;
        // Table entries are stored blue, green, red and a reserved zero.
        dib.push_back(uint8_t(qBlue(c)));
        dib.push_back(uint8_t(qGreen(c)));
        dib.push_back(uint8_t(qRed(c)));
        dib.push_back(0);
    }
    if (compression != 0) {
        dib.insert(dib.end(), runs.begin(), runs.end());
        // The image size is at least the length of the runs, so this subtraction cannot wrap.
        dib.resize(dib.size() + (imageSize - runs.size()), 0);
        return dib;
    }
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        // Must start zeroed: the 1-bit and 4-bit cases OR their pixels in, and the padding is
        // never written.
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            switch (bitCount) {
                case 1:
                    // The leftmost pixel is the top bit: x = 10 is mask 0x20 in byte 1.
                    if (line[x / 8] & (0x80 >> (x % 8))) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                    break;
                case 4:
                    // Even x goes into the high half: index 3 followed by index 10 makes 0x3A.
                    row[size_t(x / 2)] |= uint8_t((line[x] & 0x0F) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[size_t(x)] = line[x];
                    break;
                case 24:
                    // RGB888 holds red first and the DIB wants blue first, so the outer bytes
                    // change places.
                    row[size_t(3 * x)] = line[3 * x + 2];
                    row[size_t(3 * x + 1)] = line[3 * x + 1];
                    row[size_t(3 * x + 2)] = line[3 * x];
                    break;
                case 32: {
                    const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
                    // The fourth byte of the pixel stays 0.
                    row[size_t(4 * x)] = uint8_t(qBlue(c));
                    row[size_t(4 * x + 1)] = uint8_t(qGreen(c));
                    row[size_t(4 * x + 2)] = uint8_t(qRed(c));
                    break;
                }
            }
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

std::optional<std::vector<uint8_t>> BmpFileFromDib(const std::vector<uint8_t>& dib) {
    // The header fields read below lie within these 40 bytes.
    if (dib.size() < 40) return std::nullopt;
    const uint32_t headerSize = Get32(dib, 0);
    const uint16_t bits = Get16(dib, 14);
    const uint32_t entries = bits <= 8 ? (1u << bits) : 0;
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    Put32(file, uint32_t(dib.size() + 14));
    Put16(file, 0);
    Put16(file, 0);
    // Offset of the rows from the start of the file. It counts a full colour table, as
    // DibFromImage writes it: for 8 bits 40 + 1024 + 14 = 1078.
    Put32(file, headerSize + entries * 4 + 14);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// Unlike CPicture::SaveToFile this shows no box; the caller learns of a failure from the result.
bool SaveDibPath(const std::string& path, const std::vector<uint8_t>& dib) {
    const auto file = BmpFileFromDib(dib);
    if (!file) return false;
    CMemoryStream out(true);
    if (out.IsNull() || out.Write(file->data(), uint32_t(file->size())) != file->size()) return false;
    return out.SaveToFile(path);
}

// The stream must already be open for writing and is left open. Fewer bytes taken than offered
// count as failure.
bool SaveDibStream(QIODevice* stream, const std::vector<uint8_t>& dib) {
    const auto file = BmpFileFromDib(dib);
    if (!file || !stream || !stream->isWritable()) return false;
    return stream->write(reinterpret_cast<const char*>(file->data()), qint64(file->size())) == qint64(file->size());
}

bool LoadBmpBytes(const std::vector<uint8_t>& bytes, QImage& image) {
    // 14 bytes of file header and 40 of info header are the least accepted.
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    QImage loaded;
    // Naming the format keeps Qt from trying its other decoders on the data.
    if (!loaded.loadFromData(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)), "BMP")) return false;
    image = std::move(loaded);
    return true;
}

// The caller's image changes only when both reading and decoding succeed.
bool LoadBmpFile(const std::string& path, QImage& image) {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxPictureFile)) return false;
    return LoadBmpBytes(bytes, image);
}

}  // namespace controls
