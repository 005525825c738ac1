// The page view of the report preview: paints the current page of the
// report view's active view at the chosen zoom (page width, whole page or
// a percentage), marks the last search hit, and turns a left click into a
// drill at that point of the page. Right clicks do nothing.
#pragma once

#include <QAbstractScrollArea>
#include <QSizeF>

namespace reports {

class CReportViewerDlg;

class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReportPageView(CReportViewerDlg& viewer, QWidget* parent = nullptr);

    // The page or the zoom changed.
    void Refresh();
    // Device pixels per point at the current zoom.
    double Scale() const;
    // The point of the page (in points) under a viewport position.
    QPointF PagePointAt(QPoint viewportPos) const;
    // The viewport position of a point of the page.
    QPoint ViewportPosOf(QPointF pagePoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QSizeF PageSize() const;
    void UpdateScrollBars();

    CReportViewerDlg& m_viewer;
};

}  // namespace reports
