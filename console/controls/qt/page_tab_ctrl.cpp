#include "console/controls/qt/page_tab_ctrl.h"

#include <QPaintEvent>

#include <algorithm>
#include <QPainter>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "console/controls/qt/button_st.h"

namespace radurad::controls {

namespace {

// The images of the tabs, and the room their label leaves for one.
constexpr int kTabImageSize = 16;
// The width of a tab's border where the toolkit paints it.
constexpr int kTabBorder = 2;

// Gives null for a null widget or a page without the interface; the callers then skip the question
// and go on as if the page had agreed.
IPageTabPage* PageOf(QWidget* w) {
    return dynamic_cast<IPageTabPage*>(w);
}

}  // namespace

// Mode 0 without colour flags leaves the tabs to Qt, mode 2 adds a frame behind them, and mode 1
// paints them without it. Any other number is refused and the old mode stays.
bool COwnerDrawTabCtrl::SetDrawMode(int mode) {
    if (mode < 0 || mode > 2) return false;
    m_drawMode = mode;
    update();
    return true;
}

QColor COwnerDrawTabCtrl::GetTabFillColor(bool selected) const {
    return ToColor(colours.Fill(selected));
}

QColor COwnerDrawTabCtrl::GetTabLabelColor(bool selected) const {
    return ToColor(colours.Label(selected));
}

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, Qt::ElideRight, width);
}

void COwnerDrawTabCtrl::DrawItem(QPainter& p, int i, const QRect& item, bool selected) {
    QRect r = item;
    // The selected tab ends 1 pixel above its rectangle's bottom, the others reach 2 pixels below
    // it. DrawTabBorder repeats this sum, and the two must agree for the border to fit the fill.
    r.setBottom(r.bottom() + (selected ? -1 : 2));
    const QColor fill = GetTabFillColor(selected);
    if (colours.flags & kTabGradient) {
        const Rgb c0 = ToRgb(fill);
        const Rgb e = colours.GradientEnd(selected);
        const int h = r.height();
        for (int y = 0; y < h; y += 2) {
            // Each band is 2 pixels high and moves evenly from the fill towards the end colour:
            // from 200 to 100 over a height of 20, the band at y = 10 gets 200 + 10 * -100 / 20 =
            // 150. A height of 0 never enters the loop, so there is no division by zero.
            const Rgb c{c0.r + y * (e.r - c0.r) / h, c0.g + y * (e.g - c0.g) / h, c0.b + y * (e.b - c0.b) / h};
            p.fillRect(QRect(r.left(), r.top() + y, r.width(), 2), ToColor(c));
        }
    } else {
        p.fillRect(r, fill);
    }
    // The selected tab's label sits 1 pixel lower than the others.
    QRect textRect = r.adjusted(3, 3 + (selected ? 1 : 0), -3, 0);
    // Tabs with images: every label makes room for one, drawn or not.
    bool images = false;
    for (int t = 0; t < count() && !images; ++t) images = !tabIcon(t).isNull();
    if (images) {
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) p.drawPixmap(textRect.topLeft(), icon.pixmap(kTabImageSize, kTabImageSize));
        textRect.setLeft(textRect.left() + kTabImageSize + 3);
    }
    p.setPen(GetTabLabelColor(selected));
    // At most 99 characters of the label are used, and these are shortened further with an
    // ellipsis if the tab is too narrow.
    const QString text = FitTextToWidth(tabText(i).left(99), p.fontMetrics(), textRect.width());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

void COwnerDrawTabCtrl::DrawTabBorder(QPainter& p, int, const QRect& item, bool selected) {
    QRect r = item;
    const Rgb fill = ToRgb(GetTabFillColor(selected));
    const QColor light = ToColor(LightenColor(fill, 1.5f));
    const QColor dark = ToColor(DarkenColor(fill, 0.75f));
    if (colours.Raised(selected)) {
        r.setBottom(r.bottom() + (selected ? -1 : 1));
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    } else {
        p.fillRect(QRect(r.left() - 1, r.top(), 1, r.height()), dark);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    }
}

void COwnerDrawTabCtrl::DrawTabFrame(QPainter& p, const QRect& r) {
    const Rgb c = ToRgb(GetTabFillColor(false));
    const QColor light = ToColor(LightenColor(c, 1.5f));
    const QColor dark = ToColor(DarkenColor(c, 0.75f));
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
    // The dark edges are drawn after the light ones and so take the top right and bottom left
    // corners.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
}

QSize COwnerDrawTabCtrl::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    // The toolkit's borders take no room from the face that DrawItem fills.
    if (m_drawMode != 2 && colours.flags != 0) size.rwidth() += 2 * kTabBorder;
    return size;
}

void COwnerDrawTabCtrl::EraseBackground(QPainter& p) {
    // The default erase in the button face, then the background colour in
    // three bands: above the tabs, a left margin, and right of the tabs, each
    // down to 2 pixels below them. With no tabs only a strip 2 pixels high
    // along the top is coloured.
    p.fillRect(rect(), ToColor(colours.face));
    QRect u;
    for (int i = count() - 1; i >= 0; --i) u = u.united(tabRect(i));
    const int h = u.isEmpty() ? 0 : u.height();
    const int top = u.isEmpty() ? 0 : u.top();
    const QColor b1 = ToColor(colours.B1());
    p.fillRect(QRect(0, 0, width(), top), b1);
    p.fillRect(QRect(0, 0, 2, h + 2), b1);
    const int right = (u.isEmpty() ? 0 : u.width()) + 2;
    p.fillRect(QRect(right, 0, width() - right, h + 2), b1);
}

void COwnerDrawTabCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    EraseBackground(p);
    const int current = currentIndex();
    if (colours.flags == 0 && m_drawMode == 0) {
        // The toolkit paints everything.
        p.end();
        QPaintEvent whole(rect());
        QTabBar::paintEvent(&whole);
        return;
    }
    if (m_drawMode == 2) {
        // Everything is the control's own: the frame from 2 pixels above the
        // tabs' bottom to the strip's bottom, each tab's face and border.
        int bottom = 0;
        for (int i = 0; i < count(); ++i) bottom = std::max(bottom, tabRect(i).bottom());
        DrawTabFrame(p, QRect(0, std::max(0, bottom - 2), width(), height() - std::max(0, bottom - 2)));
        // An unselected tab is given its rectangle less 2 pixels at the
        // bottom, the current one its rectangle grown by 2 at the top and the
        // bottom, so that it stands over its neighbours and meets the frame.
        for (int i = count() - 1; i >= 0; --i)
            if (i != current) {
                const QRect r = tabRect(i).adjusted(0, 0, 0, -2);
                DrawItem(p, i, r, false);
                DrawTabBorder(p, i, r, false);
            }
        if (current >= 0) {
            const QRect r = tabRect(current).adjusted(0, -2, 0, 2);
            DrawItem(p, current, r, true);
            DrawTabBorder(p, current, r, true);
        }
    } else {
        // Mode 1 (and mode 0 with draw flags): the toolkit paints the frame
        // and the tabs' borders, DrawItem each tab's face inside its border.
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = shape();
        base.rect = QRect(0, height() - kTabBorder, width(), kTabBorder);
        base.tabBarRect = rect();
        base.selectedTabRect = current >= 0 ? tabRect(current) : QRect();
        style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &p, this);
        auto shapeAndFace = [&](int i, bool selected) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            p.save();
            p.setClipRect(tabRect(i));
            style()->drawControl(QStyle::CE_TabBarTabShape, &tab, &p, this);
            p.restore();
            // The face: inside the border (DrawItem moves the bottom of an
            // unselected tab 2 pixels down, onto the border's inside).
            DrawItem(p, i, tabRect(i).adjusted(kTabBorder, kTabBorder, -kTabBorder, selected ? 0 : -2 * kTabBorder),
                     selected);
        };
        for (int i = count() - 1; i >= 0; --i)
            if (i != current) shapeAndFace(i, false);
        if (current >= 0) shapeAndFace(current, true);
    }
    // The keyboard's place: the current tab's label framed while the strip has the focus.
    if (current >= 0 && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = tabRect(current).adjusted(2, 2, -2, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_strip = new COwnerDrawTabCtrl(this);
    m_strip->setExpanding(false);
    m_strip->setDrawBase(false);
    const QPalette& pal = palette();
    m_strip->colours.face = ToRgb(pal.color(QPalette::Button));
    m_strip->colours.windowText = ToRgb(pal.color(QPalette::WindowText));
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_strip);
    layout->addWidget(m_stack, 1);
    // Connected once both the strip and the stack exist, since the handler uses them.
    connect(m_strip, &QTabBar::currentChanged, this, &CPageTabCtrl::OnStripChanged);
}

// When the owner manages the pages, InsertPage keeps them out of the stack and a click on a tab is
// just reported through currentChanged, with no page asked to save.
void CPageTabCtrl::SetManagesPages(bool manages) {
    m_manages = manages;
    // The owner shows its pages elsewhere: the empty page area takes no room.
    m_stack->setVisible(manages);
}

void CPageTabCtrl::SetDrawFlags(bool enable, unsigned flags) {
    // Switching off stores 0, so the earlier flags are lost and have to be passed again to switch
    // on.
    m_strip->colours.flags = enable ? flags : 0;
    m_strip->update();
}

void CPageTabCtrl::SetBkColor(const QColor& colour) {
    m_strip->colours.hasBackground = colour.isValid();
    if (colour.isValid()) m_strip->colours.background = ToRgb(colour);
    m_strip->update();
}

int CPageTabCtrl::InsertPage(const QString& text, int index, QWidget* page) {
    if (page && m_manages) {
        m_stack->addWidget(page);
        // Each page stays hidden until it is activated.
        if (m_current) m_stack->setCurrentWidget(m_current);
    }
    // Inserting the first tab makes it current, and the strip would report that as if the user had
    // changed the page. Blocked, an insertion activates nothing.
    const QSignalBlocker block(m_strip);
    const int at = m_strip->insertTab(index, text);
    // The tab holds a plain pointer, so the page has to live as long as its tab does. A null page
    // is allowed; GetTabParam then returns null and the tab cannot be activated.
    m_strip->setTabData(at, QVariant::fromValue(static_cast<QObject*>(page)));
    // A tab put at or before the remembered one pushes it right: with 2 remembered and a tab
    // inserted at 1, it becomes 3. When none is remembered yet, the strip's own current tab is
    // taken.
    if (m_lastIndex >= at) ++m_lastIndex;
    if (m_lastIndex < 0) m_lastIndex = m_strip->currentIndex();
    return at;
}

QWidget* CPageTabCtrl::GetTabParam(int index) const {
    if (index < 0 || index >= m_strip->count()) return nullptr;
    return qobject_cast<QWidget*>(m_strip->tabData(index).value<QObject*>());
}

bool CPageTabCtrl::ActivatePage(int index) {
    if (index < 0) return false;
    QWidget* page = GetTabParam(index);
    if (!page) return false;
    if (IPageTabPage* p = PageOf(page); p && !p->CanClosePage()) return false;
    // A page inserted while the owner managed the pages is not in the stack yet.
    if (m_stack->indexOf(page) < 0) m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_current = page;
    // The page's first control in its tab order that takes the focus by Tab.
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

QRect CPageTabCtrl::PageArea() const {
    return m_stack->geometry();
}

void CPageTabCtrl::PlacePage(QWidget* window) const {
    if (!window || !window->parentWidget()) return;
    const QRect area = PageArea();
    // The area is in this control's coordinates and the window's position in its parent's, so the
    // corner goes through the screen's: area corner (0, 24), control at (100, 50), parent at (80,
    // 40) gives (20, 34).
    const QPoint at = window->parentWidget()->mapFromGlobal(mapToGlobal(area.topLeft()));
    window->setGeometry(QRect(at, area.size()));
    window->update();
}

bool CPageTabCtrl::SwitchToPage(int index) {
    if (m_current) {
        if (IPageTabPage* p = PageOf(m_current); p && !p->SavePageData()) return false;
    }
    {
        // Unblocked, the change would run OnStripChanged, which would ask for the save again and
        // emit currentChanged.
        const QSignalBlocker block(m_strip);
        m_strip->setCurrentIndex(index);
        // Read back from the strip, because it ignores an index out of range and keeps its tab.
        m_lastIndex = m_strip->currentIndex();
    }
    return ActivatePage(index);
}

void CPageTabCtrl::OnStripChanged(int index) {
    if (m_manages && m_current) {
        if (IPageTabPage* p = PageOf(m_current); p && !p->SavePageData()) {
            // Refused: the strip goes back to the page that stays.
            const QSignalBlocker block(m_strip);
            // The strip has already moved when its signal arrives, so m_lastIndex is what still
            // tells the old tab. The owner hears nothing of a refused change.
            m_strip->setCurrentIndex(m_lastIndex);
            return;
        }
    }
    m_lastIndex = index;
    // The page is changed before the signal goes out, so listeners run after the switch. An index
    // of -1, sent when no tab is left, activates nothing but is still reported.
    if (m_manages) ActivatePage(index);
    Q_EMIT currentChanged(index);
}

}  // namespace radurad::controls
