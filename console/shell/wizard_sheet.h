// The wizard sheet without a window: an ordered set of pages, the active one,
// the wizard buttons and the end result. Every wizard of the console runs on
// it; its window (console/shell/qt/wizard_dialog.h) shows the active page and
// the buttons and forwards the button presses.
//
// A page may refuse to become active, names the page that Next or Back goes
// to (by its dialog id), may keep the sheet on itself, and sets the buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radurad {

namespace wizard {
// Button flags of SetWizardButtons.
constexpr uint32_t kBack = 0x1;
constexpr uint32_t kNext = 0x2;
constexpr uint32_t kFinish = 0x4;
constexpr uint32_t kDisabledFinish = 0x8;
// Answers of OnWizardNext / OnWizardBack besides a page's dialog id.
constexpr int kDefault = 0;  // the next (previous) page in sheet order
constexpr int kStay = -1;
// Results of the sheet's run.
constexpr int kResultFinish = 12325;
constexpr int kResultCancel = 2;
}  // namespace wizard

class CWizardSheet;

class CWizardPage {
public:
    explicit CWizardPage(int dialogId) : m_dialogId(dialogId) {}
    virtual ~CWizardPage() = default;

    int DialogId() const { return m_dialogId; }
    CWizardSheet* Sheet() const { return m_sheet; }

    // The page's translated caption; the sheet shows it as its title.
    virtual std::string Caption() const { return {}; }
    // false refuses the activation.
    virtual bool OnSetActive() { return true; }
    // false keeps the page.
    virtual bool OnKillActive() { return true; }
    virtual int OnWizardNext() { return wizard::kDefault; }
    virtual int OnWizardBack() { return wizard::kDefault; }
    // false keeps the sheet open.
    virtual bool OnWizardFinish() { return true; }
    // false refuses the cancel.
    virtual bool OnQueryCancel() { return true; }
    // The sheet is being cancelled.
    virtual void OnCancel() {}

private:
    friend class CWizardSheet;
    int m_dialogId;
    CWizardSheet* m_sheet = nullptr;
};

// What the sheet's window does for the sheet.
class WizardSheetView {
public:
    virtual ~WizardSheetView() = default;
    virtual void ShowPage(int index) = 0;
    virtual void ButtonsChanged(uint32_t buttons, bool cancelEnabled) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void End(int result) = 0;
};

class CWizardSheet {
public:
    explicit CWizardSheet(std::string caption = {}) : m_caption(std::move(caption)) {}

    // The sheet does not own its pages.
    void AddPage(CWizardPage* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CWizardPage* Page(int index) const;
    int IndexOfDialog(int dialogId) const;
    void SetView(WizardSheetView* view) { m_view = view; }
    const std::string& Caption() const { return m_caption; }

    // Activates the first page that accepts, from index first on; false when none does.
    bool Start(int first = 0);
    int ActiveIndex() const { return m_active; }
    CWizardPage* ActivePage() const { return Page(m_active); }

    // The buttons, as the window presses them; each false when the press was
    // refused or not offered.
    bool Next();
    bool Back();
    bool Finish();
    bool Cancel();
    // Makes the page at index active (the pages of a sheet do that too).
    bool SetActivePage(int index);

    void SetWizardButtons(uint32_t buttons);
    uint32_t Buttons() const { return m_buttons; }
    void EnableCancel(bool enable);
    bool CancelEnabled() const { return m_cancelEnabled; }
    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }

    bool Ended() const { return m_result != 0; }
    int Result() const { return m_result; }
    // Ends the run with a result (the window closes).
    void EndSheet(int result);

private:
    bool GoTo(int target, int direction);
    std::string m_caption;
    std::string m_title;
    std::vector<CWizardPage*> m_pages;
    WizardSheetView* m_view = nullptr;
    int m_active = -1;
    uint32_t m_buttons = 0;
    bool m_cancelEnabled = true;
    int m_result = 0;
};

}  // namespace radurad
