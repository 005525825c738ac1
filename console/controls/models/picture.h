// One picture held as a QImage and drawn into a painter, loaded from the program's
// resources, a file or a memory buffer; and the bitmap file functions: a packed
// device-independent bitmap (header, colour table, pixel rows) and the BMP file
// made of the 14-byte file header and that packed bitmap.
//
// Failures are told to the user through the message-box service with the texts of
// "IDMessage1Picture_01" (caption) to "_06"; a file that does not open with the
// system's error text.
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
class QPainter;
class QRect;

namespace radurad {
class MessageBoxService;
}

namespace controls {

// The message-box service for picture errors (null: none are shown).
void SetPictureMessageBoxes(radurad::MessageBoxService* boxes);

class CPicture {
public:
    CPicture() = default;
    virtual ~CPicture() { FreePicture(); }

    void FreePicture();
    // A picture of the program's resources (a Qt resource path, ":/..."). Messages:
    // "_02" when it does not exist, "_03" when it cannot be read.
    bool LoadFromResource(const std::string& resourcePath);
    bool LoadFromFile(const std::string& path);
    // Bytes in any format QImage reads (BMP, JPEG, GIF, PNG, ICO ...). Data that is
    // not a picture gives FALSE without a message. After a load from a file or
    // a resource the data size is the bytes read, a picture or not.
    bool LoadFromBuffer(const uint8_t* data, size_t size);
    // Draws into the rectangle; an empty object gives FALSE without a message.
    bool Show(QPainter* painter, const QRect& rect, bool reportErrors);
    // Pixel size scaled by the magnifiers plus the extra size.
    bool ShowScaled(QPainter* painter, int x, int y, int extraWidth, int extraHeight, int magnifyX, int magnifyY);
    // Width and height for the painter's device resolution (96 while printing).
    bool FitSizeToDevice(QPainter* painter, bool printing);
    // The data the picture was loaded from, written to the file (replaced atomically).
    bool SaveToFile(const std::string& path);
    // A bitmap of the program's resources drawn at (x, y) in its full size;
    // FALSE without a painter or when it does not load.
    bool DrawBitmapResource(QPainter* painter, const std::string& resourcePath, int x, int y);

    bool IsEmpty() const { return m_image.isNull(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int DataSize() const { return m_dataSize; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    std::vector<uint8_t> m_data;
    int m_height = 0;
    int m_dataSize = 0;
    int m_width = 0;
};

// The packed bitmap of an image: a 40-byte header, the colour table (4 bytes an
// entry: 2^bits for up to 8 bits, none above) and the rows bottom-up, each padded
// to 4 bytes. bitCount 1, 4, 8, 24 or 32. Compression 0 gives plain rows; 1 (8
// bits) and 2 (4 bits) run-length rows in room for 3/2 of the plain rows; bit
// fields (3) and other compressions are refused.
std::optional<std::vector<uint8_t>> DibFromImage(const QImage& image, int bitCount, uint32_t compression = 0);
// The BMP file bytes of a packed bitmap: "BM", size, two reserved words 0, and the
// offset of the pixels (14 + header size + colour entries × 4).
std::optional<std::vector<uint8_t>> BmpFileFromDib(const std::vector<uint8_t>& dib);
bool SaveDibPath(const std::string& path, const std::vector<uint8_t>& dib);
// The BMP file bytes written to an open stream; FALSE when it takes fewer.
bool SaveDibStream(QIODevice* stream, const std::vector<uint8_t>& dib);
// A BMP file into an image: FALSE (no message) for a short file or one that does
// not start with "BM"; the colour table becomes the image's palette.
bool LoadBmpFile(const std::string& path, QImage& image);
bool LoadBmpBytes(const std::vector<uint8_t>& bytes, QImage& image);

}  // namespace controls
