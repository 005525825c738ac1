// A list of the console's list control whose rows carry a check box (state
// images 1 to 4 of check_list_state.h): a click on the box, or a double click
// on the row's label or icon, toggles it; fixed rows keep their state and show
// grey text; a row colour (the row's user data word) marks a row.
#pragma once

#include <QPixmap>

#include "console/controls/models/check_list_state.h"
#include "console/controls/models/list_model.h"
#include "console/controls/qt/alt_list_view.h"

namespace controls {

// The rows of the check-box list: the column model's rows with a state image each.
class CCheckListModel : public CAltExtListModel {
    Q_OBJECT
public:
    using CAltExtListModel::CAltExtListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row's state image; a new row shows image 1. kCheckNone for no row.
    int GetCheck(int row) const;
    bool SetCheck(int row, int image);
    // The colour as 0x00BBGGRR, 0 for none; kept as the row's user data word.
    bool SetRowColor(int row, uint32_t colour, bool redraw);
    uint32_t GetRowColor(int row) const;

private:
    struct CheckExtra : RowExtraBase {
        int image = kUnchecked;
    };
    void RepaintRow(int row);
};

class CCheckListCtrl : public CAltExtListCtrl {
    Q_OBJECT
public:
    explicit CCheckListCtrl(QWidget* parent = nullptr);

    CCheckListModel* CheckModel() const { return m_checks; }
    // Adds a column to the column model and shows it.
    void AddColumn(const std::string& title, int width);
    // A new row with its texts, unchecked (state image 1). Returns its index.
    int InsertRow(const QStringList& texts);
    int RowCount() const { return m_checks->GetItemCount(); }
    int GetCheck(int row) const { return m_checks->GetCheck(row); }
    void SetCheck(int row, int image) { m_checks->SetCheck(row, image); }
    bool SetRowColor(int row, uint32_t colour, bool redraw) { return m_checks->SetRowColor(row, colour, redraw); }
    uint32_t GetRowColor(int row) const { return m_checks->GetRowColor(row); }
    // The check box's rectangle of a row, in viewport coordinates.
    QRect StateIconRect(int row) const;
    static QPixmap StateImage(int image);

Q_SIGNALS:
    // The user changed a row's state image.
    void checkChanged(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<CheckRow> Rows() const;
    void ApplyRows(const std::vector<CheckRow>& rows);
    CCheckListModel* m_checks;
};

}  // namespace controls
