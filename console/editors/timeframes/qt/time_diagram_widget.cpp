/*
 * Puts a CTimeDiagramCtrl on screen: a strip of day-type tabs above a scrolling viewport with the
 * hour ruler and a row of segments for each track. Mouse, key and scroll events become calls on
 * the control, with mouse points turned into content coordinates, and the control answers through
 * the host methods, which repaint, refill the tabs, show messages or emit notified(). Painting
 * computes the layout from the current font and track names and applies it to the control before
 * drawing. The control holds the tracks, selection, drag and scroll position; the widget reads
 * them afresh each time it paints.
 */
#include "console/editors/timeframes/qt/time_diagram_widget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

#include "console/controls/qt/page_tab_ctrl.h"
#include "console/controls/qt/popup_menu.h"
#include "console/shell/qt/qt_message_box.h"

namespace timeframes {

namespace {

constexpr int kTabStripHeight = 22;
constexpr int kDeleteKey = 46;
const char* const kIntervalMenuSection = "MENU.IDR_TIME_FRAME_INTERVALS";

// TimeRect's right and bottom lie just outside the area, while QRect includes its last pixel: left
// 10 and right 20 give a QRect from 10 to 19, ten pixels wide.
QRect ToQRect(const TimeRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void Draw3dFrame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Draws two 8 pixel strokes back from the tip, each about 22.5 degrees off the axis. The direction
// is in radians and 0 points right: a tip at x 100 gets strokes ending near x 92.6, about 3 pixels
// above and below it.
void DrawArrowHead(QPainter& p, QPointF tip, double direction) {
    const double angle = 45 * 3.14 / 360;
    for (double side : {-angle, angle}) {
        const double a = direction + side;
        p.drawLine(tip, QPointF(tip.x() - 8 * std::cos(a), tip.y() - 8 * std::sin(a)));
    }
}

}  // namespace

TimeDiagramWidget::TimeDiagramWidget(CTimeDiagramCtrl* control, QWidget* parent)
    : QAbstractScrollArea(parent), m_ctrl(control) {
    setObjectName("TimeDiagram");
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over a movable boundary.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The day-type tabs are the console's page tab control, drawing only: the
    // diagram shows the selected day type's tracks itself.
    m_tabCtrl = new radurad::controls::CPageTabCtrl(this);
    m_tabCtrl->SetManagesPages(false);
    // Every day-type tab raised, the unselected ones shaded.
    m_tabCtrl->SetDrawFlags(true, radurad::controls::kTabPlainUnselected | radurad::controls::kTabRaisedAll);
    m_tabBar = m_tabCtrl->Strip();
    // Frame, faces and borders all the strip's own.
    m_tabCtrl->Strip()->SetDrawMode(2);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    m_tabCtrl->setGeometry(-2, 0, width() + 2, kTabStripHeight);
    // The flag tells a user's click from the changes syncTabs() makes; without it, refilling the
    // strip would select tabs in the control.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_syncingTabs) m_ctrl->SelectTab(index);
    });
    // The viewport begins at y 20 while the strip is 22 high, so the strip covers the viewport's
    // top two pixel rows.
    setViewportMargins(0, kTabStripHeight - 2, 0, 0);
    m_ctrl->AttachHost(this);
    syncTabs();
}

TimeDiagramWidget::~TimeDiagramWidget() {
    // Another widget may have become the host meanwhile, and its link must stay.
    if (m_ctrl->Host() == this) m_ctrl->AttachHost(nullptr);
}

void TimeDiagramWidget::showDiagram(bool show) {
    setVisible(show);
    viewport()->update();
    viewport()->repaint();
}

QPoint TimeDiagramWidget::toContent(const QPoint& p) const {
    return p + QPoint(m_ctrl->GetScrollX(), m_ctrl->GetScrollY());
}

QPoint TimeDiagramWidget::toWindow(const QPoint& p) const {
    return p - QPoint(m_ctrl->GetScrollX(), m_ctrl->GetScrollY());
}

void TimeDiagramWidget::Notify(int code) {
    Q_EMIT notified(code);
}

void TimeDiagramWidget::Invalidate(const TimeRect* r) {
    if (!r) {
        viewport()->update();
        return;
    }
    // The control reports content coordinates. With a horizontal scroll of 60, a left edge at 100
    // is repainted from 38: 100 less 60, less the two pixels of margin.
    viewport()->update(ToQRect(*r).translated(-m_ctrl->GetScrollX(), -m_ctrl->GetScrollY()).adjusted(-2, -2, 2, 2));
}

void TimeDiagramWidget::RepaintNow() {
    if (isVisible()) viewport()->repaint();
}

void TimeDiagramWidget::TabsChanged() {
    syncTabs();
}

// Renames the tabs that exist and adds or removes only the difference at the end. Removing, adding
// and selecting a tab can each emit currentChanged, so the flag stays set until the selection is
// done.
void TimeDiagramWidget::syncTabs() {
    m_syncingTabs = true;
    const auto& tabs = m_ctrl->Tabs();
    while (m_tabBar->count() > static_cast<int>(tabs.size())) m_tabBar->removeTab(m_tabBar->count() - 1);
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        const QString text = QString::fromStdString(tabs[size_t(i)]);
        if (i < m_tabBar->count())
            m_tabBar->setTabText(i, text);
        else
            m_tabBar->addTab(text);
    }
    // A negative selection leaves the strip's current tab as it is.
    if (m_ctrl->TabSelection() >= 0) m_tabBar->setCurrentIndex(m_ctrl->TabSelection());
    m_syncingTabs = false;
}

int TimeDiagramWidget::ShowMessage(const std::string& text, uint32_t type) {
    if (m_boxes) return m_boxes->Show(text, type);
    radurad::QtMessageBoxService boxes(this);
    return boxes.Show(text, type);
}

// Measures with the widget's own font and adds one name width for each track, in track order.
// Nothing is cached, so a changed font or name counts from the next call.
DiagramLayout TimeDiagramWidget::computeLayout() const {
    const QFontMetrics fm(font());
    DiagramTextMetrics m;
    m.textHeight = fm.height();
    m.width2400 = fm.horizontalAdvance("24:00");
    m.width0000 = fm.horizontalAdvance("00:00");
    for (const CTimeTrack& t : m_ctrl->Tracks())
        m.nameWidths.push_back(fm.horizontalAdvance(QString::fromStdString(t.Name().str())));
    return ComputeDiagramLayout(m_ctrl->ContentRect(), m);
}

void TimeDiagramWidget::updateLayout() {
    m_ctrl->ApplyLayout(computeLayout());
}

int TimeDiagramWidget::dayWidth() const {
    const QFontMetrics fm(font());
    DiagramTextMetrics m;
    m.textHeight = fm.height();
    m.width2400 = fm.horizontalAdvance("24:00");
    m.width0000 = fm.horizontalAdvance("00:00");
    for (const CTimeTrack& t : m_ctrl->Tracks())
        m.nameWidths.push_back(fm.horizontalAdvance(QString::fromStdString(t.Name().str())));
    // The margins and the name column are what a layout of no width leaves
    // over; the ruler labels every second hour, each label with a gap.
    const DiagramLayout empty = ComputeDiagramLayout(TimeRect{0, 0, 0, 1000}, m);
    // Laid out at width 0, the ruler comes out with a negative width, whose size is the space that
    // names and margins take: a width of -100 means margins of 100.
    const int margins = m.nameWidths.empty() ? 0 : -empty.ruler.Width();
    const int label = std::max(m.width0000, m.width2400) + fm.averageCharWidth();
    // Twelve labels cover the 24 hours at one every second hour. Margins of 100 and labels of 36
    // pixels give 100 + 432 = 532, plus the frame, which is 0 with NoFrame.
    return margins + 12 * label + 2 * frameWidth();
}

// Call this once the tracks are loaded: the minimum width is taken from their names now, and later
// resizes do not compute it again. What resizes do repeat, while the flag is set, is
// SetBoundsRect.
void TimeDiagramWidget::setFitToView(bool fit) {
    m_fitToView = fit;
    if (!fit) return;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(dayWidth());
    m_ctrl->SetBoundsRect(0, 0, viewport()->width(), viewport()->height());
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Each range is the part of the content that does not fit: content 900 wide in a view of 600
// scrolls from 0 to 300. Content smaller than the view gives 0 and not a negative range.
void TimeDiagramWidget::updateScrollBars() {
    const TimeRect& c = m_ctrl->ContentRect();
    const QSize page = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, c.right - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    horizontalScrollBar()->setSingleStep(6);
    verticalScrollBar()->setRange(0, std::max(0, c.bottom - page.height()));
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setSingleStep(6);
}

void TimeDiagramWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    m_tabCtrl->setGeometry(-2, 0, width() + 2, kTabStripHeight);
    if (m_fitToView) m_ctrl->SetBoundsRect(0, 0, viewport()->width(), viewport()->height());
    updateScrollBars();
}

// Hands the bars' values to the control, whose scroll position both painting and mouse handling
// use. The shift arguments are not needed, as the whole viewport is redrawn.
void TimeDiagramWidget::scrollContentsBy(int, int) {
    m_ctrl->SetScrollPosition(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update();
}

void TimeDiagramWidget::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Segments show their own fill colours only while the widget is enabled, so a change of that
    // state must be drawn.
    if (event->type() == QEvent::EnabledChange) viewport()->repaint();
}

void TimeDiagramWidget::paintEvent(QPaintEvent*) {
    // The content may have changed size since the last resize. A smaller range can clamp a bar's
    // value, which runs scrollContentsBy at once, so this comes before the scroll position is read
    // for the translation.
    updateScrollBars();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    p.translate(-m_ctrl->GetScrollX(), -m_ctrl->GetScrollY());
    paintDiagram(p);
    if (m_ctrl->IsDragging()) paintDragFeedback(p);
}

void TimeDiagramWidget::paintDiagram(QPainter& p) {
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Mid);
    const QColor text = palette().color(QPalette::WindowText);
    const TimeRect& content = m_ctrl->ContentRect();
    const QRect contentRect = ToQRect(content);
    p.fillRect(contentRect, face);
    Draw3dFrame(p, contentRect, light, shadow);

    const DiagramLayout layout = computeLayout();
    // Applied before the rows are drawn, so that the control works with the same layout as the one
    // on screen.
    m_ctrl->ApplyLayout(layout);
    if (layout.rows.empty()) return;

    // Ruler.
    p.setPen(QPen(text, 1));
    const TimeRect& ruler = layout.ruler;
    p.drawLine(ruler.left, ruler.bottom, ruler.right, ruler.bottom);
    const int hourWidth = ruler.Width() / 24;
    for (const RulerTick& t : ComputeRulerTicks(ruler)) {
        p.drawLine(t.x, ruler.bottom, t.x, ruler.bottom - t.length);
        if (!t.major) continue;
        p.drawLine(t.x - 1, ruler.bottom, t.x - 1, ruler.bottom - t.length);
        // The label box is one hour wide and centred on the tick: a ruler of 480 pixels gives
        // boxes of 20. A wider text spills over both sides, which TextDontClip allows.
        const QRect label(t.x - hourWidth / 2, ruler.top, hourWidth, ruler.Height() - t.length);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(t.label));
    }

    // Rows.
    size_t i = 0;
    for (const CTimeTrack& t : m_ctrl->Tracks()) {
        // Rows and tracks are matched by position; this stops before reading past the last row.
        if (i >= layout.rows.size()) break;
        const QRect row = ToQRect(layout.rows[i]);
        p.fillRect(row, face);
        if (const_cast<CTimeTrack&>(t).Flags() & CTimeSegment::kHot) Draw3dFrame(p, row, light, shadow);
        p.setPen(text);
        p.drawText(ToQRect(layout.nameCells[i]), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(t.Name().str()));
        for (const CTimeSegment& s : t.Segments()) paintSegment(p, s);
        ++i;
    }
}

// A boundary segment draws the body of its whole run, with the label and the selection frame. Any
// other segment draws only the hatched strip at the bottom of its own rect, so a run looks
// complete only when all its segments are painted.
void TimeDiagramWidget::paintSegment(QPainter& p, const CTimeSegment& s) {
    if (s.duration < 1) return;
    const bool hot = (s.flags & CTimeSegment::kHot) != 0;
    const QColor outline = hot ? QColor(0, 0, 255) : FromColourRef(s.outlineColour);
    const QColor fill = isEnabled() ? FromColourRef(s.fillColour) : palette().color(QPalette::Button);
    const QRect own = ToQRect(s.rect);
    if (s.IsBoundary()) {
        p.setPen(QPen(outline, 1));
        p.setBrush(fill);
        const int span = s.GetSpanWidth();
        QRect shape = own;
        if (span == 0) {
            // With a one pixel pen drawRect covers one pixel more than the rect's size each way,
            // so the rect is shrunk to stay inside the cell.
            p.drawRect(own.adjusted(0, 0, -1, -1));
            // At one or two pixels wide the segment would be all outline, so the fill is drawn
            // over it except in the top and bottom pixel rows. The four modes named here keep the
            // outline.
            if (own.width() < 3 && s.modeId != TimeMode::kNight && s.modeId != TimeMode::kBlank &&
                s.modeId != TimeMode::kNever && s.modeId != TimeMode::kAlways)
                p.fillRect(own.adjusted(0, 1, 0, -1), fill);
        } else {
            // The run: the segment itself plus an extension over the continuation strips.
            const int right = s.rect.right + span + 1;
            // The shape has full height over the segment itself and ends higher over the
            // extension, leaving the bottom band to the hatched strips. With rect.right 40 and a
            // span of 30, right is 71 and the upper part reaches x 70.
            QPolygon poly;
            poly << QPoint(s.rect.left, s.rect.top) << QPoint(right - 1, s.rect.top)
                 << QPoint(right - 1, s.rect.bottom - 5) << QPoint(s.rect.right - 1, s.rect.bottom - 5)
                 << QPoint(s.rect.right - 1, s.rect.bottom - 1) << QPoint(s.rect.left, s.rect.bottom - 1);
            p.drawPolygon(poly);
            shape = QRect(QPoint(s.rect.left, s.rect.top), QPoint(right - 1, s.rect.bottom - 1));
        }
        p.setBrush(Qt::NoBrush);
        if (s.IsSelected() && (span != 0 || own.width() > 3)) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(shape.adjusted(2, 2, -3, -3));
        }
        // The shape covers the whole run, so the label is centred over the extension too, and it
        // is shortened with an ellipsis when it does not fit.
        const QRect labelRect = shape.adjusted(3, 0, -3, 0);
        if (labelRect.width() > 3 && !s.label.str().empty()) {
            p.setPen(FromColourRef(s.textColour));
            const QString label =
                p.fontMetrics().elidedText(QString::fromStdString(s.label.str()), Qt::ElideRight, labelRect.width());
            p.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine, label);
        }
        return;
    }
    // The continuation of a run: a hatched strip along the bottom.
    const QRect strip(own.left(), own.bottom() - 4, own.width(), 5);
    // The strip's top row, own.bottom() - 4, equals rect.bottom - 5, the lower edge of the run's
    // extension, so the two outlines meet.
    p.fillRect(strip, fill);
    p.setPen(QPen(outline, 1));
    p.setBrush(QBrush(palette().color(QPalette::Mid), Qt::FDiagPattern));
    p.drawRect(strip.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
}

// Draws vertical lines at startLineX and lineX, then two double-headed arrows along the ruler that
// meet at lineX and so show the parts of the day before and after it.
void TimeDiagramWidget::paintDragFeedback(QPainter& p) {
    const DragState& d = m_ctrl->Drag();
    const TimeRect& ruler = m_ctrl->RulerRect();
    const int arrowY = ruler.bottom - 4;
    p.setPen(QPen(Qt::black, 1));
    for (int x : {d.startLineX, d.lineX}) p.drawLine(x, d.edge.top, x, arrowY);
    p.drawLine(ruler.left, arrowY, d.lineX, arrowY);
    p.drawLine(d.lineX, arrowY, ruler.right, arrowY);
    DrawArrowHead(p, QPointF(ruler.left, arrowY), M_PI);
    DrawArrowHead(p, QPointF(d.lineX, arrowY), 0);
    DrawArrowHead(p, QPointF(d.lineX, arrowY), M_PI);
    DrawArrowHead(p, QPointF(ruler.right, arrowY), 0);
    if (d.popupText.empty()) return;
    // The boundary pop-up: the new time in the colours of the segment that moves.
    const QString textValue = QString::fromStdString(d.popupText);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics fm(bold);
    const int w = fm.horizontalAdvance(textValue) + 10;
    const int h = fm.height() + 4;
    int left = d.lineX - w / 2;
    // Keeps the pop-up in the visible part of the content. With a scroll of 100, a view of 400 and
    // a pop-up of 50, a line at 490 asks for left 465 and gets 450. The outer max lets the left
    // edge win when the view is narrower than the pop-up.
    left = std::max(m_ctrl->GetScrollX(), std::min(left, m_ctrl->GetScrollX() + viewport()->width() - w));
    const QRect popup(left, m_ctrl->GetScrollY() + 3, w, h);
    QPainterPath path;
    path.addRoundedRect(popup, 2, 2);
    p.fillPath(path, FromColourRef(d.popupFill));
    p.setPen(FromColourRef(d.popupText_colour));
    p.drawPath(path);
    p.drawText(popup, Qt::AlignCenter | Qt::TextSingleLine, textValue);
    p.setFont(font());
}

void TimeDiagramWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint c = toContent(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        // Painting applies the layout too, but names or sizes may have changed since, so it is
        // refreshed before the control judges the point.
        updateLayout();
        m_ctrl->OnLButtonDown(c.x(), c.y());
        viewport()->update();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (m_ctrl->IsDragging()) {
            m_ctrl->DragAbandon();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        updateLayout();
        if (!m_ctrl->OnRButtonDown(c.x(), c.y())) return;
        std::unique_ptr<QMenu> menu = buildIntervalMenu(c);
        const int command =
            controls::TrackPopupMenuEx(menu.get(), event->globalPosition().toPoint(), this, true, false);
        // The chosen command comes back as the return value; results of 1 or less are not passed
        // on.
        if (command > 1) m_ctrl->OnCommand(command);
    }
}

std::unique_ptr<QMenu> TimeDiagramWidget::buildIntervalMenu(const QPoint& c) {
    auto menu = std::make_unique<QMenu>(this);
    const std::vector<controls::PopupMenuItem> items = {
        {kCmdInsertBreak, "Insert a break interval"},
        {kCmdInsertLunch, "Insert a lunch interval"},
        {0, ""},
        {kCmdDeleteInterval, "Delete the interval"},
    };
    controls::FillMenu(menu.get(), items);
    controls::TranslatePopupMenu(menu.get(), kIntervalMenuSection);
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id == 0) continue;
        // An item for which the control gives no answer keeps the state it has.
        if (const auto enabled = m_ctrl->CommandEnabled(id, c.x(), c.y())) a->setEnabled(*enabled);
    }
    // The night interval is never edited from the menu.
    if (const CTimeSegment* selected = m_ctrl->GetSelectedSegment())
        DisableMenuForLabel(selected->label.str(), menu.get());
    return menu;
}

void TimeDiagramWidget::DisableMenuForLabel(const std::string& label, QMenu* menu) {
    if (!menu || menu->actions().isEmpty() || label != NightName()) return;
    for (QAction* a : menu->actions()) a->setEnabled(false);
}

void TimeDiagramWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint c = toContent(event->position().toPoint());
    m_ctrl->OnMouseMove(c.x(), c.y());
    // During a drag the cursor keeps its shape, wherever the pointer goes.
    if (!m_ctrl->IsDragging())
        viewport()->setCursor(m_ctrl->IsOverMovableBoundary(c.x(), c.y()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TimeDiagramWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_ctrl->IsDragging()) return;
    if (event->button() == Qt::RightButton) {
        // A drag that a right click started on an edge ends without change.
        m_ctrl->DragAbandon();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint c = toContent(event->position().toPoint());
    m_ctrl->DragRelease(c.x());
    viewport()->update();
}

void TimeDiagramWidget::mouseDoubleClickEvent(QMouseEvent*) {
    // Ignored, as a click of its own would be.
}

void TimeDiagramWidget::keyPressEvent(QKeyEvent* event) {
    // Every key press stays in the control while it has the focus.
    event->accept();
    if (m_ctrl->IsDragging()) {
        if (event->key() != Qt::Key_Escape) m_ctrl->DragAbandon();
        return;
    }
    // A running drag has already returned above, so Delete reaches the control only outside one.
    // The control is given 46 for this key and not Qt's own code.
    if (event->key() == Qt::Key_Delete) m_ctrl->OnKeyDown(kDeleteKey);
    viewport()->update();
}

void TimeDiagramWidget::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    m_ctrl->OnMouseLeave();
}

}  // namespace timeframes
