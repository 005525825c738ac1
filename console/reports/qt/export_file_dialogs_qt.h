// The save dialogs of the HTML and XML exports on Qt: the console's save-file
// dialog (folders, files and the base file name) with the directory name and
// the format's options beside its list, over the window-free
// CHtmlExportFileDialog / CXmlExportFileDialog.
#pragma once

#include "console/reports/export/export_file_dialogs.h"

#include "console/controls/qt/custom_file_dialog.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace reports::exporting {

class ExportFileDialogWidget : public ::controls::CustomFileDialog {
    Q_OBJECT
public:
    ExportFileDialogWidget(CExportFileDialog& logic, QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* DirectoryNameEdit() const { return m_dirName; }
    QLineEdit* BaseNameEdit() const { return m_baseName; }
    QCheckBox* NavigatorBox() const { return m_navigator; }
    QCheckBox* SeparateBox() const { return m_separate; }
    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* PagesButton() const { return m_pages; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* LastEdit() const { return m_last; }
    QLineEdit* ValidationEdit() const { return m_validation; }
    // The folder the chosen file goes into.
    QString CurrentFolder() const;
    void SetCurrentFolder(const QString& folder);

private:
    void BuildHtml(QGridLayout* grid, int& row);
    void BuildXml(QGridLayout* grid, int& row);
    void EnablePages(bool on);

    CExportFileDialog& m_logic;
    QLineEdit* m_dirName = nullptr;
    QLineEdit* m_baseName = nullptr;
    QCheckBox* m_navigator = nullptr;
    QCheckBox* m_separate = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_pages = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLineEdit* m_validation = nullptr;
};

// Makes the widget the process-wide runner of the export file dialogs, over
// the window that `parent` gives at the time (may be null).
void InstallExportFileDialogRunner(std::function<QWidget*()> parent);

}  // namespace reports::exporting
