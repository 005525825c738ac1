// The flat header of every list: painted flat in the button colours with a sort
// arrow on the sort column, no hover look. A press shows the pressed look unless
// the list does not sort by title clicks. With drag and drop switched on, a
// column dragged past the drag distance shows a red drop marker and lands in
// front of the divider it is dropped on; the owner may refuse the drag at its
// start and the reordering at its end.
#pragma once

#include <QHeaderView>

#include <functional>
#include <string>
#include <vector>

namespace controls {

struct FlatHeaderColumnInfo {
    enum Flags : unsigned { kFitContent = 0x01, kRoomForArrow = 0x02, kFixedWidth = 0x04, kStayInHeader = 0x10 };
    unsigned flags = 0;
    int minWidth = 0;
    int maxWidth = -1;  // limits apply only when min <= max
    std::string tooltip;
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
    void SetArrowSize(int width, int height);
    void SetHeaderHeight(int height);
    int GetHeaderHeight() const { return m_fixedHeight > 0 ? m_fixedHeight : height(); }

    // Column drag and drop (off by default, as in every list of the console).
    void SetDragDrop(bool on) { m_dragDrop = on; }
    // The owner's answers; true refuses (the drag, the reordering).
    std::function<bool(int logical)> onBeginDrag;
    std::function<bool(int logical)> onEndDrag;
    bool IsDragging() const { return m_dragging; }
    int DropDivider() const { return m_divider; }
    int PressedSection() const { return m_pressed; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    QSize sizeHint() const override;
    void OnSectionCountChanged(int oldCount, int newCount);

private:
    void DrawArrow(QPainter* p, int x0, int y0, bool ascending) const;
    int DividerAt(const QPoint& pos) const;
    bool OnFixedDivider(const QPoint& pos) const;

    std::vector<FlatHeaderColumnInfo> m_info;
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
};

}  // namespace controls
