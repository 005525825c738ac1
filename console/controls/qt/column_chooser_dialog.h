// The column choosers: the columns of a list in a tree grouped by column group,
// a check box each, and a check box for fitting the columns to the window; and
// the older flat variant, a check-box list of the columns.
#pragma once

#include <QDialog>

#include "console/controls/models/column_chooser.h"

class QCheckBox;
class QTreeWidget;
class QTableView;

namespace controls {

constexpr int kIdTreeColumns = 1013;
constexpr int kIdCheckAutoResize = 1251;
constexpr int kIdHelp = 57670;

class CCustomizeColumnsDlgEx : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeColumnsDlgEx(QWidget* parent = nullptr);

    // The columns and group names to show, and the fit-to-window flag.
    void SetColumns(const std::vector<ChooserColumn>& columns, const std::vector<std::string>& groups, bool fit);
    const std::vector<ChooserColumn>& Columns() const { return m_columns; }
    bool FitToWindow() const { return m_fit; }
    QTreeWidget* tree() const { return m_tree; }
    QCheckBox* fitBox() const { return m_fitBox; }

    void accept() override;

private:
    std::vector<ChooserColumn> m_columns;
    std::vector<std::string> m_groups;
    bool m_fit = false;
    QTreeWidget* m_tree;
    QCheckBox* m_fitBox;
};

constexpr int kIdColumnList = 1061;

class CAltExtListModel;

class CCustomizeColumnsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeColumnsDlg(QWidget* parent = nullptr);

    // One row per column, checked when the column is shown; OK writes the checks back.
    void SetColumns(const std::vector<ChooserColumn>& columns);
    const std::vector<ChooserColumn>& Columns() const { return m_columns; }
    QTableView* list() const { return m_list; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::vector<ChooserColumn> m_columns;
    QTableView* m_list;
    CAltExtListModel* m_model;
};

}  // namespace controls
