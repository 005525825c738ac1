// The export command of the report viewer with the real dialogs: the
// export dialog, the option dialogs, the save dialogs and the message box.
#pragma once

#include "console/reports/export/report_export_routine.h"

#include <string>

class QWidget;

namespace radurad {
class MessageBoxService;
}

namespace reports::exporting {

class QtExportUi : public ExportUi {
public:
    QtExportUi(QWidget* parent, radurad::MessageBoxService& boxes) : m_parent(parent), m_boxes(boxes) {}

    bool RunExportDialog(ExportChoice& choice) override;
    bool RunCharSepValues(CharSepValues& fields) override;
    bool RunNumberDateFormat(NumberDateFormat& fields) override;
    bool RunExportOptions(PageRangeChoice& fields) override;
    bool RunFormatOptions(FormatOptions& fields) override;
    bool RunLinesPerPage(LinesPerPage& fields) override;
    bool RunSaveDialog(text::CMLFileDialog& dialog) override;
    bool RunExportFileDialog(CExportFileDialog& dialog) override;
    void ShowMessage(const std::string& text, uint32_t type) override;

private:
    QWidget* m_parent;
    radurad::MessageBoxService& m_boxes;
};

// The viewer's export command on its report (null: none, the export fails
// with the export failure text) and the shown report's template file name.
void RunReportExport(QWidget* parent, reng::Report* report, const std::string& reportFileName,
                     radurad::MessageBoxService& boxes);

}  // namespace reports::exporting
