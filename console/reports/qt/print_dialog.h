// The print dialog of the report viewer: names the default printer and
// asks for the range (all pages, or from-to), the copies and collation.
// The dialog prints nothing; its caller reads the values after OK.
#pragma once

#include "console/reports/viewer/print_search.h"

#include <QDialog>

class QCheckBox;
class QLabel;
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
    QLabel* PrinterLine() const { return m_printer; }

private:
    void FollowRange();
    void Message(const std::string& text);

    CReportPrintLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    QLabel* m_printer = nullptr;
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
