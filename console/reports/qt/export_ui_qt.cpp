/*
 * Puts modal Qt dialogs behind the ExportUi interface for the export routine. The option dialogs
 * share one pattern: the dialog is built on the stack over m_parent and run, and its result is
 * copied out on acceptance; on any other end the method returns false and leaves the caller's
 * struct untouched. The two file dialogs look for an installed runner first and fall back to the
 * Qt dialog. RunReportExport ties the parts together for a single export.
 */
#include "console/reports/qt/export_ui_qt.h"

#include "console/reports/qt/export_dialogs.h"
#include "console/reports/qt/export_file_dialogs_qt.h"
#include "console/common/message_box.h"
#include "console/controls/qt/ml_file_dialog_qt.h"

namespace reports::exporting {

bool QtExportUi::RunExportDialog(ExportChoice& choice) {
    CReportExportDlg dialog(m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = dialog.Choice();
    return true;
}

bool QtExportUi::RunCharSepValues(CharSepValues& fields) {
    CCharSepValuesDlg dialog(m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.m_fields;
    return true;
}

bool QtExportUi::RunNumberDateFormat(NumberDateFormat& fields) {
    CNumberDateFormatDlg dialog(m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.m_fields;
    return true;
}

bool QtExportUi::RunExportOptions(PageRangeChoice& fields) {
    CExportOptionsDlg dialog(&m_boxes, m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.m_fields;
    return true;
}

bool QtExportUi::RunFormatOptions(FormatOptions& fields) {
    CFormatOptionsDlg dialog(&m_boxes, m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.m_fields;
    return true;
}

bool QtExportUi::RunLinesPerPage(LinesPerPage& fields) {
    CLinesPerPageDlg dialog(&m_boxes, m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.m_fields;
    return true;
}

bool QtExportUi::RunSaveDialog(text::CMLFileDialog& dialog) {
    dialog.SetMessageBoxService(&m_boxes);
    // The program's (or a test's) runner of the file dialog goes first.
    const text::CMLFileDialog::Runner installed = text::CMLFileDialog::SetRunner({});
    // SetRunner hands back the runner it replaces, so the current one is read by swapping in an
    // empty one and is put back here at once. Without this line the installed runner would be lost
    // to the next dialog.
    text::CMLFileDialog::SetRunner(installed);
    if (installed) return dialog.DoModal() == 1;
    return text::RunQtFileDialog(dialog, m_parent) == 1;
}

bool QtExportUi::RunExportFileDialog(CExportFileDialog& dialog) {
    dialog.SetMessageBoxService(&m_boxes);
    // A runner installed by the program (or a test) goes first.
    const CExportFileDialog::Runner installed = CExportFileDialog::SetRunner({});
    CExportFileDialog::SetRunner(installed);
    if (installed) return dialog.DoModal() == 1;
    // The Qt widget serves as the runner for this one call. It answers 1 for accepted and 2 for
    // anything else, and the comparison with 1 turns that into the bool.
    return dialog.DoModal([this](CExportFileDialog& d) {
        ExportFileDialogWidget widget(d, m_parent);
        return widget.exec() == QDialog::Accepted ? 1 : 2;
    }) == 1;
}

void QtExportUi::ShowMessage(const std::string& text, uint32_t type) {
    m_boxes.Show(text, type);
}

void RunReportExport(QWidget* parent, reng::Report* report, const std::string& reportFileName,
                     radurad::MessageBoxService& boxes) {
    // Declared before the routine that takes it, so it is destroyed after it.
    QtExportUi ui(parent, boxes);
    CReportExportRoutine routine(report, reportFileName, ui);
    routine.ExportReport();
}

}  // namespace reports::exporting
