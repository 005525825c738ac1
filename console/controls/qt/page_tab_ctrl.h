// A tab strip whose tabs carry pages: switching tabs asks the page being left
// whether it may go (SavePageData) and the new page whether it may be shown
// (CanClosePage); a refused change stays on the page. The pages sit in a
// stacked widget under the strip. The strip paints its tabs in the console's
// colours from the draw flags.
#pragma once

#include <QTabBar>
#include <QWidget>

#include "console/controls/models/page_tab_colours.h"

class QStackedWidget;

namespace radurad::controls {

// What a page shown by a CPageTabCtrl can answer. Pages without it always agree.
class IPageTabPage {
public:
    virtual ~IPageTabPage() = default;
    // May the page be shown now?
    virtual bool CanClosePage() { return true; }
    // Takes the page's data before it is left; false keeps the page.
    virtual bool SavePageData() { return true; }
};

class COwnerDrawTabCtrl : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    TabColours colours;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CPageTabCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPageTabCtrl(QWidget* parent = nullptr);

    // Off: the control only draws the strip; the owner handles and shows the pages.
    void SetManagesPages(bool manages);
    bool ManagesPages() const { return m_manages; }
    void SetDrawFlags(bool enable, unsigned flags);
    // An invalid colour means none (the button face stands in).
    void SetBkColor(const QColor& colour);
    const TabColours& Colours() const { return m_strip->colours; }

    int InsertPage(const QString& text, int index, QWidget* page);
    int AppendPage(const QString& text, QWidget* page) { return InsertPage(text, m_strip->count(), page); }
    QWidget* GetTabParam(int index) const;
    QWidget* CurrentPage() const { return m_current; }
    int CurrentIndex() const { return m_strip->currentIndex(); }

    // Shows the tab's page when it agrees; false when it refuses or is missing.
    bool ActivatePage(int index);
    // Selects the tab and shows its page, unless the current page refuses to go.
    bool SwitchToPage(int index);

    COwnerDrawTabCtrl* Strip() const { return m_strip; }

Q_SIGNALS:
    void currentChanged(int index);

private:
    void OnStripChanged(int index);
    COwnerDrawTabCtrl* m_strip;
    QStackedWidget* m_stack;
    QWidget* m_current = nullptr;
    bool m_manages = true;
    int m_lastIndex = -1;
};

}  // namespace radurad::controls
