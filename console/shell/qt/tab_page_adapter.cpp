#include "console/shell/qt/tab_page_adapter.h"

namespace radurad {

CTabPageAdapter::CTabPageAdapter(std::unique_ptr<ITabPage> logic, QWidget* parent)
    : CTabPageDlg(parent), logic_(std::move(logic)) {
    pageId = logic_->pageId;
    keepDescription = logic_->keepDescription;
}

CTabPageAdapter::~CTabPageAdapter() = default;

ITabPage* CTabPageAdapter::LogicOf(ITabPage* page) {
    auto* adapter = dynamic_cast<CTabPageAdapter*>(page);
    return adapter ? adapter->logic_.get() : page;
}

void CTabPageAdapter::SyncToLogic() {
    logic_->pageId = pageId;
    logic_->keepDescription = keepDescription;
}

bool CTabPageAdapter::ActivatePage() {
    SyncToLogic();
    if (!logic_->ActivatePage()) return false;
    ShowLogicState();
    return true;
}

bool CTabPageAdapter::SavePageData() {
    SyncToLogic();
    TakeControlState();
    return logic_->SavePageData();
}

bool CTabPageAdapter::ApplyPageData() {
    SyncToLogic();
    TakeControlState();
    return logic_->ApplyPageData();
}

bool CTabPageAdapter::ConfirmClosePage() {
    SyncToLogic();
    return logic_->ConfirmClosePage();
}

void CTabPageAdapter::OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) {
    SyncToLogic();
    logic_->OnPageNotify(LogicOf(sender), code, data);
    OnLogicNotified(code, data);
}

void CTabPageAdapter::ActivateSubTab(int32_t index) {
    SyncToLogic();
    logic_->ActivateSubTab(index);
}

bool CTabPageAdapter::HasOpenEditors() const {
    return logic_->HasOpenEditors();
}

}  // namespace radurad
