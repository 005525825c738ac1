/*
 * Draws the current report page with a grey margin around it and maps between viewport pixels and
 * page points. Scale is the shared base: painting, scroll ranges and both conversions use it
 * together with the margin and scroll positions, so a change to one of them must be made in all.
 * The page, zoom and search hit are read from the viewer each time and not stored here, which is
 * why Refresh must be called when they change.
 */
#include "console/reports/qt/viewer_page_view.h"

#include "console/reports/viewer/report_viewer.h"
#include "outside/reportengine/report_engine.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace reports {

namespace {
// Grey space around the page, in pixels.
constexpr int kMargin = 12;
}  // namespace

ReportPageView::ReportPageView(CReportViewerDlg& viewer, QWidget* parent)
    : QAbstractScrollArea(parent), m_viewer(viewer) {
    setObjectName("reportPageView");
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

// Without a view the default QSizeF counts as empty, which makes Scale return before it divides by
// the page size.
QSizeF ReportPageView::PageSize() const {
    reng::View* view = m_viewer.View().PaintableView();
    if (!view) return {};
    return view->PageSize();
}

// Zoom 1 fits the page width, 2 fits the whole page, and other values are percentages. At 96 dpi
// and zoom 100 the scale is 96 / 72 = 1.33, so a page 612 points wide takes 816 pixels. The lower
// bound of 1 keeps the fitted scales positive in a tiny viewport.
double ReportPageView::Scale() const {
    const QSizeF page = PageSize();
    const double dpiScale = logicalDpiX() / 72.0;
    const int16_t zoom = m_viewer.View().ZoomLevel();
    if (page.isEmpty()) return dpiScale;
    const double width = std::max(1, viewport()->width() - 2 * kMargin);
    const double height = std::max(1, viewport()->height() - 2 * kMargin);
    if (zoom == 1) return width / page.width();
    if (zoom == 2) return std::min(width / page.width(), height / page.height());
    return dpiScale * zoom / 100.0;
}

// A page 816 pixels wide needs 840 with both margins; in a viewport of 600 the horizontal range is
// then 0 to 240.
void ReportPageView::UpdateScrollBars() {
    const QSizeF page = PageSize() * Scale();
    const int w = static_cast<int>(page.width()) + 2 * kMargin;
    const int h = static_cast<int>(page.height()) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void ReportPageView::Refresh() {
    UpdateScrollBars();
    viewport()->update();
}

// At scale 2 and unscrolled, pixel 112 is point (112 - 12) / 2 = 50. Positions in the margin give
// values outside the page, such as -5 for pixel 2.
QPointF ReportPageView::PagePointAt(QPoint pos) const {
    const double scale = Scale();
    return QPointF((pos.x() + horizontalScrollBar()->value() - kMargin) / scale,
                   (pos.y() + verticalScrollBar()->value() - kMargin) / scale);
}

QPoint ReportPageView::ViewportPosOf(QPointF point) const {
    const double scale = Scale();
    return QPoint(static_cast<int>(point.x() * scale) + kMargin - horizontalScrollBar()->value(),
                  static_cast<int>(point.y() * scale) + kMargin - verticalScrollBar()->value());
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    reng::View* view = m_viewer.View().PaintableView();
    const int page = m_viewer.View().CurrentPageNumber();
    if (!view || page < 1) return;
    const double scale = Scale();
    const QSizeF size = view->PageSize() * scale;
    // From here on the origin is the page's top left corner, so the page and the hit are drawn
    // without margin or scroll terms.
    painter.translate(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(QRectF(QPointF(0, 0), size));
    try {
        painter.save();
        view->PaintPage(page, painter, scale);
        painter.restore();
    } catch (const std::exception&) {
        // The restore balances the save above when painting throws; the white sheet stays, without
        // a hit mark.
        painter.restore();
        return;
    }
    // The hit is in points and is scaled here. It is drawn after the page, half transparent, so
    // the text under it stays readable.
    if (const std::optional<reng::SearchHit> hit = m_viewer.View().CurrentHit()) {
        const QRectF r(hit->rect.topLeft() * scale, hit->rect.size() * scale);
        painter.fillRect(r.adjusted(-2, -1, 2, 1), QColor(255, 220, 0, 110));
        painter.setPen(QPen(QColor(200, 120, 0), 1));
        painter.drawRect(r.adjusted(-2, -1, 2, 1));
    }
}

// The fitted zooms depend on the viewport size, so the scroll ranges are computed again.
void ReportPageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ReportPageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPointF point = PagePointAt(event->position().toPoint());
    m_viewer.OnPageClicked(point.x(), point.y());
    event->accept();
}

void ReportPageView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

}  // namespace reports
