/*
 * Stands between the host of a page and the page's widget-free logic. Calls that activate, save,
 * apply, close or notify first copy the adapter's id and description flag to the logic, then
 * forward. Control contents go in before a save or apply, and the logic's state comes out after a
 * successful activation.
 */
#include "console/shell/qt/tab_page_adapter.h"

namespace radurad {

CTabPageAdapter::CTabPageAdapter(std::unique_ptr<ITabPage> logic, QWidget* parent)
    : CTabPageDlg(parent), m_logic(std::move(logic)) {
    // Reads m_logic, since the parameter was emptied by the move; the logic must not be null.
    pageId = m_logic->pageId;
    keepDescription = m_logic->keepDescription;
}

CTabPageAdapter::~CTabPageAdapter() = default;

ITabPage* CTabPageAdapter::LogicOf(ITabPage* page) {
    auto* adapter = dynamic_cast<CTabPageAdapter*>(page);
    return adapter ? adapter->m_logic.get() : page;
}

void CTabPageAdapter::SyncToLogic() {
    m_logic->pageId = pageId;
    m_logic->keepDescription = keepDescription;
}

bool CTabPageAdapter::ActivatePage() {
    SyncToLogic();
    if (!m_logic->ActivatePage()) return false;
    ShowLogicState();
    return true;
}

bool CTabPageAdapter::SavePageData() {
    SyncToLogic();
    // OK in the container saves and then applies, so this hook can run twice in a row and must
    // bear repeating.
    TakeControlState();
    return m_logic->SavePageData();
}

bool CTabPageAdapter::ApplyPageData() {
    SyncToLogic();
    TakeControlState();
    return m_logic->ApplyPageData();
}

bool CTabPageAdapter::ConfirmClosePage() {
    SyncToLogic();
    return m_logic->ConfirmClosePage();
}

void CTabPageAdapter::OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) {
    SyncToLogic();
    m_logic->OnPageNotify(LogicOf(sender), code, data);
    OnLogicNotified(code, data);
}

void CTabPageAdapter::ActivateSubTab(int32_t index) {
    SyncToLogic();
    m_logic->ActivateSubTab(index);
}

bool CTabPageAdapter::HasOpenEditors() const {
    return m_logic->HasOpenEditors();
}

std::optional<bool> CTabPageAdapter::PageCommandState(uint32_t id) {
    return m_logic->PageCommandState(id);
}

bool CTabPageAdapter::OnPageCommand(uint32_t id) {
    return m_logic->OnPageCommand(id);
}

}  // namespace radurad
