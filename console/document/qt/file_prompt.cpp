#include "console/document/qt/file_prompt.h"

#include "console/document/docmanager.h"
#include "console/controls/qt/ml_file_dialog_qt.h"

namespace radurad {

bool PromptParameterFile(QWidget* parent, bool open, std::string& path, MessageBoxService& boxes) {
    const uint32_t flags = open ? text::ofn::kFileMustExist : 0;
    return DoPromptFileName(path, flags, open, &boxes,
                            [parent](text::CMLFileDialog& dialog) { return text::RunQtFileDialog(dialog, parent); });
}

}  // namespace radurad
