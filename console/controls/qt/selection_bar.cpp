#include "console/controls/qt/selection_bar.h"

#include <QKeyEvent>
#include <QPainter>

#include "console/shell/shell_text.h"

namespace controls {

const char* const kSelectionBarItemKeys[kSelectionBarItems] = {
    "IDS_SelectionBar_cpp_Mbx",  "IDS_SelectionBar_cpp_Cos", "IDS_SelectionBar_cpp_PtTk", "IDS_SelectionBar_cpp_Serv",
    "IDS_SelectionBar_cpp_Syst", "IDS_SelectionBar_cpp_HW",  "IDS_SelectionBar_cpp_Rep",  "IDS_SelectionBar_cpp_SysSec",
};

CSelectionBar::CSelectionBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName("SelectionBar");
    setAllowedAreas(Qt::LeftDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_bar = new CGfxOutBarCtrl(this);
    m_bar->setObjectName("NavigationBar");
    const QColor shadow = palette().color(QPalette::Mid);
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
    m_bar->SetNotify({});
}

void CSelectionBar::SetPageImages(const std::vector<QImage>& images) {
    if (images.empty()) return;
    const int side = images.front().height();
    QImage strip(side * static_cast<int>(images.size()), side, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (size_t i = 0; i < images.size(); ++i) p.drawImage(static_cast<int>(i) * side, 0, images[i].scaled(side, side));
    p.end();
    m_bar->SetImageList(strip, 2);
}

void CSelectionBar::ApplyTexts() {
    setWindowTitle(QString::fromStdString(radurad::T("IDS_SelectionBar_cpp_BarCaption")));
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
            return currentPageRefusesLeave && currentPageRefusesLeave() ? 1 : 0;
        default:
            return 0;
    }
}

void CSelectionBar::resizeEvent(QResizeEvent* e) {
    QDockWidget::resizeEvent(e);
}

bool CSelectionBar::eventFilter(QObject* watched, QEvent* e) {
    // Escape gives the focus back to the active document window.
    if (watched == m_bar && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        activeDocumentWindow) {
        if (QWidget* w = activeDocumentWindow()) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, e);
}

}  // namespace controls
