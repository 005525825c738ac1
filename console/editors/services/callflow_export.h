// Saving the call-flow diagram as a Windows bitmap file: the whole canvas or
// the area around the nodes, 16 bits per pixel (5-5-5, no colour table,
// rows bottom-up and padded to 4 bytes).
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_nodes.h"

namespace customservice {

class CEditorWnd;

// The file bytes of the part `area` of the image (parts outside the image
// stay white); empty for an empty area.
std::vector<unsigned char> EncodeBmp16(const QImage& image, const Rect& area);
// Writes them to a temporary name beside path and renames it into place.
bool WriteBmp16(const QImage& image, const Rect& area, const std::string& path);

// The questions of the export; a window answers them with dialogs.
class IExportHost {
public:
    virtual ~IExportHost() = default;
    // The chosen file, or nothing when the save dialog was cancelled.
    virtual std::optional<std::string> AskSavePath() = 0;
    // Yes/No question with the text of the key.
    virtual bool AskYesNo(const std::string& key) = 0;
    // The export options: 0 the area of the nodes, 1 the whole canvas;
    // nothing when cancelled.
    virtual std::optional<int> AskExportChoice() = 0;
    virtual void ShowMessage(const std::string& key) = 0;
};

// The Export command: asks for the file, then what to export, and writes it.
// True when a file was written.
bool ExportDiagram(const CEditorWnd& canvas, IExportHost& host);

}  // namespace customservice
