/*
 * Ties a row of tabs to a stack of pages and lets the pages refuse a change. Clicks and calls from
 * code both end in ActivateTab, which moves m_active and m_shownTab once the pages have agreed.
 * m_shownTab is therefore the last accepted tab, the one a refused click returns to.
 */
#include "console/controls/qt/sec_tab_ctrl.h"

#include "console/shell/qt/dialog_helpers.h"
#include "console/shell/view_logic.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace radurad::controls {

CSECTabCtrl::CSECTabCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QStackedWidget(this);
    m_area->setObjectName("Placeholder");
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setFont(NormalFont());
    layout->addWidget(m_area, 1);
    layout->addWidget(m_tabs);
    // A click first asks the pages; a refusal puts the tab back.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_shownTab || index < 0) return;
        if (!ActivateTab(index)) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_shownTab);
        }
    });
}

CSECTabCtrl::~CSECTabCtrl() = default;

ITabPage* CSECTabCtrl::LogicOf(QWidget* page) {
    return dynamic_cast<ITabPage*>(page);
}

int CSECTabCtrl::AddPage(const QString& label, QWidget* page) {
    page->setParent(m_area);
    m_area->addWidget(page);
    // The stack entry and the tab must get the same index, since ActivateTab looks the page up by
    // tab number.
    m_pages.push_back(page);
    const QSignalBlocker block(m_tabs);
    const int index = m_tabs->addTab(label);
    if (index == 0) ActivateTab(0);
    return index;
}

int CSECTabCtrl::AddTab(const QString& label) {
    const QSignalBlocker block(m_tabs);
    const int index = m_tabs->addTab(label);
    if (m_shownTab < 0) m_shownTab = index;
    return index;
}

QWidget* CSECTabCtrl::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CSECTabCtrl::GetActiveTab() const {
    return m_shownTab;
}

bool CSECTabCtrl::ActivateTab(int index) {
    if (index < 0 || index >= m_tabs->count()) return false;
    if (m_pages.empty()) {
        m_shownTab = index;
    } else {
        QWidget* page = GetPage(index);
        if (!page) return false;
        // Both questions come before any change, so a refusal leaves the old page in view.
        // Activating the current page again skips the save but still calls ActivatePage. Pages
        // without ITabPage cannot refuse.
        if (m_active && m_active != page)
            if (ITabPage* leaving = LogicOf(m_active); leaving && !leaving->SavePageData()) return false;
        if (ITabPage* next = LogicOf(page); next && !next->ActivatePage()) return false;
        m_area->setCurrentWidget(page);
        m_active = page;
        m_shownTab = index;
    }
    {
        // The bar has to follow when the call came from code; the switch is already done, so its
        // signal is held back.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    Q_EMIT activated(index);
    return true;
}

bool CSECTabCtrl::ValidateAllPages() {
    for (QWidget* page : m_pages)
        if (ITabPage* logic = LogicOf(page); logic && !logic->ApplyPageData()) return false;
    return true;
}

// Asking has an effect: the page saves its data, just as when its tab is left.
bool CSECTabCtrl::CanLeaveActivePage() {
    if (m_pages.empty() || !m_active) return true;
    ITabPage* logic = LogicOf(m_active);
    return !logic || logic->SavePageData();
}

}  // namespace radurad::controls
