/*
 * Moves a wizard through its pages and ends it once with a nonzero result. A button press is
 * checked against the buttons on offer, then the active page names its target, GoTo turns that
 * into an index and SetActivePage makes the switch. Pages set the buttons themselves; until one
 * does, none is on offer and Next, Back and Finish are refused.
 */
#include "console/shell/wizard_sheet.h"

namespace radurad {

// The sheet stores the bare pointer, so a page must outlive its use here.
void CWizardSheet::AddPage(CWizardPage* page) {
    if (!page) return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

CWizardPage* CWizardSheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CWizardSheet::IndexOfDialog(int dialogId) const {
    for (int i = 0; i < PageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)]->DialogId() == dialogId) return i;
    return -1;
}

bool CWizardSheet::Start(int first) {
    m_result = 0;
    for (int i = first; i < PageCount(); ++i) {
        // Set before the page is asked, so that it finds itself active while it sets up its
        // buttons.
        m_active = i;
        if (m_pages[static_cast<size_t>(i)]->OnSetActive()) {
            if (m_view) m_view->ShowPage(i);
            SetTitle(m_pages[static_cast<size_t>(i)]->Caption());
            return true;
        }
    }
    m_active = -1;
    return false;
}

bool CWizardSheet::SetActivePage(int index) {
    CWizardPage* target = Page(index);
    if (!target || Ended()) return false;
    CWizardPage* current = ActivePage();
    if (current == target) return true;
    // The old page must let go before the new one is asked; a refusal here changes nothing.
    if (current && !current->OnKillActive()) return false;
    const int previous = m_active;
    m_active = index;
    if (!target->OnSetActive()) {
        // A refused page leaves the sheet on the page it came from, which is
        // activated again so that its buttons are right.
        m_active = previous;
        if (current) current->OnSetActive();
        return false;
    }
    if (m_view) m_view->ShowPage(index);
    const std::string caption = target->Caption();
    // A page without a caption leaves the title as it was.
    if (!caption.empty()) SetTitle(caption);
    return true;
}

bool CWizardSheet::GoTo(int target, int direction) {
    if (target == wizard::kStay) return false;
    int index = -1;
    if (target == wizard::kDefault)
        index = m_active + direction;
    else
        index = IndexOfDialog(target);
    // Catches Back on the first page (0 - 1 = -1) and an unknown dialog id. Next on the last page
    // passes, but Page finds nothing at that index and the move is refused.
    if (index < 0) return false;
    return SetActivePage(index);
}

bool CWizardSheet::Next() {
    CWizardPage* page = ActivePage();
    if (!page || Ended() || !(m_buttons & wizard::kNext)) return false;
    return GoTo(page->OnWizardNext(), 1);
}

bool CWizardSheet::Back() {
    CWizardPage* page = ActivePage();
    if (!page || Ended() || !(m_buttons & wizard::kBack)) return false;
    return GoTo(page->OnWizardBack(), -1);
}

bool CWizardSheet::Finish() {
    CWizardPage* page = ActivePage();
    if (!page || Ended() || !(m_buttons & wizard::kFinish)) return false;
    // The page must let go before it is asked to finish; if it refuses either, the sheet stays
    // open.
    if (!page->OnKillActive() || !page->OnWizardFinish()) return false;
    EndSheet(wizard::kResultFinish);
    return true;
}

// OnKillActive is not called on this path, so a page must do its clean-up in OnCancel, which runs
// only once the cancel is certain.
bool CWizardSheet::Cancel() {
    if (Ended() || !m_cancelEnabled) return false;
    CWizardPage* page = ActivePage();
    if (page && !page->OnQueryCancel()) return false;
    if (page) page->OnCancel();
    EndSheet(wizard::kResultCancel);
    return true;
}

void CWizardSheet::SetWizardButtons(uint32_t buttons) {
    m_buttons = buttons;
    if (m_view) m_view->ButtonsChanged(m_buttons, m_cancelEnabled);
}

void CWizardSheet::EnableCancel(bool enable) {
    m_cancelEnabled = enable;
    if (m_view) m_view->ButtonsChanged(m_buttons, m_cancelEnabled);
}

void CWizardSheet::SetTitle(const std::string& title) {
    m_title = title.empty() ? m_caption : title;
    if (m_view) m_view->SetTitle(m_title);
}

// The first result stands. It is stored before the view is told, so a second call made while the
// window closes does nothing.
void CWizardSheet::EndSheet(int result) {
    if (Ended()) return;
    m_result = result;
    if (m_view) m_view->End(result);
}

}  // namespace radurad
