#include "console/controls/models/picture.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>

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

radurad::MessageBoxService*& Boxes() {
    static radurad::MessageBoxService* boxes = nullptr;
    return boxes;
}

void Report(const std::string& text) {
    if (Boxes()) Boxes()->Show(text, radurad::mb::kIconError | radurad::mb::kOk);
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

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

uint16_t Get16(const std::vector<uint8_t>& in, size_t at) {
    return uint16_t(in[at] | in[at + 1] << 8);
}

int MulDiv(int a, int b, int c) {
    return c == 0 ? 0 : static_cast<int>((static_cast<int64_t>(a) * b + c / 2) / c);
}

}  // namespace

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
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(std::min<size_t>(size, INT32_MAX)))) return false;
    m_image = std::move(image);
    m_data.assign(data, data + size);
    m_dataSize = static_cast<int>(size);
    m_width = m_image.width();
    m_height = m_image.height();
    return true;
}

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
    return LoadFromBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

bool CPicture::LoadFromFile(const std::string& path) {
    FreePicture();
    // A pipe or a folder in the file's place is refused without waiting.
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxPictureFile)) {
        ReportFileError(errno ? errno : ENOENT);
        return false;
    }
    return LoadFromBuffer(bytes.data(), bytes.size());
}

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
    const int cx = MulDiv(m_width, device->logicalDpiX(), 96) * magnifyX;
    const int cy = MulDiv(m_height, device->logicalDpiY(), 96) * magnifyY;
    painter->drawImage(QRect(x, y, extraWidth + cx, extraHeight + cy), m_image);
    return true;
}

bool CPicture::FitSizeToDevice(QPainter* painter, bool printing) {
    if (!painter || !painter->device() || IsEmpty()) {
        m_width = 0;
        m_height = 0;
        return false;
    }
    const int dx = printing ? 96 : painter->device()->logicalDpiX();
    const int dy = printing ? 96 : painter->device()->logicalDpiY();
    m_height = MulDiv(m_image.height(), dy, 96);
    m_width = MulDiv(m_image.width(), dx, 96);
    return true;
}

bool CPicture::SaveToFile(const std::string& path) {
    if (m_data.empty()) return false;
    CMemoryStream out(true);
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

std::optional<std::vector<uint8_t>> DibFromImage(const QImage& source, int bitCount, uint32_t compression) {
    if (compression != 0 || source.isNull()) return std::nullopt;  // only plain RGB bitmaps are made
    QImage image;
    switch (bitCount) {
        case 1:
            image = source.convertToFormat(QImage::Format_Mono);
            break;
        case 4:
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
    if (bitCount == 4 && image.colorCount() > 16) return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    const uint32_t rowBytes = ((uint32_t(w) * uint32_t(bitCount) + 31) / 32) * 4;
    const uint32_t entries = bitCount <= 8 ? (1u << bitCount) : 0;
    std::vector<uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, uint32_t(w));
    Put32(dib, uint32_t(h));
    Put16(dib, 1);
    Put16(dib, uint16_t(bitCount));
    Put32(dib, compression);
    Put32(dib, rowBytes * uint32_t(h));
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        const QRgb c = int(i) < image.colorCount() ? image.color(int(i)) : 0;
        dib.push_back(uint8_t(qBlue(c)));
        dib.push_back(uint8_t(qGreen(c)));
        dib.push_back(uint8_t(qRed(c)));
        dib.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            switch (bitCount) {
                case 1:
                    if (line[x / 8] & (0x80 >> (x % 8))) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                    break;
                case 4:
                    row[size_t(x / 2)] |= uint8_t((line[x] & 0x0F) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[size_t(x)] = line[x];
                    break;
                case 24:
                    row[size_t(3 * x)] = line[3 * x + 2];
                    row[size_t(3 * x + 1)] = line[3 * x + 1];
                    row[size_t(3 * x + 2)] = line[3 * x];
                    break;
                case 32: {
                    const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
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
    Put32(file, headerSize + entries * 4 + 14);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

bool SaveDibPath(const std::string& path, const std::vector<uint8_t>& dib) {
    const auto file = BmpFileFromDib(dib);
    if (!file) return false;
    CMemoryStream out(true);
    if (out.IsNull() || out.Write(file->data(), uint32_t(file->size())) != file->size()) return false;
    return out.SaveToFile(path);
}

bool LoadBmpBytes(const std::vector<uint8_t>& bytes, QImage& image) {
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    QImage loaded;
    if (!loaded.loadFromData(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)), "BMP")) return false;
    image = std::move(loaded);
    return true;
}

bool LoadBmpFile(const std::string& path, QImage& image) {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxPictureFile)) return false;
    return LoadBmpBytes(bytes, image);
}

}  // namespace controls
