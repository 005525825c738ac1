// The time-diagram control's window: the day-type tabs, the ruler and the rows of
// segments painted from a CTimeDiagramCtrl, with the mouse, the interval menu and
// the keyboard forwarded to it. The owner hears the control's notifications
// through notified().
#pragma once

#include <QAbstractScrollArea>
#include <QColor>

#include <memory>

#include "console/editors/timeframes/time_diagram.h"

class QMenu;
class QTabBar;
namespace radurad::controls {
class CPageTabCtrl;
}

namespace radurad {
class MessageBoxService;
}

namespace timeframes {

// 0x00BBGGRR as a colour.
inline QColor FromColourRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

class TimeDiagramWidget : public QAbstractScrollArea, public ITimeDiagramHost {
    Q_OBJECT
public:
    // The control is the owner's; it must outlive the widget.
    explicit TimeDiagramWidget(CTimeDiagramCtrl* control, QWidget* parent = nullptr);
    ~TimeDiagramWidget() override;

    CTimeDiagramCtrl& control() { return *m_ctrl; }
    QTabBar* tabBar() const { return m_tabBar; }
    radurad::controls::CPageTabCtrl* tabCtrl() const { return m_tabCtrl; }
    // Message boxes (null: Qt message boxes with the console's texts).
    void setMessageBoxes(radurad::MessageBoxService* boxes) { m_boxes = boxes; }
    void showDiagram(bool show);

    // Window <-> content coordinates.
    QPoint toContent(const QPoint& windowPoint) const;
    QPoint toWindow(const QPoint& contentPoint) const;
    // The interval menu as shown at a content point (texts translated, update rules applied).
    std::unique_ptr<QMenu> buildIntervalMenu(const QPoint& contentPoint);
    // A menu offered for a segment labelled with the night mode's name: every
    // item is disabled. Other labels and an empty menu leave it as it is.
    static void DisableMenuForLabel(const std::string& label, QMenu* menu);
    // Lays out the rows now (painting does it too).
    void updateLayout();
    // The whole day in the window: the content takes the view's size at every
    // resize, and the widget is kept as wide as the names and the ruler's
    // hour labels need, so nothing scrolls.
    void setFitToView(bool fit);
    // The width in which the names and every hour label of the ruler show.
    int dayWidth() const;

    // ITimeDiagramHost
    void Notify(int code) override;
    void Invalidate(const TimeRect* contentRect) override;
    void RepaintNow() override;
    void TabsChanged() override;
    int ShowMessage(const std::string& text, uint32_t type) override;
    void ButtonReleasePassedOn() override { Q_EMIT buttonReleased(); }

Q_SIGNALS:
    void notified(int code);
    void buttonReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    DiagramLayout computeLayout() const;
    void updateScrollBars();
    void paintDiagram(QPainter& p);
    void paintSegment(QPainter& p, const CTimeSegment& s);
    void paintDragFeedback(QPainter& p);
    void syncTabs();

    CTimeDiagramCtrl* m_ctrl;
    radurad::controls::CPageTabCtrl* m_tabCtrl;
    QTabBar* m_tabBar;
    radurad::MessageBoxService* m_boxes = nullptr;
    bool m_syncingTabs = false;
    bool m_fitToView = false;
};

}  // namespace timeframes
