#include "console/controls/qt/page_tab_ctrl.h"

#include <QPaintEvent>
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

IPageTabPage* PageOf(QWidget* w) {
    return dynamic_cast<IPageTabPage*>(w);
}

}  // namespace

void COwnerDrawTabCtrl::paintEvent(QPaintEvent*) {
    if (colours.flags == 0) {
        QPainter p(this);
        p.fillRect(rect(), ToColor(colours.B1()));
        p.end();
        QPaintEvent whole(rect());
        QTabBar::paintEvent(&whole);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), ToColor(colours.B1()));
    const int current = currentIndex();
    // Tabs with images: every label makes room for one, drawn or not.
    bool images = false;
    for (int i = 0; i < count() && !images; ++i) images = !tabIcon(i).isNull();
    auto drawTab = [&](int i) {
        const bool selected = i == current;
        QRect r = tabRect(i);
        r.setBottom(r.bottom() + (selected ? -1 : 2));
        const Rgb fill = colours.Fill(selected);
        if (colours.flags & kTabGradient) {
            const Rgb e = colours.GradientEnd(selected);
            const int h = r.height();
            for (int y = 0; y < h; y += 2) {
                const Rgb c{fill.r + y * (e.r - fill.r) / h, fill.g + y * (e.g - fill.g) / h,
                            fill.b + y * (e.b - fill.b) / h};
                p.fillRect(QRect(r.left(), r.top() + y, r.width(), 2), ToColor(c));
            }
        } else {
            p.fillRect(r, ToColor(fill));
        }
        const Rgb light = LightenColor(fill, 1.5f);
        const Rgb dark = DarkenColor(fill, 0.75f);
        if (colours.Raised(selected)) {
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), ToColor(light));
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), ToColor(light));
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToColor(dark));
        } else {
            p.fillRect(QRect(r.left() - 1, r.top(), 1, r.height()), ToColor(dark));
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToColor(dark));
        }
        QRect textRect = r.adjusted(3, 3 + (selected ? 1 : 0), -3, 0);
        if (images) {
            const QIcon icon = tabIcon(i);
            if (!icon.isNull()) p.drawPixmap(textRect.topLeft(), icon.pixmap(kTabImageSize, kTabImageSize));
            textRect.setLeft(textRect.left() + kTabImageSize + 3);
        }
        p.setPen(ToColor(colours.Label(selected)));
        const QString text = fontMetrics().elidedText(tabText(i).left(99), Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    for (int i = count() - 1; i >= 0; --i)
        if (i != current) drawTab(i);
    if (current >= 0) drawTab(current);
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
    connect(m_strip, &QTabBar::currentChanged, this, &CPageTabCtrl::OnStripChanged);
}

void CPageTabCtrl::SetManagesPages(bool manages) {
    m_manages = manages;
    // The owner shows its pages elsewhere: the empty page area takes no room.
    m_stack->setVisible(manages);
}

void CPageTabCtrl::SetDrawFlags(bool enable, unsigned flags) {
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
    const QSignalBlocker block(m_strip);
    const int at = m_strip->insertTab(index, text);
    m_strip->setTabData(at, QVariant::fromValue(static_cast<QObject*>(page)));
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

bool CPageTabCtrl::SwitchToPage(int index) {
    if (m_current) {
        if (IPageTabPage* p = PageOf(m_current); p && !p->SavePageData()) return false;
    }
    {
        const QSignalBlocker block(m_strip);
        m_strip->setCurrentIndex(index);
        m_lastIndex = m_strip->currentIndex();
    }
    return ActivatePage(index);
}

void CPageTabCtrl::OnStripChanged(int index) {
    if (m_manages && m_current) {
        if (IPageTabPage* p = PageOf(m_current); p && !p->SavePageData()) {
            // Refused: the strip goes back to the page that stays.
            const QSignalBlocker block(m_strip);
            m_strip->setCurrentIndex(m_lastIndex);
            return;
        }
    }
    m_lastIndex = index;
    if (m_manages) ActivatePage(index);
    Q_EMIT currentChanged(index);
}

}  // namespace radurad::controls
