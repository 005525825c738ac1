/*
 * Turns a rectangle of the canvas image into the bytes of an uncompressed 16-bit bitmap and stores
 * them at a path the user picks. ExportDiagram drives the sequence: path first, then the area,
 * then one write. The canvas is only read. EncodeBmp16 builds the whole file in memory, and its
 * empty result for an empty area becomes a failed write in WriteBmp16, so no file is attempted
 * then.
 */
#include "console/editors/services/callflow_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>

#include "console/editors/services/callflow_canvas.h"
#include "platform/files.h"

namespace customservice {

namespace {

void Put16(std::vector<unsigned char>& out, std::size_t at, uint32_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Little-endian, lowest byte first. The buffer must already reach at + 4, because nothing here
// grows it.
void Put32(std::vector<unsigned char>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr uint32_t kHeaderSize = 14 + 40;

}  // namespace

std::vector<unsigned char> EncodeBmp16(const QImage& image, const Rect& area) {
    if (area.IsEmpty()) return {};
    const int width = area.Width(), height = area.Height();
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 6 bytes, 6 + 3 = 9, and clearing the
    // low two bits gives 8.
    const uint32_t stride = (static_cast<uint32_t>(width) * 2 + 3) & ~3u;
    const uint32_t dataSize = stride * static_cast<uint32_t>(height);
    // The zero fill also supplies the row padding and the header fields that are not set below.
    std::vector<unsigned char> out(kHeaderSize + dataSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, kHeaderSize + dataSize);
    Put32(out, 10, kHeaderSize);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    Put32(out, 22, static_cast<uint32_t>(height));  // positive: bottom-up rows
    Put16(out, 26, 1);                              // planes
    Put16(out, 28, 16);                             // bits per pixel
    Put32(out, 30, 0);                              // BI_RGB: 5-5-5
    Put32(out, 34, dataSize);
    // The pixel loop reads scan lines as 16-bit values, so any other format has to be converted
    // first.
    const QImage source =
        image.format() == QImage::Format_RGB555 ? image : image.convertToFormat(QImage::Format_RGB555);
    for (int row = 0; row < height; ++row) {
        const int y = area.top + row;
        // The top row of the area goes last in the file: with a height of 10, row 0 lands 9
        // strides after the header.
        const std::size_t at = kHeaderSize + static_cast<std::size_t>(height - 1 - row) * stride;
        for (int col = 0; col < width; ++col) {
            const int x = area.left + col;
            uint16_t v = 0x7FFF;  // outside the image: white
            if (x >= 0 && y >= 0 && x < source.width() && y < source.height())
                v = reinterpret_cast<const uint16_t*>(source.constScanLine(y))[x] & 0x7FFF;
            Put16(out, at + static_cast<std::size_t>(col) * 2, v);
        }
    }
    return out;
}

bool WriteBmp16(const QImage& image, const Rect& area, const std::string& path) {
    const std::vector<unsigned char> bytes = EncodeBmp16(image, area);
    if (bytes.empty()) return false;
    // A fresh temporary file beside the picture, renamed into place.
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes.data(), bytes.size()), platform::newFileMode());
}

bool ExportDiagram(const CEditorWnd& canvas, IExportHost& host) {
    const std::optional<std::string> path = host.AskSavePath();
    if (!path) return false;
    const Rect whole{0, 0, CEditorWnd::kWidth, CEditorWnd::kHeight};
    Rect area;
    // Without nodes there is no area to offer, so the only question is whether to save the whole
    // canvas.
    if (!canvas.GetNodesBoundingRect(area)) {
        if (!host.AskYesNo("IDMsgEditorWnd_cpp19")) return false;
        if (WriteBmp16(canvas.Canvas(), whole, *path)) return true;
        host.ShowMessage("IDMsgEditorWnd_cpp20");
        return false;
    }
    const std::optional<int> choice = host.AskExportChoice();
    if (!choice) return false;
    if (*choice == 1) {
        if (WriteBmp16(canvas.Canvas(), whole, *path)) return true;
        host.ShowMessage("IDMsgEditorWnd_cpp20");
        return false;
    }
    if (WriteBmp16(canvas.Canvas(), area, *path)) return true;
    host.ShowMessage("IDMsgEditorWnd_cpp21");
    return false;
}

}  // namespace customservice
