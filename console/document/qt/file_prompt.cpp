#include "console/document/qt/file_prompt.h"

#include "console/document/docmanager.h"

#include <QFileDialog>
#include <QStringList>

namespace radurad {

bool PromptParameterFile(QWidget* parent, bool open, std::string& path, MessageBoxService& boxes)
{
    QStringList filters;
    for (const auto& [text, pattern] : ParameterFileFilter())
        filters << QString::fromStdString(text).remove(QStringLiteral(" (") + QString::fromStdString(pattern) + ")") +
                       " (" + QString::fromStdString(pattern) + ")";
    for (;;) {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        if (!path.empty())
            dialog.selectFile(QString::fromStdString(path));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        std::string chosen = dialog.selectedFiles().front().toStdString();
        if (!open && chosen.find('.', chosen.find_last_of('/') + 1) == std::string::npos)
            chosen += ".bkp";
        if (RefuseParameterFileChoice(chosen, open, boxes)) {
            path = chosen;
            continue;
        }
        path = chosen;
        return true;
    }
}

}  // namespace radurad
