#include "console/controls/qt/selection_bar.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "console/common/shell_text.h"

namespace controls {

const char* const kSelectionBarItemKeys[kSelectionBarItems] = {
    "IDS_SelectionBar_cpp_Mbx",  "IDS_SelectionBar_cpp_Cos", "IDS_SelectionBar_cpp_PtTk", "IDS_SelectionBar_cpp_Serv",
    "IDS_SelectionBar_cpp_Syst", "IDS_SelectionBar_cpp_HW",  "IDS_SelectionBar_cpp_Rep",  "IDS_SelectionBar_cpp_SysSec",
};

CSelectionBar::CSelectionBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName("SelectionBar");
    setAllowedAreas(Qt::LeftDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // No gripper: docked, the bar shows no title strip of its own (View ›
    // Selection Bar shows and hides it).
    setTitleBarWidget(new QWidget(this));
    m_bar = new CGfxOutBarCtrl(this);
    m_bar->setObjectName("NavigationBar");
    // The desktop's shadow colour behind the bar and its header line.
    const QColor shadow = palette().color(QPalette::Dark);
    m_bar->background = shadow;
    m_bar->headerLine = shadow;
    m_bar->Model().headerHeight = 20;
    // The selected item's frame and folder animation; large icons; no dragging.
    m_bar->Model().ModifyFlags(~0u, 0x300);
    // The eight pages are fixed: nothing to remove or rename.
    m_bar->contextMenuEnabled = false;
    m_bar->SetNotify([this](int code, intptr_t param, OutBarNotifyInfo*) { return OnNavigationNotify(code, param); });
    // One inert folder (no hover, press or selection) and the eight pages.
    m_bar->AppendFolder(radurad::T("IDS_SelectionBar_cpp_Caption"), 0);
    for (int i = 0; i < kSelectionBarItems; ++i)
        m_bar->InsertFolderItem(0, -1, radurad::T(kSelectionBarItemKeys[i]), i, 0);
    m_bar->SelectFolder(0);
    m_bar->installEventFilter(this);
    setWidget(m_bar);
    setWindowTitle(QString::fromStdString(radurad::T("IDS_SelectionBar_cpp_BarCaption")));
}

CSelectionBar::~CSelectionBar() {
    // The bar is a child widget and outlives this destructor's body, while the callbacks are
    // destroyed right after it. Clearing the notify keeps a late notice from reaching them.
    m_bar->SetNotify({});
}

void CSelectionBar::SetPageImages(const std::vector<QImage>& images) {
    if (images.empty()) return;
    // The first image's height sets the square cell for the whole strip, and the other images are
    // scaled to it. Eight images 32 high give a strip of 256 x 32.
    const int side = images.front().height();
    QImage strip(side * static_cast<int>(images.size()), side, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (size_t i = 0; i < images.size(); ++i) p.drawImage(static_cast<int>(i) * side, 0, images[i].scaled(side, side));
    p.end();
    m_bar->SetImageList(strip, 2);
    // The small view's images: the same at half the side, at least 16 pixels.
    const int small = std::max(16, side / 2);
    // A side of 48 gives cells of 24; a side of 20 would give 10 and is raised to 16.
    QImage smallStrip(small * static_cast<int>(images.size()), small, QImage::Format_ARGB32_Premultiplied);
    smallStrip.fill(Qt::transparent);
    QPainter sp(&smallStrip);
    sp.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < images.size(); ++i)
        sp.drawImage(QRect(static_cast<int>(i) * small, 0, small, small), images[i]);
    sp.end();
    m_bar->SetImageList(smallStrip, 1);
    FitItemView();
}

void CSelectionBar::FitItemView() {
    // Large icons at every size, as the bar's items are drawn: where the
    // eight do not fit, its arrows scroll them into view.
    m_bar->Model().SetClientRect(m_bar->rect());
}

void CSelectionBar::ApplyTexts() {
    setWindowTitle(QString::fromStdString(radurad::T("IDS_SelectionBar_cpp_BarCaption")));
    // The constructor creates and selects a single folder, so the selected folder is the one that
    // holds the page items.
    m_bar->SetFolderText(m_bar->GetSelectedFolder(), radurad::T("IDS_SelectionBar_cpp_Caption"));
    for (int i = 0; i < kSelectionBarItems; ++i) m_bar->SetItemText(i, radurad::T(kSelectionBarItemKeys[i]));
}

intptr_t CSelectionBar::OnNavigationNotify(int code, intptr_t param) {
    switch (code) {
        case OBN_ITEM_CLICK:
            if (showPage) showPage(static_cast<int>(param));
            return 0;
        case OBN_ITEM_EDITED:
        case OBN_FOLDER_EDITED:
        case OBN_ITEM_DRAGGED:
            return 1;
        case OBN_ITEM_CLICKING:
            // Asked before the click takes effect: 1 refuses it, 0 lets it through. Without a
            // callback the page may be left.
            return currentPageRefusesLeave && currentPageRefusesLeave() ? 1 : 0;
        default:
            return 0;
    }
}

bool CSelectionBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_bar && e->type() == QEvent::Resize) FitItemView();
    // Escape gives the focus back to the active document window.
    if (watched == m_bar && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        activeDocumentWindow) {
        if (QWidget* w = activeDocumentWindow()) {
            // Returning true consumes the key. When there is no document window, Escape goes on to
            // the bar as usual.
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, e);
}

}  // namespace controls
