#include "console/controls/qt/custom_file_dialog.h"

#include "console/controls/models/ml_file_dialog.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include <QGridLayout>

namespace controls {

CustomFileDialog::CustomFileDialog(bool, const QString& defaultExtension, const QString& fileName,
                                   const QString& filter, QWidget* parent)
    : QFileDialog(parent) {
    // Our own dialog (not the desktop's) so the options can sit inside it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(defaultExtension);
    if (!filter.isEmpty()) setNameFilter(QString::fromStdString(text::ToQtFileFilter(filter.toStdString())));
    if (!fileName.isEmpty()) selectFile(fileName);
    // Its labels, buttons and tips in the user's language, as every other
    // file dialog of the console.
    text::TranslateQtFileDialog(*this);
    m_options = new QWidget(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(m_options, grid->rowCount(), 0, 1, -1);
}

PathParts CustomFileDialog::GetPathParts() const {
    const QStringList files = selectedFiles();
    return controls::GetPathParts(files.isEmpty() ? std::string() : files.first().toStdString());
}

}  // namespace controls
