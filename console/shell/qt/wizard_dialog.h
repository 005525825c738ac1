// The window of a wizard sheet: the active page's widget in a stacked
// widget, the title, and the Back, Next, Finish and Cancel buttons, which
// forward to the sheet. Each page widget may take its controls' values into
// its page before a button press is forwarded (the dialog-data exchange).
#pragma once

#include "console/shell/wizard_sheet.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;
class QLabel;

namespace radurad {

class WizardDialog : public QDialog, public WizardSheetView {
    Q_OBJECT
public:
    explicit WizardDialog(CWizardSheet& sheet, QWidget* parent = nullptr);
    ~WizardDialog() override;

    // The widget of the sheet's page at the same index. save takes the
    // controls' values into the page, load shows the page's values.
    void AddPageWidget(QWidget* widget, std::function<void()> save = {}, std::function<void()> load = {});
    // Starts the sheet and runs the window modally; the sheet's result.
    int Run();

    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }
    QWidget* PageWidget(int index) const;
    CWizardSheet& Sheet() const { return m_sheet; }
    // Shows the active page's values again (after the page changed them).
    void Reload();
    // The window's height follows the page shown, so that a page of a few
    // options has the buttons right under them (off: every page has the room
    // of the tallest).
    void SetHeightFollowsPage(bool on) { m_heightFollowsPage = on; }
    // A fixed-size wizard: the user cannot size it and it has no minimise or
    // maximise button; its size is the one its pages give it.
    void SetFixedSize(bool on);
    bool FixedSize() const { return m_fixedSize; }
    // Asked before Escape or the close box cancels the sheet; false keeps the
    // wizard. Without one they cancel at once (the Cancel button always does).
    void SetCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
    // Whether a Next has gone through since the sheet started: each Next
    // takes the page's values into what the wizard edits.
    bool WentForward() const { return m_wentForward; }

    // WizardSheetView
    void ShowPage(int index) override;
    void ButtonsChanged(uint32_t buttons, bool cancelEnabled) override;
    void SetTitle(const std::string& title) override;
    void End(int result) override;

protected:
    void reject() override;
    void showEvent(QShowEvent* e) override;
    // A fixed-size wizard grows when a page shown needs more room than it has.
    bool event(QEvent* e) override;

private:
    void Save();
    void FitPage(QWidget* shown);
    // Holds the window at its size when it is a fixed-size one: the layout's
    // size hint when shown, then only what its pages need at least.
    void HoldSize(bool toHint = true);
    // A page shown: the keyboard goes to its first control, or to Finish on
    // the last page, unless the focus is on the page or a button already.
    void PlaceFocus(QWidget* shown);
    bool m_fixedSize = false;
    bool m_wentForward = false;
    std::function<bool()> m_cancelCheck;
    struct PageEntry {
        QWidget* widget;
        std::function<void()> save;
        std::function<void()> load;
    };
    CWizardSheet& m_sheet;
    std::vector<PageEntry> m_pages;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_heightFollowsPage = false;
};

}  // namespace radurad
