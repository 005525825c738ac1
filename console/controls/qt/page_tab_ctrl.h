// A tab strip whose tabs carry pages: switching tabs asks the page being left
// whether it may go (SavePageData) and the new page whether it may be shown
// (CanClosePage); a refused change stays on the page. The pages sit in a
// stacked widget under the strip. The strip paints its tabs in the console's
// colours from the draw flags.
#pragma once

#include <QFontMetrics>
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

// A tab strip that paints its tabs through overridable operations. Draw mode
// 0 with draw flags 0: the toolkit paints everything. Mode 1 (and mode 0 with
// draw flags): the toolkit paints the frame and the tabs' borders, DrawItem
// each tab's face. Mode 2: the strip paints it all: the frame (DrawTabFrame)
// along its bottom edge, each face (DrawItem) and border (DrawTabBorder). The
// current tab is painted last. In every mode the background is the button
// face, with the background colour above, left of and right of the tabs.
class COwnerDrawTabCtrl : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    TabColours colours;

    // 0, 1 or 2; false (and no change) for any other mode.
    bool SetDrawMode(int mode);
    int DrawMode() const { return m_drawMode; }

    // One tab's face: the fill, its image and its label.
    virtual void DrawItem(QPainter& p, int index, const QRect& rect, bool selected);
    // One tab's border: raised (light left and top, dark right) for the
    // selected tab or with draw flag 0x10, else two dark side lines.
    virtual void DrawTabBorder(QPainter& p, int index, const QRect& rect, bool selected);
    // The frame under the tabs: a 3-D rectangle, light top and left.
    virtual void DrawTabFrame(QPainter& p, const QRect& rect);
    virtual QColor GetTabFillColor(bool selected) const;
    virtual QColor GetTabLabelColor(bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    void EraseBackground(QPainter& p);
    int m_drawMode = 0;
};

// The text cut to the width with an ellipsis; a text that fits comes back
// unchanged.
QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width);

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
    // Places a window of another parent over the page area (in its parent's
    // coordinates); a window without a parent stays where it is.
    void PlacePage(QWidget* window) const;
    // The page area in the control's own coordinates.
    QRect PageArea() const;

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
