// The window of a report kind's criteria dialog: a borderless child over the
// Reports tab's criteria area, with the kind's description, its view choice
// and its mailbox range. Every change goes straight to the dialog's logic.
#pragma once

#include "console/reports/page/criteria_dialogs.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace reports {

class CriteriaDialogWidget : public QWidget {
    Q_OBJECT
public:
    // The dialog must outlive the widget; its window must exist (Create).
    explicit CriteriaDialogWidget(CReportCriteriaDlg& dialog, QWidget* parent = nullptr);

    CReportCriteriaDlg& dialog() const { return m_dialog; }
    // Shows what the dialog holds (after a change of its own).
    void ShowDialogState();

    QLabel* description() const { return m_description; }
    QComboBox* viewCombo() const { return m_view; }
    QRadioButton* allMailboxes() const { return m_all; }
    QRadioButton* range() const { return m_range; }
    QLineEdit* firstMailbox() const { return m_first; }
    QLineEdit* lastMailbox() const { return m_last; }

private:
    CReportCriteriaDlg& m_dialog;
    QLabel* m_description = nullptr;
    QComboBox* m_view = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_range = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
};

}  // namespace reports
