/*
 * Keeps the open tab pages and decides which one is shown, telling the host about each change.
 * Pages are created on the first request for their id and then reused until closed. The selected
 * index, the shown pointer and the current id describe the same page and must change together:
 * SelectTab sets the first two, its callers the third. Moves between pages go through SelectTab,
 * where the old page saves and the new one agrees before any of this state changes.
 */
#include "console/shell/view_logic.h"

#include "console/document/error_object.h"
#include "console/common/shell_text.h"

#include <exception>

namespace radurad {

CRaduradView::CRaduradView(ViewHost& host) : m_host(host) {}

CRaduradView::~CRaduradView() = default;

void CRaduradView::OnInitialUpdate() {
    m_current = -1;
    m_host.SetNavigationHighlight(-1);
    m_host.ShowPageButtons(false);
}

ITabPage* CRaduradView::TabPage(int index) const {
    if (index < 0 || index >= TabCount()) return nullptr;
    return m_tabs[static_cast<size_t>(index)].get();
}

// Tabs stand in the order they were opened, so an id is no index and has to be searched for.
int CRaduradView::TabIndexOf(int32_t id) const {
    for (int i = 0; i < TabCount(); ++i)
        if (m_tabs[static_cast<size_t>(i)]->pageId == id) return i;
    return -1;
}

ITabPage* CRaduradView::GetCurrentTabPage(int32_t* id) const {
    if (id) *id = m_current;
    return m_shown;
}

// Finds open pages only and never creates one; null can mean an id out of range or a page not
// open.
ITabPage* CRaduradView::FindTabPage(int32_t id) const {
    if (id < 0 || id >= page::kCount) return nullptr;
    const int i = TabIndexOf(id);
    return i < 0 ? nullptr : TabPage(i);
}

// Asking has an effect: SavePageData takes the shown page's edits as it answers.
bool CRaduradView::IsPageLeaveRefused() const {
    return m_shown && !m_shown->SavePageData();
}

// The tab control's selection: the page shown must let go, the new page must
// agree to be shown.
bool CRaduradView::SelectTab(int index) {
    if (m_shown && !m_shown->SavePageData()) return false;
    ITabPage* page = TabPage(index);
    if (!page || !page->ActivatePage()) return false;
    m_selected = index;
    // Null when the page is shown already, so the host is not told to hide the page it is showing.
    ITabPage* previous = m_shown == page ? nullptr : m_shown;
    m_shown = page;
    m_host.TabSelected(index, page, previous);
    return true;
}

bool CRaduradView::ShowTabPage(int32_t id, bool record) {
    if (id == m_current) return true;
    // Asked before a group is read or a page created, so a refusal costs nothing. SelectTab asks
    // again, so SavePageData must bear being called twice in a row.
    if (m_shown && !m_shown->SavePageData()) return false;
    int index = TabIndexOf(id);
    if (index < 0) {
        m_host.SetPageVisited();
        if (!m_host.EnsureGroupRead(id)) {
            // Nothing was opened, so the highlight goes back to the page still current.
            m_host.SetNavigationHighlight(m_current);
            return false;
        }
        std::unique_ptr<ITabPage> page = (id >= 0 && id < page::kCount) ? m_host.CreateTabPage(id) : nullptr;
        if (!page) return false;
        page->pageId = id;
        ITabPage* raw = page.get();
        // The page stays in the list even if it then refuses activation; the next request finds it
        // here and does not create it again.
        m_tabs.push_back(std::move(page));
        index = TabCount() - 1;
        m_host.TabAppended(m_host.PageCaption(id), raw);
    }
    if (!SelectTab(index)) return false;
    m_current = id;
    m_host.SetNavigationHighlight(id);
    if (record) m_history.Push(id);
    m_host.ShowPageButtons(true);
    return true;
}

// Only exceptions reach the message box here; a plain refusal by ShowTabPage is dropped. A thrown
// null text is shown as an empty one.
void CRaduradView::ShowTabPageSafe(int32_t id) {
    try {
        ShowTabPage(id, true);
    } catch (const Exception& e) {
        m_host.ShowError(e.GetMessage());
    } catch (const std::exception& e) {
        m_host.ShowError(e.what());
    } catch (const char* text) {
        m_host.ShowError(text ? text : "");
    } catch (...) {
        m_host.ShowError(TS("INCODE.OR.GLOBALS", "IDMessageBackupCommonCpp01"));
    }
}

// Hidden pages are told too, and a null sender reaches every page. A handler must not open or
// close tabs, as that would invalidate this loop.
void CRaduradView::NotifyOtherPages(ITabPage* sender, int32_t code, uint32_t data) {
    for (const auto& p : m_tabs)
        if (p.get() != sender) p->OnPageNotify(sender, code, data);
}

bool CRaduradView::CloseCurrentPage() {
    if (!m_shown) return false;
    const int index = m_selected;
    // The page is taken out of the list but kept alive until the host has removed its widgets. The
    // shown state is cleared first, so ShowTabPage below does not ask the closed page to save.
    std::unique_ptr<ITabPage> closing = std::move(m_tabs[static_cast<size_t>(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    m_shown = nullptr;
    m_selected = -1;
    m_current = -1;
    m_host.TabRemoved(index, closing.get());
    closing.reset();

    int32_t next = m_history.Remove(-1);
    if (m_tabs.empty()) {
        m_host.ShowPageButtons(false);
        next = -1;
    } else {
        if (next == -1) {
            // With no page from the history, the tab that moved into the gap is taken, or the last
            // one: closing index 2 of three tabs gives 1, closing index 0 gives 0.
            const int at = index < TabCount() ? index : index - 1;
            next = m_tabs[static_cast<size_t>(at)]->pageId;
        }
        ShowTabPage(next, false);
    }
    m_host.SetNavigationHighlight(next);
    return true;
}

// Pages before the refusing one have committed their edits by then; nothing is rolled back.
bool CRaduradView::ApplyOpenPages(const ITabPage* applied) {
    for (int i = 0; i < TabCount(); ++i) {
        ITabPage* page = TabPage(i);
        if (page == applied || page->ApplyPageData()) continue;
        if (page != m_shown) OnTabSelChange(i);
        return false;
    }
    return true;
}

// OnTabSelChange must run first, because it sets the current id that the host is then given. On
// success the last tab stays selected.
bool CRaduradView::ApplyEveryPage() {
    for (int i = 0; i < TabCount(); ++i)
        if (!OnTabSelChange(i) || !m_host.ApplyActivePage(m_current)) return false;
    return true;
}

void CRaduradView::PostPageCallback(int32_t id, std::function<void(uint32_t)> callback, uint32_t value) {
    // The view must still exist when the host runs this, as the closure holds a bare pointer to
    // it.
    m_host.Post([this, id, cb = std::move(callback), value]() {
        if (ShowTabPage(id, true) && cb) cb(value);
    });
}

void CRaduradView::PostSelectPageItem(int32_t id, int32_t item) {
    m_host.Post([this, id, item]() {
        // An item of -1 only shows the page.
        if (!ShowTabPage(id, true) || item == -1) return;
        if (ITabPage* p = FindTabPage(id)) p->ActivateSubTab(item);
    });
}

void CRaduradView::OnPageApply() {
    m_host.ApplyActivePage(m_current);
}

void CRaduradView::OnPageOK() {
    if (m_host.ApplyActivePage(m_current)) CloseCurrentPage();
}

void CRaduradView::OnPageCancel() {
    if (m_shown && !m_shown->ConfirmClosePage()) return;
    CloseCurrentPage();
}

// Unlike OK, this has the page commit its own edits before the host applies it.
void CRaduradView::OnTabApplyAndClose() {
    if (m_shown && m_shown->ApplyPageData() && m_host.ApplyActivePage(m_current)) CloseCurrentPage();
}

bool CRaduradView::OnTabSelChange(int index) {
    if (index == m_selected) return true;
    if (!SelectTab(index)) return false;
    m_current = m_shown->pageId;
    m_host.SetNavigationHighlight(m_current);
    m_history.Push(m_current);
    return true;
}

// When the page shown refuses to let go, the history stays where it was.
void CRaduradView::OnGoBack() {
    // The history moves while the argument is evaluated, so a refusal has to step it back.
    // Recording is off, or going back would count as a new visit.
    if (m_history.CanGoBack() && !ShowTabPage(m_history.GoBack(), false)) m_history.GoForward();
}

void CRaduradView::OnGoForward() {
    if (m_history.CanGoForward() && !ShowTabPage(m_history.GoForward(), false)) m_history.GoBack();
}

}  // namespace radurad
