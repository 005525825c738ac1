// The search dialog of the report viewer: modeless, one at a time for the
// whole program, owned by the viewer window. "Find Next" hands the text to
// the viewer (and keeps the dialog open with its text); Cancel only hides
// it; it goes with its owner.
#pragma once

#include <QDialog>

class QLineEdit;

namespace reports {

class FindTextTarget;

class CReportSearchDlg : public QDialog {
    Q_OBJECT
public:
    // Creates the dialog when none exists (a child of owner, speaking to
    // target), then shows it. The instance.
    static CReportSearchDlg* Show(QWidget* owner, FindTextTarget* target);
    // The dialog that exists; null when none.
    static CReportSearchDlg* Instance();
    ~CReportSearchDlg() override;

    QLineEdit* FindEdit() const { return m_edit; }
    // "Find Next".
    void FindNext();

private:
    CReportSearchDlg(QWidget* owner, FindTextTarget* target);

    FindTextTarget* m_target;
    QLineEdit* m_edit = nullptr;
};

}  // namespace reports
