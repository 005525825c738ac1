// A modal dialog that shows one tab page on its own, with OK, Cancel and
// Apply. The caller creates the page, fills the members, then runs it; the
// dialog owns the page.
#pragma once

#include "console/shell/qt/tab_page.h"

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;

namespace radurad {

class CTabPageContainerDlg : public QDialog {
    Q_OBJECT
public:
    enum Option : uint32_t {
        kNoApply = 1u << 0,  // OK takes Cancel's place, Cancel takes Apply's
        kFixedSize = 1u << 1,
    };

    explicit CTabPageContainerDlg(QWidget* parent = nullptr);
    ~CTabPageContainerDlg() override;

    int pageTemplate = 0;
    std::unique_ptr<CTabPageDlg> page;
    bool fixedSize = false;
    bool pageKeepDescription = true;
    QString caption;
    uint32_t options = 0;

    // Lays the dialog out around the page; run by exec(), callable by tests.
    void OnInitDialog();
    // OK: the page saves and applies; only when both agree does the dialog end.
    void OnOK();
    // Apply: the page applies; the dialog stays open.
    void OnApply();
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* applyButton() const { return m_apply; }
    // The help topic of the page template shown ("" when it has none).
    static QString HelpTopicFor(int pageTemplate);

    int exec() override;

private:
    QVBoxLayout* m_layout;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    bool m_initialised = false;
};

}  // namespace radurad
