/*
 * Draws a horizontal header flat, with its own sort arrow, column images and width limits, and
 * lets the user drag columns to a new place. One record per logical column, kept in step with the
 * model's column inserts and removes, steers tooltips, resizing and dragging. A mouse press
 * chooses between resize and drag, moves start the drag and track the drop place, and the release
 * reorders the sections; Escape, hiding or deactivation ends a drag without reordering. DrawColumn
 * serves both the header and the floating image of the dragged column, and UseFlatHeader puts the
 * header into an existing view.
 */
#include "console/controls/qt/flat_header.h"

#include <algorithm>

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QRegion>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

#include "console/controls/models/column_settings.h"

namespace controls {

CFlatHeaderCtrl::CFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setMouseTracking(false);
    connect(this, &QHeaderView::sectionCountChanged, this, &CFlatHeaderCtrl::OnSectionCountChanged);
    connect(this, &QHeaderView::sectionResized, this, &CFlatHeaderCtrl::OnSectionResized);
    // A list that sorts through the view's own sort indicator shows it as this
    // header's arrow.
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this](int logical, Qt::SortOrder order) {
        // While Qt's indicator is not shown its changes are ignored, so they do not overwrite a
        // column given through SetSortColumn.
        if (isSortIndicatorShown()) SetSortColumn(logical, order == Qt::AscendingOrder);
    });
}

void CFlatHeaderCtrl::SetOutsideCursor(const QCursor& cursor) {
    m_outsideCursor = cursor;
}

// Returns false only for an unknown kind. For the outside cursor and the target window only 0
// acts, by clearing what was set; another value changes nothing and still returns true.
bool CFlatHeaderCtrl::SetOption(int kind, uint32_t value) {
    switch (kind) {
        case kOptionMargin:
            m_margin = static_cast<int>(value);
            break;
        case kOptionArrowSize:
            // Width in the low 16 bits, height in the high ones: 0x00050009 is an arrow 9 wide and
            // 5 high.
            m_arrowWidth = static_cast<int>(value & 0xFFFF);
            m_arrowHeight = static_cast<int>(value >> 16);
            break;
        case kOptionWidenLayout:
            // Only a change between zero and non-zero moves the edge; going from one non-zero
            // value to another is merely stored.
            if ((value != 0) != (m_widenLayout != 0)) {
                // Stored before the resizes below, because event() reads it during them: with the
                // old value still set, the resize that takes the widening off would be widened
                // again.
                m_widenLayout = value;
                // The header's right edge moves by the widening now; the
                // view's next layouts keep it.
                if (value != 0) {
                    Widen(width() + kWidenBy);
                } else if (width() == m_widenedTo) {
                    // The widening is taken off only while the width is still the one Widen set.
                    m_widenedTo = -1;
                    resize(width() - kWidenBy, height());
                }
            }
            m_widenLayout = value;
            break;
        case kOptionOutsideCursor:
            // The cursor itself is given with SetOutsideCursor.
            if (value == 0) m_outsideCursor.reset();
            break;
        case kOptionTargetWindow:
            if (value == 0) m_target = nullptr;
            break;
        case kOptionTooltips:
            m_tooltips = value != 0;
            break;
        default:
            return false;
    }
    viewport()->update();
    return true;
}

QString CFlatHeaderCtrl::TooltipAt(const QPoint& pos) const {
    if (!m_tooltips) return {};
    const int logical = logicalIndexAt(pos);
    if (logical < 0 || logical >= static_cast<int>(m_info.size())) return {};
    return QString::fromStdString(m_info[static_cast<size_t>(logical)].tooltip);
}

// resize can deliver its Resize event before it returns, and event() may then call this again. The
// target width is therefore stored first, for event() to compare with, and only the outermost call
// clears the flag.
void CFlatHeaderCtrl::Widen(int width) {
    const bool outer = !m_widening;
    m_widening = true;
    m_widenedTo = width;
    resize(width, height());
    if (outer) m_widening = false;
}

bool CFlatHeaderCtrl::event(QEvent* e) {
    // The window losing the focus, or the header hidden, ends a drag.
    if (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide) CancelMode();
    // With widen layout the header reaches two border widths past the right
    // edge the view lays it out to.
    const bool handled = QHeaderView::event(e);
    // When the view lays the header out 300 wide, Widen sets 300 + kWidenBy. The event of that
    // second resize matches m_widenedTo while m_widening is set, and so ends the chain.
    if (e->type() == QEvent::Resize && m_widenLayout) {
        const QSize laidOut = static_cast<QResizeEvent*>(e)->size();
        // Any size but the one this header is setting itself is the view's
        // layout.
        if (!m_widening || laidOut.width() != m_widenedTo) Widen(laidOut.width() + kWidenBy);
    }
    return handled;
}

bool CFlatHeaderCtrl::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Only the columns' own texts, and only with tooltips switched on.
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = TooltipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            const int logical = logicalIndexAt(help->pos());
            const QRect cell(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
            // Passing the column's cell makes Qt hide the tip once the mouse leaves that column.
            QToolTip::showText(help->globalPos(), tip, viewport(), cell);
        }
        // Handled in both cases, so QHeaderView does not go on to show the model's own tooltip for
        // the column.
        return true;
    }
    return QHeaderView::viewportEvent(e);
}

// Looks for the column whose right edge lies within the grip margin, since dragging a divider
// resizes the column on its left. With an edge at 100 and a margin of 4, x from 96 to 104 gives
// that column. Hidden columns are skipped because their edge coincides with a neighbour's. The
// result is a logical index, or -1.
int CFlatHeaderCtrl::DividerSectionAt(const QPoint& pos) const {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical)) continue;
        const int edge = sectionViewportPosition(logical) + sectionSize(logical);
        if (std::abs(pos.x() - edge) <= grip) return logical;
    }
    return -1;
}

void CFlatHeaderCtrl::OnSectionResized(int logical, int, int newSize) {
    // A user's resize stays within the column's limits.
    if (logical != m_resizing || logical < 0 || logical >= static_cast<int>(m_info.size())) return;
    // m_resizing is set only by a press on a divider, so widths set by code are not limited here.
    // resizeSection emits sectionResized again with the clamped width, and the comparison below
    // stops the repetition once Clamp leaves the width as it is.
    const int clamped = m_info[static_cast<size_t>(logical)].Clamp(newSize);
    if (clamped != newSize) resizeSection(logical, clamped);
}

void CFlatHeaderCtrl::setModel(QAbstractItemModel* model) {
    // Only this class's own connections to the old model are cut; the base class looks after its
    // own. A change announced by the old model is dropped too, so it cannot be applied to the new
    // one's columns.
    for (QMetaObject::Connection* c : {&m_aboutToInsert, &m_aboutToRemove, &m_inserted, &m_removed})
        disconnect(*c);
    m_pendingColumns = {};
    QHeaderView::setModel(model);
    if (!model) return;
    // Only the announcement tells where the columns go, so it is kept until the change is done.
    // Inserting columns 2 and 3 is kept as {2, 2}, removing them as {2, -2}. A valid parent means
    // columns below some item, which the header does not show.
    m_aboutToInsert = connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this,
                              [this](const QModelIndex& parent, int first, int last) {
                                  if (!parent.isValid()) m_pendingColumns = {first, last - first + 1};
                              });
    m_aboutToRemove = connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this,
                              [this](const QModelIndex& parent, int first, int last) {
                                  if (!parent.isValid()) m_pendingColumns = {first, -(last - first + 1)};
                              });
    // Whichever comes first, the header's count or the model's signal, applies it.
    m_inserted = connect(model, &QAbstractItemModel::columnsInserted, this, &CFlatHeaderCtrl::ApplyPendingColumns);
    m_removed = connect(model, &QAbstractItemModel::columnsRemoved, this, &CFlatHeaderCtrl::ApplyPendingColumns);
}

void CFlatHeaderCtrl::ApplyPendingColumns() {
    // Taken and cleared before use: the count change and the model's signal both lead here, and
    // the records must shift once only.
    const PendingColumns p = m_pendingColumns;
    m_pendingColumns = {};
    if (p.first < 0 || p.count == 0) return;
    // Position and end are held within the records there are. With 5 records, removing 4 columns
    // from 3 on erases records 3 and 4.
    const size_t at = std::min(static_cast<size_t>(p.first), m_info.size());
    if (p.count > 0) {
        m_info.insert(m_info.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(p.count),
                      FlatHeaderColumnInfo{});
    } else {
        const size_t end = std::min(at + static_cast<size_t>(-p.count), m_info.size());
        m_info.erase(m_info.begin() + static_cast<std::ptrdiff_t>(at), m_info.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

void CFlatHeaderCtrl::OnSectionCountChanged(int oldCount, int newCount) {
    // Applied here only if the announced change explains the new count and the records still have
    // the old one. Otherwise the resize below would add or cut at the end: with column 1 of 4
    // removed, it would keep records 0, 1 and 2 instead of 0, 2 and 3.
    if (m_pendingColumns.first >= 0 && newCount - oldCount == m_pendingColumns.count &&
        static_cast<int>(m_info.size()) == oldCount)
        ApplyPendingColumns();
    // Any other change (a new model, a reset) keeps the records of the columns that stay.
    m_info.resize(static_cast<size_t>(std::max(0, newCount)));
}

// Changes only what is shown; it sorts nothing and emits no signal. An index that matches no
// column shows no arrow.
void CFlatHeaderCtrl::SetSortColumn(int column, bool ascending) {
    m_sortColumn = column;
    m_ascending = ascending;
    viewport()->update();
}

int CFlatHeaderCtrl::GetSortColumn(bool* ascending) const {
    if (ascending) *ascending = m_ascending;
    return m_sortColumn;
}

// Besides the clicks this also stops the pressed look and the dragging of columns, which test
// m_noSort themselves.
void CFlatHeaderCtrl::SetNoSort(bool on) {
    m_noSort = on;
    setSectionsClickable(!on);
}

bool CFlatHeaderCtrl::GetColumnInfo(int index, FlatHeaderColumnInfo& out) const {
    if (index < 0 || index >= static_cast<int>(m_info.size())) return false;
    out = m_info[static_cast<size_t>(index)];
    return true;
}

bool CFlatHeaderCtrl::SetColumnInfo(int index, const FlatHeaderColumnInfo& info) {
    if (index < 0 || index >= count()) return false;
    // The records can be fewer than the sections, so they are brought up to the count before the
    // index is used.
    if (static_cast<int>(m_info.size()) < count()) m_info.resize(static_cast<size_t>(count()));
    m_info[static_cast<size_t>(index)] = info;
    setSectionResizeMode(index, (info.flags & FlatHeaderColumnInfo::kFixedWidth) ? Fixed : Interactive);
    // The content width, if asked for, is worked out first and then held within the limits. A
    // fixed column skips the limits, so with both flags it gets exactly its content's width.
    int width = sectionSize(index);
    if (info.flags & FlatHeaderColumnInfo::kFitContent)
        width = ContentWidth(index, (info.flags & FlatHeaderColumnInfo::kRoomForArrow) != 0);
    if (!(info.flags & FlatHeaderColumnInfo::kFixedWidth)) width = info.Clamp(width);
    if (width != sectionSize(index)) resizeSection(index, width);
    return true;
}

// With a margin of 6, a 16-pixel image, a 9-pixel arrow and a title of 50, the result is 6 + 22 +
// 15 + 56 = 99. Missing parts take no margin either. Without a model only the first margin and the
// arrow, if wanted, remain.
int CFlatHeaderCtrl::ContentWidth(int logical, bool withArrow) const {
    // The margin, then each part with the margin after it: the image, the
    // arrow and the title.
    int width = m_margin;
    if (model()) {
        const QIcon icon = qvariant_cast<QIcon>(model()->headerData(logical, orientation(), Qt::DecorationRole));
        if (!icon.isNull()) width += (iconSize().isValid() ? iconSize().height() : 16) + m_margin;
    }
    if (withArrow) width += m_arrowWidth + m_margin;
    const QString t = model() ? model()->headerData(logical, orientation()).toString() : QString();
    if (!t.isEmpty()) width += fontMetrics().horizontalAdvance(t) + m_margin;
    return width;
}

// The section width at which DrawColumn shows the title without eliding it, so the two must change
// together. With margin 6, arrow 9 and a title of 50 without image, a left title needs 63, or 78
// with the arrow; a centred or right one needs 75, or 84 with it.
int CFlatHeaderCtrl::TitleRoom(int logical, bool withArrow) const {
    QString t;
    int align = Qt::AlignLeft;
    int image = 0;
    if (model()) {
        t = model()->headerData(logical, orientation()).toString();
        const QVariant a = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
        if (a.isValid()) align = a.toInt() & Qt::AlignHorizontal_Mask;
        const QIcon icon = qvariant_cast<QIcon>(model()->headerData(logical, orientation(), Qt::DecorationRole));
        if (!icon.isNull()) image = (iconSize().isValid() ? iconSize().height() : 16) + m_margin;
    }
    // A centred or right title keeps two margins at its right, and the
    // arrow's width where it shows.
    const bool left = !(align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing));
    const int arrow = left ? (withArrow ? m_margin + m_arrowWidth : 0) : (withArrow ? m_arrowWidth : 0) + 2 * m_margin;
    // One pixel more: the text's width has fractions that the elision counts.
    return m_margin + image + fontMetrics().horizontalAdvance(t) + 1 + m_margin + arrow;
}

// Keeps room for the arrow whether the column is sorted or not, so a column of this width need not
// grow when it becomes the sorted one. ShownTitleWidth counts the arrow only on the column that
// has it now.
int CFlatHeaderCtrl::TitleWidth(int logical) const {
    return TitleRoom(logical, true);
}

int CFlatHeaderCtrl::ShownTitleWidth(int logical) const {
    return TitleRoom(logical, logical == m_sortColumn);
}

QSize CFlatHeaderCtrl::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    // QHeaderView asks for this when it fits a section to its contents. Its own width knows
    // nothing of this header's margins and arrow, so the larger of the two is taken.
    if (orientation() == Qt::Horizontal) s.setWidth(std::max(s.width(), ShownTitleWidth(logicalIndex)));
    return s;
}

void CFlatHeaderCtrl::SetArrowSize(int width, int height) {
    m_arrowWidth = width;
    m_arrowHeight = height;
    viewport()->update();
}

void CFlatHeaderCtrl::SetHeaderHeight(int height) {
    m_fixedHeight = height;
    // Makes the layout ask for sizeHint again. A height of 0 or less returns to the base class's
    // height.
    updateGeometry();
}

QSize CFlatHeaderCtrl::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    if (m_fixedHeight > 0) s.setHeight(m_fixedHeight);
    return s;
}

void CFlatHeaderCtrl::DrawArrow(QPainter* p, int x0, int y0, bool ascending) const {
    // `c` is the arrow's middle column, 4 for a width of 9: the dark edge meets the tip there and
    // the light one starts a pixel to its right. The dark lines come after the light ones and so
    // win the corner both touch.
    const int aw = m_arrowWidth, ah = m_arrowHeight, c = (aw - 1) / 2;
    const int y1 = y0 + ah - 1;
    const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    if (ascending) {
        p->setPen(light);
        p->drawLine(x0 + c + 1, y0, x0 + aw - 1, y1);
        p->drawLine(x0 + aw - 1, y1, x0, y1);
        p->setPen(dark);
        p->drawLine(x0 + c, y0, x0, y1);
    } else {
        p->setPen(light);
        p->drawLine(x0 + c + 1, y1, x0 + aw - 1, y0);
        p->setPen(dark);
        p->drawLine(x0 + c, y1, x0, y0);
        p->drawLine(x0, y0, x0 + aw, y0);
    }
}

// The caller takes the margins off `rect` first. `left` and `right` bound the room still free; the
// lambdas below read them by reference, so the order of the calls decides the layout.
void CFlatHeaderCtrl::DrawColumn(QPainter* p, const QRect& rect, int logical, bool sorted, bool ascending) const {
    p->save();
    // The column's parts in the order of its justification, each advancing an
    // edge by the width it used and the margin: its image, the sort arrow and
    // the title (the arrow follows a left title and stands right of a centred
    // or right one, whose room it keeps whether sorted or not).
    const int m = m_margin, aw = m_arrowWidth, ah = m_arrowHeight;
    int left = rect.left();
    int right = rect.right() + 1;  // one past the last pixel
    int align = Qt::AlignLeft;
    QIcon icon;
    QString text;
    if (model()) {
        const QVariant a = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
        if (a.isValid()) align = a.toInt() & Qt::AlignHorizontal_Mask;
        icon = qvariant_cast<QIcon>(model()->headerData(logical, orientation(), Qt::DecorationRole));
        text = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
    }
    const bool centred = align & Qt::AlignHCenter;
    const bool onRight = !centred && (align & (Qt::AlignRight | Qt::AlignTrailing));
    const auto advance = [m](int used) { return used > 0 ? used + m : 0; };
    const auto drawImage = [&]() {
        if (icon.isNull() || right - left <= 0) return 0;
        const int side = iconSize().isValid() ? iconSize().height() : 16;
        const QPixmap pix = icon.pixmap(side, side);
        // On a dense screen a pixmap holds more pixels than the units it covers: 32 pixels at a
        // ratio of 2 take 16 here.
        const int w = pix.width() / std::max<qreal>(1, pix.devicePixelRatio());
        const int h = pix.height() / std::max<qreal>(1, pix.devicePixelRatio());
        const int y = rect.top() + rect.height() / 2 - h / 2;
        p->save();
        p->setClipRect(QRect(left, rect.top(), std::min(right - left, w), rect.height()));
        p->drawPixmap(left, y, pix);
        p->restore();
        // The full width is returned even when the image was clipped. A 16-pixel image in a room
        // of 10 pushes `left` past `right`, and the title and the arrow then find no room and draw
        // nothing.
        return w;
    };
    const auto drawText = [&]() {
        if (right - left <= 0 || text.isEmpty()) return 0;
        const QRect r(left, rect.top(), right - left, rect.height());
        const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, r.width());
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(r, (centred ? Qt::AlignHCenter : onRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    shown);
        return std::min(r.width(), fontMetrics().horizontalAdvance(shown));
    };
    const auto drawArrow = [&](bool atRight) {
        if (!sorted || right - left <= 0 || right - left < aw) return 0;
        const int gap = rect.height() - ah - 1;
        // Rounds down for negative gaps as well, where plain division would round towards 0: an
        // arrow too high by a gap of -3 starts 2 pixels above the column, not 1.
        const int y0 = rect.top() + (gap >= 0 ? gap / 2 : (gap - 1) / 2);
        DrawArrow(p, atRight ? right - aw : left, y0, ascending);
        return aw;
    };
    // An image that could not be drawn leaves the column without the rest.
    const int image = drawImage();
    left += advance(image);
    // drawImage also returns 0 for a column without an icon, so the icon itself has to be tested
    // to tell the two cases apart.
    if (!(icon.isNull() == false && image == 0)) {
        if (!centred && !onRight) {
            // The arrow's room is set aside while the title is elided and then given back for the
            // arrow. In a room of 100 with margin 6 and arrow 9, the title may use 85; if it takes
            // 50, the arrow stands at 56.
            if (sorted) right -= m + aw;
            left += advance(drawText());
            if (sorted) right += m + aw;
            drawArrow(false);
        } else {
            // The arrow's width counts only where it was drawn; the two
            // margins always.
            right -= drawArrow(true) + 2 * m;
            // The arrow has already been drawn at the far right, so the title is centred or
            // right-aligned in what lies to its left.
            drawText();
        }
    }
    p->restore();
}

// Replaces the base class's section painting altogether, so neither the style's header look nor
// its own sort indicator appears.
void CFlatHeaderCtrl::paintSection(QPainter* p, const QRect& rect, int logical) const {
    p->save();
    const QColor face = palette().color(QPalette::Button);
    p->fillRect(rect, face);
    DrawColumn(p, rect.adjusted(m_margin, 0, -m_margin, 0), logical, logical == m_sortColumn, m_ascending);
    // Divider: a shadow line and a highlight line.
    if (visualIndex(logical) < count() - 1) {
        p->setPen(palette().color(QPalette::Dark));
        p->drawLine(rect.right() - 1, rect.top() + 2, rect.right() - 1, rect.bottom() - 2);
        p->setPen(palette().color(QPalette::Light));
        p->drawLine(rect.right(), rect.top() + 2, rect.right(), rect.bottom() - 2);
    }
    // The pressed look: the column inverted while the left button holds it.
    if (logical == m_pressed && !m_noSort && sectionsClickable() && (QApplication::mouseButtons() & Qt::LeftButton)) {
        // XOR with white flips each colour bit, so 0xF0 turns into 0x0F. It comes last so that
        // title, arrow and divider are inverted with the face.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(rect, Qt::white);
    }
    p->restore();
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    // A 3-D frame over the columns' total width (highlight top and left,
    // shadow bottom and right), from the header's left edge.
    int total = 0;
    // A hidden section has size 0 and so adds nothing.
    for (int v = 0; v < count(); ++v) total += sectionSize(logicalIndex(v));
    if (total > 0) {
        // The right edge moves with the scrolling: 300 pixels of columns scrolled by 40 end at
        // 259. The left line stays at the viewport's edge.
        const int r = total - 1 - offset(), b = viewport()->height() - 1;
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, b, r, b);
        p.drawLine(r, 0, r, b);
    }
}

bool CFlatHeaderCtrl::OnFixedDivider(const QPoint& pos) const {
    // Looking 4 pixels to the left finds the column before the divider even when the mouse is just
    // past it. With an edge at 100, x = 103 looks at 99, still in the fixed column, and its
    // distance of 3 counts as on the divider.
    const int logical = logicalIndexAt(pos.x() - 4);
    if (logical < 0 || logical >= static_cast<int>(m_info.size())) return false;
    const int edge = sectionViewportPosition(logical) + sectionSize(logical);
    return std::abs(pos.x() - edge) <= 4 &&
           (m_info[static_cast<size_t>(logical)].flags & FlatHeaderColumnInfo::kFixedWidth);
}

void CFlatHeaderCtrl::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // Swallowed before the base class sees it, so neither a resize nor a press begins.
    if (OnFixedDivider(pos)) return;  // no resize of a fixed column
    // Set before the base class gets the press, since it is what lets OnSectionResized limit the
    // resize that follows.
    m_resizing = DividerSectionAt(pos);
    // A press on a divider starts a resize: no pressed look, no drag.
    m_pressed = m_resizing >= 0 ? -1 : logicalIndexAt(pos);
    m_pressPoint = pos;
    m_dragging = false;
    m_dragRefused = false;
    QHeaderView::mousePressEvent(e);
    viewport()->update();
}

// Dividers are counted by visual position: divider v stands before section v, and count() is the
// one after the last. For visual section 2 covering 100 to 199, x = 150 gives 2 and x = 151 gives
// 3. Past the last column the answer is -1.
int CFlatHeaderCtrl::DividerAt(const QPoint& pos) const {
    const int logical = logicalIndexAt(pos);
    if (logical < 0) return -1;
    const int visual = visualIndex(logical);
    const int mid = sectionViewportPosition(logical) + sectionSize(logical) / 2;
    return pos.x() > mid ? visual + 1 : visual;
}

// Goes through three stages: before the drag distance is passed the base class gets the moves,
// then the drag is set up once, and from then on each move updates the image, the drop marker and
// the drop status.
void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (!(e->buttons() & Qt::LeftButton) || m_pressed < 0 || m_noSort) {
        if (e->buttons() & Qt::LeftButton) QHeaderView::mouseMoveEvent(e);  // a resize
        return;
    }
    if (!m_dragging && !m_dragRefused) {
        // The drag starts once the mouse leaves the drag distance's square
        // around the press.
        const int d = QApplication::startDragDistance();
        const QPoint moved = pos - m_pressPoint;
        if (!m_dragDrop || (std::abs(moved.x()) <= d && std::abs(moved.y()) <= d)) {
            QHeaderView::mouseMoveEvent(e);
            return;
        }
        // A callback that returns true refuses the drag. The refusal is remembered until the next
        // press or the end of this one, so the callback is not asked again at each move.
        if (onBeginDrag && onBeginDrag(m_pressed)) {
            m_dragRefused = true;
            return;
        }
        m_dragging = true;
        // The floating image over the column's place on the screen.
        const QRect cell(viewport()->mapToGlobal(QPoint(sectionViewportPosition(m_pressed), 0)),
                         QSize(sectionSize(m_pressed), viewport()->height()));
        // The window has no parent and deletes itself when closed, so each way out of the drag has
        // to close it.
        auto* image = new CFlatHeaderDragWnd;
        if (image->Create(cell, this, m_pressed)) m_dragImage = image;
        // The drop target as it stands now: shown, or inside a shown window.
        m_targetRect = QRect();
        // The rectangle is taken once per drag, so a target that moves meanwhile is not followed.
        // With no shown target it stays empty and contains no point.
        if (m_target && (m_target->isVisible() || (m_target->parentWidget() && m_target->parentWidget()->isVisible())))
            m_targetRect = QRect(m_target->mapToGlobal(QPoint(0, 0)), m_target->size());
        // Escape ends the drag.
        grabKeyboard();
    }
    if (!m_dragging) return;
    const QPoint screen = viewport()->mapToGlobal(pos);
    if (m_dragImage) m_dragImage->move(screen - QPoint(m_dragImage->width() / 2, m_dragImage->height() / 2));
    const bool overColumn = viewport()->rect().contains(pos) && logicalIndexAt(pos) >= 0;
    int divider = overColumn ? DividerAt(pos) : -1;
    const int dragged = visualIndex(m_pressed);
    // A drop on either side of the dragged column would leave the order as it is, so no marker
    // shows there: a column at visual 2 ignores dividers 2 and 3.
    if (divider == dragged || divider == dragged + 1) divider = -1;
    if (divider != m_divider) SetHotDivider(divider);
    const bool stayInHeader = m_pressed < static_cast<int>(m_info.size()) &&
                              (m_info[static_cast<size_t>(m_pressed)].flags & FlatHeaderColumnInfo::kStayInHeader);
    // The order of the tests matters: a column that must stay in the header is turned away outside
    // even over the target. The status is 0 over a column, 2 for such a column outside, 1 over the
    // target and -1 elsewhere; the empty strip after the last column counts as outside.
    if (overColumn) {
        m_dropStatus = 0;
        setCursor(Qt::ArrowCursor);
    } else if (stayInHeader) {
        m_dropStatus = 2;
        setCursor(Qt::ForbiddenCursor);
    } else if (m_targetRect.contains(screen)) {
        m_dropStatus = 1;
        setCursor(Qt::ArrowCursor);
    } else {
        m_dropStatus = -1;
        setCursor(m_outsideCursor ? *m_outsideCursor : QCursor(Qt::ForbiddenCursor));
    }
}

// Takes a screen point, so the marker can be steered without a drag of this header. A point
// outside the viewport or past the last column removes the marker.
int CFlatHeaderCtrl::SetHotDividerAt(const QPoint& screenPoint) {
    const QPoint pos = viewport()->mapFromGlobal(screenPoint);
    return SetHotDivider(viewport()->rect().contains(pos) ? DividerAt(pos) : -1);
}

int CFlatHeaderCtrl::SetHotDivider(int divider) {
    m_divider = divider;
    const int n = count();
    // Valid dividers run from 0 to count(), the last one being the end of the row. Anything else
    // closes the marker, which also deletes it, so the pointer is cleared with it.
    if (divider < 0 || divider > n || n == 0) {
        m_divider = -1;
        if (m_dropMarker) m_dropMarker->close();
        m_dropMarker = nullptr;
        return m_divider;
    }
    if (!m_dropMarker) {
        auto* marker = new CFlatHeaderDropWnd;
        if (!marker->Create(viewport()->height(), m_markerColour)) return m_divider;
        m_dropMarker = marker;
    }
    const int last = logicalIndex(n - 1);
    // One pixel before the section that follows, or at the end of the last one: a section starting
    // at 100 puts the marker at 99.
    const int x = divider < n ? sectionViewportPosition(logicalIndex(divider)) - 1
                              : sectionViewportPosition(last) + sectionSize(last);
    m_dropMarker->SetPosition(viewport()->mapToGlobal(QPoint(x, viewport()->height() / 2)));
    return m_divider;
}

// Also sets m_divider back to -1, so a caller that still needs the drop place must use it before
// this call.
void CFlatHeaderCtrl::EndDragWindows() {
    if (m_dragImage) m_dragImage->close();
    m_dragImage = nullptr;
    SetHotDivider(-1);
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
}

void CFlatHeaderCtrl::CancelMode() {
    // event() calls this at each hide and deactivation, so without a drag it must change nothing.
    if (!m_dragging && !m_dragRefused) return;
    EndDragWindows();
    m_dragging = m_dragRefused = false;
    // With no pressed column, further moves of the still-held button cannot start a new drag.
    m_pressed = -1;
    unsetCursor();
    viewport()->update();
}

void CFlatHeaderCtrl::keyPressEvent(QKeyEvent* e) {
    // The keyboard grab brings Escape here during a drag. A refused drag has no grab, so there the
    // key arrives only if the header has the focus.
    if ((m_dragging || m_dragRefused) && e->key() == Qt::Key_Escape) {
        CancelMode();
        return;
    }
    QHeaderView::keyPressEvent(e);
}

// The image and the marker are windows without a parent, so Qt would not delete them together with
// the header.
CFlatHeaderCtrl::~CFlatHeaderCtrl() {
    // The floating windows go with the header.
    if (m_dragImage) m_dragImage->close();
    if (m_dropMarker) m_dropMarker->close();
}

void CFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* e) {
    m_resizing = -1;
    if (m_dragging || m_dragRefused) {
        // Called after a refused drag as well. Returning true keeps the columns as they are.
        const bool refused = onEndDrag && onEndDrag(m_pressed);
        if (m_dragging && !refused && m_divider >= 0) {
            std::vector<int> order;
            for (int v = 0; v < count(); ++v) order.push_back(logicalIndex(v));
            const std::vector<int> after = ReorderForDrop(order, visualIndex(m_pressed), m_divider);
            // Places the columns from left to right, looking each one up anew because earlier
            // moves shift the rest. Going from 0 1 2 3 to 1 2 0 3 takes two moves: 1 to place 0,
            // then 2 to place 1. Places already filled are not disturbed, since `from` then lies
            // to their right.
            for (int v = 0; v < static_cast<int>(after.size()); ++v) {
                const int from = visualIndex(after[static_cast<size_t>(v)]);
                if (from != v) moveSection(from, v);
            }
        }
        EndDragWindows();
        m_dragging = m_dragRefused = false;
        m_pressed = -1;
        unsetCursor();
        viewport()->update();
        // The base class gets no release after a drag, so the drop does not count as a click on
        // the column.
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
    m_pressed = -1;
    viewport()->update();
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Keeps the base class from reporting a double click on the divider, which views answer by
    // fitting the column to its contents.
    if (OnFixedDivider(e->position().toPoint())) return;
    QHeaderView::mouseDoubleClickEvent(e);
}

namespace {

// Small windows of their own: frameless, over everything, never activated,
// never hit by the mouse.
void MakeFloating(QWidget* w) {
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                      Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    // Keeps the header's window active when a floating window appears; a deactivation would make
    // event() end the drag that just began.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Closing is how the header gets rid of these windows; nothing else has to delete them.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

CFlatHeaderDragWnd::CFlatHeaderDragWnd() : QWidget(nullptr) {
    setObjectName(QStringLiteral("MFCFHDragWnd"));
    MakeFloating(this);
}

bool CFlatHeaderDragWnd::Create(const QRect& screenRect, CFlatHeaderCtrl* header, int logical) {
    // Header and column are stored before show(), since painting reads both.
    m_header = header;
    m_item = logical;
    setGeometry(screenRect);
    show();
    return true;
}

void CFlatHeaderDragWnd::paintEvent(QPaintEvent*) {
    if (!m_header) return;
    QPainter p(this);
    const QPalette& pal = m_header->palette();
    const QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    // A 3-D frame: highlight top and left, shadow bottom and right.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setFont(m_header->font());
    bool ascending = false;
    // Read at each paint, so the image carries the arrow exactly when the header's own column
    // does.
    const bool sorted = m_header->GetSortColumn(&ascending) == m_item;
    const int m = m_header->Margin();
    m_header->DrawColumn(&p, r.adjusted(m, 0, -m, 0), m_item, sorted, ascending);
}

CFlatHeaderDropWnd::CFlatHeaderDropWnd() : QWidget(nullptr) {
    setObjectName(QStringLiteral("MFCFHDropWnd"));
    MakeFloating(this);
}

// For a window 40 high, the upper arrow ends with its tip at y = 9 and the lower one points up to
// y = 30. The part between them is left out, so the header shows through.
QRegion CFlatHeaderDropWnd::Shape(int h) {
    // A downward arrow at the top and an upward one at the bottom.
    const QPolygon down({QPoint(8, 0), QPoint(8, 4), QPoint(11, 4), QPoint(6, 9), QPoint(1, 4), QPoint(4, 4),
                         QPoint(4, 0)});
    const QPolygon up({QPoint(4, h), QPoint(4, h - 4), QPoint(0, h - 4), QPoint(6, h - 10), QPoint(12, h - 4),
                       QPoint(8, h - 4), QPoint(8, h)});
    return QRegion(down, Qt::OddEvenFill).united(QRegion(up, Qt::OddEvenFill));
}

bool CFlatHeaderDropWnd::Create(int headerHeight, const QColor& colour) {
    m_colour = colour;
    // Ten pixels more above and ten below the header: for a header 20 high the window is 40, and
    // centred on it the arrows stand outside, pointing at its edges.
    m_height = headerHeight + 20;
    resize(12, m_height);
    setMask(Shape(m_height));
    return true;
}

void CFlatHeaderDropWnd::SetPosition(const QPoint& screenPoint) {
    // The point is the marker's centre, hence half of the width of 12 and half of the height.
    // Create has to come first, since it sets the height.
    move(screenPoint.x() - 6, screenPoint.y() - m_height / 2);
    if (!isVisible()) show();
    // The dragged column's image floats on top as well, so the marker is lifted above it again at
    // each move.
    raise();
}

void CFlatHeaderDropWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the whole window; the mask set in Create cuts the two arrows out of it.
    p.fillRect(QRect(0, 0, 12, m_height), m_colour);
}

namespace {

// Copies the old header's settings while it still exists: the view deletes the header it owns when
// it is given another.
CFlatHeaderCtrl* TakeOver(const QHeaderView* old, QWidget* view) {
    auto* header = new CFlatHeaderCtrl(view);
    header->setStretchLastSection(old->stretchLastSection());
    header->setSectionsClickable(old->sectionsClickable());
    // Turns off Qt's own dragging of sections, since this header's mouse handlers do it.
    // moveSection still works, because the setting limits only the user's moves.
    header->setSectionsMovable(false);
    if (old->isSortIndicatorShown()) {
        // Shown first, then set: the handler connected in the constructor ignores indicator
        // changes while the indicator is hidden, and the arrow would be missing.
        header->setSortIndicatorShown(true);
        header->setSortIndicator(old->sortIndicatorSection(), old->sortIndicatorOrder());
    }
    return header;
}

}  // namespace

// The view owns the new header. Pointers and connections to the previous one end here, and column
// records start out fresh, so the columns are to be set up after this call.
CFlatHeaderCtrl* UseFlatHeader(QTreeView* view) {
    CFlatHeaderCtrl* header = TakeOver(view->header(), view);
    view->setHeader(header);
    return header;
}

// As for the tree view, but for the horizontal header only; the table's vertical header stays.
CFlatHeaderCtrl* UseFlatHeader(QTableView* view) {
    CFlatHeaderCtrl* header = TakeOver(view->horizontalHeader(), view);
    view->setHorizontalHeader(header);
    return header;
}

}  // namespace controls
