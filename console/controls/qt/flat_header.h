// The flat header of every list: painted flat in the button colours with a sort
// arrow on the sort column, no hover look. A press shows the pressed look unless
// the list does not sort by title clicks. With drag and drop switched on, a
// column dragged past the drag distance shows a red drop marker and lands in
// front of the divider it is dropped on; the owner may refuse the drag at its
// start and the reordering at its end.
#pragma once

#include <QCursor>
#include <QHeaderView>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTableView;
class QTreeView;

namespace controls {

class CFlatHeaderCtrl;

// The floating image of a dragged column: the column as the header draws it,
// in a frameless window that follows the mouse and never takes the focus or
// the mouse. It deletes itself when it closes.
class CFlatHeaderDragWnd : public QWidget {
    Q_OBJECT
public:
    // Shown over `screenRect` (the column's place on the screen).
    bool Create(const QRect& screenRect, CFlatHeaderCtrl* header, int logical);
    int Item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CFlatHeaderDragWnd();
    friend class CFlatHeaderCtrl;
    QPointer<CFlatHeaderCtrl> m_header;
    int m_item = -1;
};

// The drop marker: two arrows, one pointing down above the header and one
// pointing up below it, joined by nothing, in the marker colour, in a window
// 12 pixels wide and 20 higher than the header. It deletes itself when it
// closes.
class CFlatHeaderDropWnd : public QWidget {
    Q_OBJECT
public:
    bool Create(int headerHeight, const QColor& colour);
    // Centres the marker on the screen point.
    void SetPosition(const QPoint& screenPoint);
    int MarkerHeight() const { return m_height; }
    // The marker's shape: the two arrows' polygons joined.
    static QRegion Shape(int height);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CFlatHeaderDropWnd();
    friend class CFlatHeaderCtrl;
    QColor m_colour;
    int m_height = 0;
};

struct FlatHeaderColumnInfo {
    enum Flags : unsigned { kFitContent = 0x01, kRoomForArrow = 0x02, kFixedWidth = 0x04, kStayInHeader = 0x10 };
    unsigned flags = 0;
    int minWidth = 0;
    int maxWidth = -1;  // limits apply only when min <= max
    std::string tooltip;

    // The width within the limits (unchanged when the record sets none).
    int Clamp(int width) const {
        if (minWidth > maxWidth) return width;
        return width < minWidth ? minWidth : width > maxWidth ? maxWidth : width;
    }
};

class CFlatHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CFlatHeaderCtrl(QWidget* parent = nullptr);

    void SetSortColumn(int column, bool ascending);
    int GetSortColumn(bool* ascending = nullptr) const;
    void SetNoSort(bool on);
    bool IsNoSort() const { return m_noSort; }
    bool GetColumnInfo(int index, FlatHeaderColumnInfo& out) const;
    bool SetColumnInfo(int index, const FlatHeaderColumnInfo& info);
    void SetMargin(int margin) { m_margin = margin; }
    // The width that shows a column's whole title with the sort arrow beside it.
    int TitleWidth(int logical) const;
    // The width that shows a column's whole title as it is painted now (the
    // arrow counts only on the sort column).
    int ShownTitleWidth(int logical) const;
    void SetArrowSize(int width, int height);
    void SetHeaderHeight(int height);
    // Options by kind: 1 margin, 2 arrow size (width in the low word, height in the
    // high word), 3 widen layout, 4 outside cursor, 5 target window, 6 tooltips on
    // or off. False for any other kind (nothing changes).
    enum Option : int {
        kOptionMargin = 1,
        kOptionArrowSize,
        kOptionWidenLayout,
        kOptionOutsideCursor,
        kOptionTargetWindow,
        kOptionTooltips
    };
    bool SetOption(int kind, uint32_t value);
    bool TooltipsOn() const { return m_tooltips; }
    // The tooltip a column shows (its record's text), empty when none or when
    // tooltips are off.
    QString TooltipAt(const QPoint& pos) const;
    int GetHeaderHeight() const { return m_fixedHeight > 0 ? m_fixedHeight : height(); }

    // Where a column dragged out of the header may land: a window over which
    // it counts as dropped there (drop status 1), and the cursor it shows
    // elsewhere (none: the no-entry cursor). SetOption kinds 5 and 4 with 0
    // clear them.
    void SetDropTarget(QWidget* target) { m_target = target; }
    void SetOutsideCursor(const QCursor& cursor);
    // Where the last move of a drag was: 0 over a column, 1 over the drop
    // target, 2 outside where the column may not go (its record's flag 0x10),
    // -1 elsewhere.
    int GetDropResult() const { return m_dropStatus; }

    // Column drag and drop (off by default, as in every list of the console).
    void SetDragDrop(bool on) { m_dragDrop = on; }
    // The owner's answers; true refuses (the drag, the reordering).
    std::function<bool(int logical)> onBeginDrag;
    std::function<bool(int logical)> onEndDrag;
    bool IsDragging() const { return m_dragging; }
    int DropDivider() const { return m_divider; }
    int PressedSection() const { return m_pressed; }
    // Places the drop marker in front of a display position (0 .. count, the
    // count: after the last column) or removes it (any other value); returns
    // the drop divider. By a screen point: in front of the column under it,
    // or after it when the point is right of its centre.
    int SetHotDivider(int divider);
    int SetHotDividerAt(const QPoint& screenPoint);
    // The floating image and the marker while a drag shows them (else null).
    CFlatHeaderDragWnd* DragImage() const { return m_dragImage; }
    CFlatHeaderDropWnd* DropMarker() const { return m_dropMarker; }
    void SetMarkerColour(const QColor& colour) { m_markerColour = colour; }
    // Ends a drag without reordering (the window lost the focus, Escape).
    void CancelMode();
    // Draws one column's content (image, title, sort arrow) into a rectangle
    // already narrowed by the margin; the drag image draws with it too.
    void DrawColumn(QPainter* p, const QRect& rect, int logical, bool sorted, bool ascending) const;
    int Margin() const { return m_margin; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    QSize sizeHint() const override;
    // A section sized to its contents shows its title as this header paints it.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void OnSectionCountChanged(int oldCount, int newCount);
    // Column records follow columns inserted or removed in the model's middle.
    void setModel(QAbstractItemModel* model) override;

private:
    void DrawArrow(QPainter* p, int x0, int y0, bool ascending) const;
    // The width that shows the column's image and whole title, with or
    // without the sort arrow beside a left title.
    int TitleRoom(int logical, bool withArrow) const;
    // The width a column's fit to its content takes: the margin, and the
    // image, the arrow (when asked) and the title each with a margin.
    int ContentWidth(int logical, bool withArrow) const;
    int DividerAt(const QPoint& pos) const;
    bool OnFixedDivider(const QPoint& pos) const;
    // The column whose right divider is under the point, -1 when none.
    int DividerSectionAt(const QPoint& pos) const;
    void OnSectionResized(int logical, int oldSize, int newSize);

    std::vector<FlatHeaderColumnInfo> m_info;
    // A change of the model's columns announced and not yet applied to the
    // records: where, and how many (negative: removed).
    struct PendingColumns {
        int first = -1;
        int count = 0;
    } m_pendingColumns;
    void ApplyPendingColumns();
    QMetaObject::Connection m_aboutToInsert, m_aboutToRemove, m_inserted, m_removed;
    int m_sortColumn = -1;
    bool m_ascending = false;
    bool m_noSort = false;
    int m_margin = 6;
    int m_arrowWidth = 8;
    int m_arrowHeight = 8;
    int m_fixedHeight = -1;
    bool m_dragDrop = false;
    int m_pressed = -1;
    QPoint m_pressPoint;
    bool m_dragging = false;
    bool m_dragRefused = false;
    int m_divider = -1;
    // The column the user is resizing (its limits hold), -1 when none.
    int m_resizing = -1;
    bool m_tooltips = false;
    uint32_t m_widenLayout = 0;
    // Two border widths: how far widen layout moves the right edge.
    static constexpr int kWidenBy = 2;
    int m_widenedTo = -1;  // the width widen layout last gave the header
    bool m_widening = false;  // the header is setting its own width
    void Widen(int width);
    QPointer<QWidget> m_target;
    QRect m_targetRect;  // the target's place on the screen when the drag began
    std::optional<QCursor> m_outsideCursor;
    int m_dropStatus = 0;
    QColor m_markerColour{255, 0, 0};
    QPointer<CFlatHeaderDropWnd> m_dropMarker;
    QPointer<CFlatHeaderDragWnd> m_dragImage;
    void EndDragWindows();

public:
    ~CFlatHeaderCtrl() override;
};

// Gives a tree or table view the console's flat header in place of Qt's,
// keeping the old header's stretch, clickability and sort indicator (which
// the flat header then shows as its arrow). Call it before the view's header
// is connected to.
CFlatHeaderCtrl* UseFlatHeader(QTreeView* view);
CFlatHeaderCtrl* UseFlatHeader(QTableView* view);

}  // namespace controls
