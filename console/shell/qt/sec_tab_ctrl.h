// A second row of pages inside a tab page (the reports, service settings
// and system parameter pages): the pages fill the area above a tab strip;
// the strip sits under them. The page shown is asked before a change
// (SavePageData), the new page before it shows (ActivatePage); a refusal
// keeps both the page and its tab. Without pages it is a plain tab strip
// whose owner reacts to activated() itself.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QTabBar;

namespace radurad {
class ITabPage;
}

namespace radurad::controls {

class CSECTabCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CSECTabCtrl(QWidget* parent = nullptr);
    ~CSECTabCtrl() override;

    // Adds a tab and its page (owned from now on); a page that is an
    // ITabPage is asked before changes. The page's index.
    int AddPage(const QString& label, QWidget* page);
    // The same at a tab index (clamped to the tabs there are); the page shown
    // stays shown. The page's index.
    int InsertPage(int index, const QString& label, QWidget* page);
    // A tab without a page (the plain strip).
    int AddTab(const QString& label);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    QWidget* GetPage(int index) const;
    // The tab of a page; -1 for a page the control does not hold.
    int IndexOf(const QWidget* page) const;
    QWidget* GetActivePage() const { return m_active; }
    int GetActiveTab() const;
    QTabBar* tabBar() const { return m_tabs; }

    // Makes a tab active as a click does; false when a page refused.
    bool ActivateTab(int index);
    // Every page's ApplyPageData in tab order; the first refusal stops.
    bool ValidateAllPages();
    // True without pages or without an active page; else its SavePageData.
    bool CanLeaveActivePage();

    // A window of the parent (a placeholder) over whose rectangle the pages
    // are shown from now on, instead of above the tabs; null: above the tabs.
    void SetOwnerPage(QWidget* placeholder);
    QWidget* GetOwnerPage() const { return m_owner; }
    // Moves the active page (the parent's coordinates; pages over a placeholder).
    void MoveActivePage(int x, int y, int cx, int cy);

Q_SIGNALS:
    // A tab became active (the owner's notification).
    void activated(int index);

private:
    static ITabPage* LogicOf(QWidget* page);

    QStackedWidget* m_area;
    QTabBar* m_tabs;
    std::vector<QWidget*> m_pages;
    std::vector<QPointer<QWidget>> m_owned;  // the pages, destroyed with the control
    QWidget* m_active = nullptr;
    QWidget* m_owner = nullptr;
    int m_shownTab = -1;
};

}  // namespace radurad::controls
