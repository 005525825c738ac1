// The export dialog and the five export option dialogs on Qt, over the
// window-free rules of console/reports/export/. Each dialog reads its fields
// after exec() returned Accepted.
#pragma once

#include "console/reports/export/export_dialog_logic.h"
#include "console/reports/export/export_options_logic.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace radurad {
class MessageBoxService;
}

namespace reports::exporting {

// Format and destination of an export; the choice is remembered on OK.
class CReportExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportExportDlg(QWidget* parent = nullptr);
    // The reference points into the dialog's own logic object, so copy the choice if it is needed
    // after the dialog is gone.
    const ExportChoice& Choice() const { return m_logic.Choice(); }
    // Gives direct access to the state behind the lists. The combos are filled once in the
    // constructor, so changes made here do not show in them.
    CReportExportDlgLogic& Logic() { return m_logic; }
    QComboBox* FormatList() const { return m_formats; }
    QComboBox* DestinationList() const { return m_destinations; }
    void accept() override;

private:
    CReportExportDlgLogic m_logic;
    QComboBox* m_formats = nullptr;
    QComboBox* m_destinations = nullptr;
};

// Asks for the separator and the delimiter of a character-separated export. Both are free text and
// OK does not refuse any input.
class CCharSepValuesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCharSepValuesDlg(QWidget* parent = nullptr);
    void accept() override;
    // The constructor shows the initial values of this member and OK overwrites them; after Cancel
    // they are unchanged.
    CharSepValues m_fields;
    QLineEdit* DelimiterEdit() const { return m_delimiter; }
    QLineEdit* SeparatorEdit() const { return m_separator; }

private:
    QLineEdit* m_delimiter = nullptr;
    QLineEdit* m_separator = nullptr;
};

// The page range of the PDF and rich-text exports.
class CExportOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog stores the boxes pointer and hands it to the page range rule at each OK. It does
    // not own the service, which must outlive the dialog's use.
    explicit CExportOptionsDlg(radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
    void accept() override;
    PageRangeChoice m_fields;
    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* RangeButton() const { return m_range; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* LastEdit() const { return m_last; }

private:
    // Switches both page edits and their labels together.
    void EnableRange(bool on);
    radurad::MessageBoxService* m_boxes;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_range = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
};

// Asks whether numbers and dates keep the formats they have in the report. The two answers are
// independent.
class CNumberDateFormatDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNumberDateFormatDlg(QWidget* parent = nullptr);
    void accept() override;
    NumberDateFormat m_fields;
    QCheckBox* NumberBox() const { return m_number; }
    QCheckBox* DateBox() const { return m_date; }

private:
    QCheckBox* m_number = nullptr;
    QCheckBox* m_date = nullptr;
};

// The spreadsheet layout.
class CFormatOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFormatOptionsDlg(radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
    void accept() override;
    // widthChoice is 0 for a constant width and 1 for a width by area; layoutChoice is 1 for
    // tabular and 0 for non-tabular.
    FormatOptions m_fields;
    QComboBox* AreaList() const { return m_areas; }
    QLineEdit* WidthEdit() const { return m_width; }
    QRadioButton* ConstantWidthButton() const { return m_constant; }
    QRadioButton* AreaWidthButton() const { return m_byArea; }
    QRadioButton* TabularButton() const { return m_tabular; }

private:
    // True enables the width edit and disables the area list, false does the reverse.
    void EnableWidth(bool constant);
    radurad::MessageBoxService* m_boxes;
    // Runs parallel to the items of m_areas: the combo's current index is an index into this
    // vector.
    std::vector<AreaEntry> m_areaEntries;
    QCheckBox* m_headings = nullptr;
    QCheckBox* m_functions = nullptr;
    QRadioButton* m_constant = nullptr;
    QRadioButton* m_byArea = nullptr;
    QRadioButton* m_nonTabular = nullptr;
    QRadioButton* m_tabular = nullptr;
    QLineEdit* m_width = nullptr;
    QComboBox* m_areas = nullptr;
};

// Asks for the number of lines on a page, where 0 means no pagination, as its own note tells the
// user.
class CLinesPerPageDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLinesPerPageDlg(radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
    void accept() override;
    // Filled by the acceptance rule on OK; the constructor shows the initial number.
    LinesPerPage m_fields;
    QLineEdit* LinesEdit() const { return m_lines; }

private:
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_lines = nullptr;
};

}  // namespace reports::exporting
