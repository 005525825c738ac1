// The print dialog of the report viewer: lists the system's printers and a
// PDF file as a printer (the default printer chosen), and asks for the
// range (all pages, or from-to), the copies and collation. OK is disabled,
// with the reason shown, while the choice cannot print. The dialog prints
// nothing; its caller reads the values after OK.
#pragma once

#include "console/reports/viewer/print_search.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace radurad {
class MessageBoxService;
}

namespace reports {

class CReportPrintDlg : public QDialog {
    Q_OBJECT
public:
    // boxes: where the dialog's messages go (none: a message box over it).
    CReportPrintDlg(CReportPrintLogic& logic, QWidget* parent = nullptr, radurad::MessageBoxService* boxes = nullptr);

    void accept() override;

    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* PagesButton() const { return m_pages; }
    QLineEdit* FirstPageEdit() const { return m_first; }
    QLineEdit* LastPageEdit() const { return m_last; }
    QSpinBox* CopiesBox() const { return m_copies; }
    QCheckBox* CollateBox() const { return m_collate; }
    QComboBox* PrinterList() const { return m_printerList; }
    QLineEdit* PdfFileEdit() const { return m_pdfFile; }
    QLabel* ReasonLine() const { return m_reason; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void FollowRange();
    // The PDF row and OK follow the chosen printer and the file name.
    void FollowPrinter();
    void BrowsePdf();
    void Message(const std::string& text);

    CReportPrintLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    QComboBox* m_printerList = nullptr;
    QLabel* m_pdfLabel = nullptr;
    QLineEdit* m_pdfFile = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_reason = nullptr;
    QPushButton* m_ok = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_pages = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QSpinBox* m_copies = nullptr;
    QCheckBox* m_collate = nullptr;
};

}  // namespace reports
