#include "console/shell/qt/sec_tab_ctrl.h"

#include "console/common/qt/dialog_helpers.h"
#include "console/shell/view_logic.h"

#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace radurad::controls {

namespace {

// The strip's tabs: the active tab's label in the shared bold font, the
// others in the shared font. Every tab is as wide as its label in bold, so
// a tab keeps its width when it becomes active.
class CSecTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        const int extra = QFontMetrics(BoldFont()).horizontalAdvance(tabText(index)) -
                          QFontMetrics(NormalFont()).horizontalAdvance(tabText(index));
        if (extra > 0) {
            if (verticalTabs(shape()))
                size.rheight() += extra;
            else
                size.rwidth() += extra;
        }
        return size;
    }
    void paintEvent(QPaintEvent* e) override {
        QTabBar::paintEvent(e);
        const int current = currentIndex();
        if (current < 0 || !tabRect(current).isValid()) return;
        // The active tab again, over itself, with its label in bold.
        QStylePainter p(this);
        p.setFont(BoldFont());
        QStyleOptionTab tab;
        initStyleOption(&tab, current);
        tab.fontMetrics = QFontMetrics(BoldFont());
        p.drawControl(QStyle::CE_TabBarTab, tab);
    }

private:
    static bool verticalTabs(Shape shape) {
        return shape == RoundedWest || shape == RoundedEast || shape == TriangularWest || shape == TriangularEast;
    }
};

}  // namespace

CSECTabCtrl::CSECTabCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QStackedWidget(this);
    m_area->setObjectName("Placeholder");
    m_tabs = new CSecTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setFont(NormalFont());
    layout->addWidget(m_area, 1);
    layout->addWidget(m_tabs);
    // Until it holds a page the control is a plain strip: no room above the tabs.
    m_area->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A click first asks the pages; a refusal puts the tab back.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0) return;
        // A plain strip follows its bar, also after the owner moved it quietly.
        if (m_pages.empty()) {
            m_shownTab = index;
            Q_EMIT activated(index);
            return;
        }
        if (index == m_shownTab) return;
        if (!ActivateTab(index)) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_shownTab);
        }
    });
}

CSECTabCtrl::~CSECTabCtrl() {
    // The pages are the control's, also those shown over a placeholder as
    // children of its parent; one its parent destroyed already is skipped.
    for (const QPointer<QWidget>& page : m_owned) delete page.data();
}

ITabPage* CSECTabCtrl::LogicOf(QWidget* page) {
    return dynamic_cast<ITabPage*>(page);
}

int CSECTabCtrl::AddPage(const QString& label, QWidget* page) {
    return InsertPage(GetPageCount(), label, page);
}

int CSECTabCtrl::InsertPage(int index, const QString& label, QWidget* page) {
    index = std::clamp(index, 0, GetPageCount());
    if (m_owner && parentWidget()) {
        // Shown over the placeholder when its tab is activated.
        page->setParent(parentWidget());
        page->hide();
    } else {
        if (m_pages.empty()) {
            m_area->show();
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        page->setParent(m_area);
        m_area->addWidget(page);
        if (m_active) m_area->setCurrentWidget(m_active);
    }
    m_pages.insert(m_pages.begin() + index, page);
    m_owned.emplace_back(page);
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->insertTab(index, label);
        // The tab shown moves along with its page.
        if (m_shownTab >= index) ++m_shownTab;
        if (m_shownTab >= 0) m_tabs->setCurrentIndex(m_shownTab);
    }
    if (m_shownTab < 0) ActivateTab(index);
    return index;
}

int CSECTabCtrl::IndexOf(const QWidget* page) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page) return static_cast<int>(i);
    return -1;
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
    return m_pages.empty() ? m_tabs->currentIndex() : m_shownTab;
}

bool CSECTabCtrl::ActivateTab(int index) {
    if (index < 0 || index >= m_tabs->count()) return false;
    if (m_pages.empty()) {
        m_shownTab = index;
    } else {
        QWidget* page = GetPage(index);
        if (!page) return false;
        if (m_active && m_active != page)
            if (ITabPage* leaving = LogicOf(m_active); leaving && !leaving->SavePageData()) return false;
        if (ITabPage* next = LogicOf(page); next && !next->ActivatePage()) return false;
        if (m_owner && parentWidget()) {
            // Over the placeholder, in the parent's coordinates.
            if (page->parentWidget() != parentWidget()) page->setParent(parentWidget());
            const QRect over(parentWidget()->mapFromGlobal(m_owner->mapToGlobal(QPoint(0, 0))), m_owner->size());
            if (m_active && m_active != page) m_active->hide();
            page->setGeometry(over);
            page->show();
            page->raise();
        } else {
            m_area->setCurrentWidget(page);
        }
        m_active = page;
        m_shownTab = index;
    }
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    Q_EMIT activated(index);
    return true;
}

void CSECTabCtrl::SetOwnerPage(QWidget* placeholder) {
    m_owner = placeholder;
    if (!placeholder) return;
    // The pages stand over the placeholder: the control is its tab strip.
    m_area->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A page shown already moves over the placeholder.
    if (m_active && parentWidget()) {
        m_active->setParent(parentWidget());
        m_active->setGeometry(QRect(parentWidget()->mapFromGlobal(placeholder->mapToGlobal(QPoint(0, 0))),
                                    placeholder->size()));
        m_active->show();
        m_active->raise();
    }
}

void CSECTabCtrl::MoveActivePage(int x, int y, int cx, int cy) {
    if (m_active) m_active->setGeometry(x, y, cx, cy);
}

bool CSECTabCtrl::ValidateAllPages() {
    for (QWidget* page : m_pages)
        if (ITabPage* logic = LogicOf(page); logic && !logic->ApplyPageData()) return false;
    return true;
}

bool CSECTabCtrl::CanLeaveActivePage() {
    if (m_pages.empty() || !m_active) return true;
    ITabPage* logic = LogicOf(m_active);
    return !logic || logic->SavePageData();
}

}  // namespace radurad::controls
