#include "console/document/qt/file_prompt.h"

#include "console/common/registry_profile.h"
#include "console/document/docmanager.h"
#include "console/controls/qt/ml_file_dialog_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace radurad {
namespace {

constexpr const char* kFolderSection = "Settings";
constexpr const char* kFolderValue = "ParameterFileFolder";

bool IsFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Where a prompt for a name without a folder starts: the folder of the
// parameter file last chosen, else the user's documents, else the home folder.
QString StartFolder() {
    const QString last = QString::fromStdString(AppProfile().GetProfileString(kFolderSection, kFolderValue, ""));
    if (IsFolder(last)) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return IsFolder(documents) ? documents : QDir::homePath();
}

}  // namespace

bool PromptParameterFile(QWidget* parent, bool open, std::string& path, MessageBoxService& boxes) {
    const uint32_t flags = open ? text::ofn::kFileMustExist : 0;
    // A proposed name alone would open the dialog in the program's working
    // folder: it opens in the folder last used or the documents instead.
    std::string proposed = path;
    if (QFileInfo(QString::fromStdString(proposed)).fileName().toStdString() == proposed)
        proposed = QDir(StartFolder()).filePath(QString::fromStdString(proposed)).toStdString() +
                   (proposed.empty() ? "/" : "");
    if (!DoPromptFileName(proposed, flags, open, &boxes,
                          [parent](text::CMLFileDialog& dialog) { return text::RunQtFileDialog(dialog, parent); }))
        return false;
    path = proposed;
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (IsFolder(folder)) AppProfile().WriteProfileString(kFolderSection, kFolderValue, folder.toStdString().c_str());
    return true;
}

}  // namespace radurad
