// A list whose rows carry a check box (state images 1 to 4 of check_list_state.h):
// a click on the box, or a double click on the row's label or icon, toggles it;
// fixed rows keep their state and show grey text; a row colour marks a row.
#pragma once

#include <QTreeWidget>

#include "console/controls/models/check_list_state.h"

namespace controls {

class CheckListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CheckListCtrl(QWidget* parent = nullptr);

    // A new row with its texts, unchecked (state image 1). Returns its index.
    int InsertRow(const QStringList& texts);
    int RowCount() const { return topLevelItemCount(); }
    int GetCheck(int row) const;
    void SetCheck(int row, int image);
    // The colour as 0x00BBGGRR, 0 for none. With redraw the row repaints at once.
    bool SetRowColor(int row, uint32_t colour, bool redraw);
    uint32_t GetRowColor(int row) const;
    // The check box's rectangle of a row, in viewport coordinates.
    QRect StateIconRect(int row) const;
    static QPixmap StateImage(int image);

Q_SIGNALS:
    void checkChanged(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<CheckRow> Rows() const;
    void ApplyRows(const std::vector<CheckRow>& rows);
    void Refresh(QTreeWidgetItem* item);
};

}  // namespace controls
