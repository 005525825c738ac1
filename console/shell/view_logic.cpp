#include "console/shell/view_logic.h"

#include "console/shell/error_object.h"
#include "console/shell/shell_text.h"

#include <exception>

namespace radurad {

CRaduradView::CRaduradView(ViewHost& host) : host_(host) {}

CRaduradView::~CRaduradView() = default;

void CRaduradView::OnInitialUpdate() {
    current_ = -1;
    host_.SetNavigationHighlight(-1);
    host_.ShowPageButtons(false);
}

ITabPage* CRaduradView::TabPage(int index) const {
    if (index < 0 || index >= TabCount()) return nullptr;
    return tabs_[static_cast<size_t>(index)].get();
}

int CRaduradView::TabIndexOf(int32_t id) const {
    for (int i = 0; i < TabCount(); ++i)
        if (tabs_[static_cast<size_t>(i)]->pageId == id) return i;
    return -1;
}

ITabPage* CRaduradView::GetCurrentTabPage(int32_t* id) const {
    if (id) *id = current_;
    return shown_;
}

ITabPage* CRaduradView::FindTabPage(int32_t id) const {
    if (id < 0 || id >= page::kCount) return nullptr;
    const int i = TabIndexOf(id);
    return i < 0 ? nullptr : TabPage(i);
}

bool CRaduradView::IsPageLeaveRefused() const {
    return shown_ && !shown_->SavePageData();
}

// The tab control's selection: the page shown must let go, the new page must
// agree to be shown.
bool CRaduradView::SelectTab(int index) {
    if (shown_ && !shown_->SavePageData()) return false;
    ITabPage* page = TabPage(index);
    if (!page || !page->ActivatePage()) return false;
    selected_ = index;
    ITabPage* previous = shown_ == page ? nullptr : shown_;
    shown_ = page;
    host_.TabSelected(index, page, previous);
    return true;
}

bool CRaduradView::ShowTabPage(int32_t id, bool record) {
    if (id == current_) return true;
    if (shown_ && !shown_->SavePageData()) return false;
    int index = TabIndexOf(id);
    if (index < 0) {
        host_.SetPageVisited();
        if (!host_.EnsureGroupRead(id)) {
            host_.SetNavigationHighlight(current_);
            return false;
        }
        std::unique_ptr<ITabPage> page = (id >= 0 && id < page::kCount) ? host_.CreateTabPage(id) : nullptr;
        if (!page) return false;
        page->pageId = id;
        ITabPage* raw = page.get();
        tabs_.push_back(std::move(page));
        index = TabCount() - 1;
        host_.TabAppended(host_.PageCaption(id), raw);
    }
    if (!SelectTab(index)) return false;
    current_ = id;
    host_.SetNavigationHighlight(id);
    if (record) history_.Push(id);
    host_.ShowPageButtons(true);
    return true;
}

void CRaduradView::ShowTabPageSafe(int32_t id) {
    try {
        ShowTabPage(id, true);
    } catch (const Exception& e) {
        host_.ShowError(e.GetMessage());
    } catch (const std::exception& e) {
        host_.ShowError(e.what());
    } catch (const char* text) {
        host_.ShowError(text ? text : "");
    } catch (...) {
        host_.ShowError(TS("INCODE.OR.GLOBALS", "IDMessageBackupCommonCpp01"));
    }
}

void CRaduradView::NotifyOtherPages(ITabPage* sender, int32_t code, uint32_t data) {
    for (const auto& p : tabs_)
        if (p.get() != sender) p->OnPageNotify(sender, code, data);
}

bool CRaduradView::CloseCurrentPage() {
    if (!shown_) return false;
    const int index = selected_;
    std::unique_ptr<ITabPage> closing = std::move(tabs_[static_cast<size_t>(index)]);
    tabs_.erase(tabs_.begin() + index);
    shown_ = nullptr;
    selected_ = -1;
    current_ = -1;
    host_.TabRemoved(index, closing.get());
    closing.reset();

    int32_t next = history_.Remove(-1);
    if (tabs_.empty()) {
        host_.ShowPageButtons(false);
        next = -1;
    } else {
        if (next == -1) {
            const int at = index < TabCount() ? index : index - 1;
            next = tabs_[static_cast<size_t>(at)]->pageId;
        }
        ShowTabPage(next, false);
    }
    host_.SetNavigationHighlight(next);
    return true;
}

void CRaduradView::PostPageCallback(int32_t id, std::function<void(uint32_t)> callback, uint32_t value) {
    host_.Post([this, id, cb = std::move(callback), value]() {
        if (ShowTabPage(id, true) && cb) cb(value);
    });
}

void CRaduradView::PostSelectPageItem(int32_t id, int32_t item) {
    host_.Post([this, id, item]() {
        if (!ShowTabPage(id, true) || item == -1) return;
        if (ITabPage* p = FindTabPage(id)) p->ActivateSubTab(item);
    });
}

void CRaduradView::OnPageApply() {
    host_.ApplyActivePage(current_);
}

void CRaduradView::OnPageOK() {
    if (host_.ApplyActivePage(current_)) CloseCurrentPage();
}

void CRaduradView::OnPageCancel() {
    if (shown_ && !shown_->ConfirmClosePage()) return;
    CloseCurrentPage();
}

void CRaduradView::OnTabApplyAndClose() {
    if (shown_ && shown_->ApplyPageData() && host_.ApplyActivePage(current_)) CloseCurrentPage();
}

bool CRaduradView::OnTabSelChange(int index) {
    if (index == selected_) return true;
    if (!SelectTab(index)) return false;
    current_ = shown_->pageId;
    host_.SetNavigationHighlight(current_);
    history_.Push(current_);
    return true;
}

// When the page shown refuses to let go, the history stays where it was.
void CRaduradView::OnGoBack() {
    if (history_.CanGoBack() && !ShowTabPage(history_.GoBack(), false)) history_.GoForward();
}

void CRaduradView::OnGoForward() {
    if (history_.CanGoForward() && !ShowTabPage(history_.GoForward(), false)) history_.GoBack();
}

}  // namespace radurad
