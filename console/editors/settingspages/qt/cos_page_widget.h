// The class-of-service page (page 1): one grid row per class, the setting
// columns shown one column group at a time (the tabs under the grid; Ctrl+Tab
// in the grid moves to the next). Cells are edited in place; a class opens in
// a sheet of its own (the Edit button, a double click, the grid's context
// menu); the Edit menu's copy, paste and undo work on the grid.
#pragma once

#include <QPointer>

#include <map>
#include <memory>

#include "console/editors/settingspages/cos_page.h"
#include "console/shell/qt/tab_page_adapter.h"

class QMenu;
class QPoint;
class QPushButton;
class QTabBar;
class QTimer;

namespace controls {
class CGridListCtrl;
class ControlsMessageBoxesLease;
}

namespace radurad {
class CRaduradDoc;
class CVMPropertySheet;
class MessageBoxService;
}  // namespace radurad

namespace settingspages {

class CosPageWidget : public radurad::TabPageOf<CTabCOSPage> {
    Q_OBJECT
public:
    CosPageWidget(std::unique_ptr<CTabCOSPage> logic, radurad::MessageBoxService* messages,
                  radurad::CRaduradDoc* doc = nullptr, QWidget* parent = nullptr);
    ~CosPageWidget() override;

    controls::CGridListCtrl* Grid() const { return m_grid; }
    QTabBar* ColumnGroups() const { return m_groups; }
    QPushButton* EditButton() const { return m_edit; }

    // Opens the class of the current row in its sheet, or raises the sheet
    // already open for it.
    void EditClass();
    radurad::CVMPropertySheet* OpenSheet(int index) const;
    // The grid's context menu as it would pop up now: its commands, each
    // enabled as it runs now; the texts come when it is tracked.
    std::unique_ptr<QMenu> BuildContextMenu();
    // Tracks the context menu at the point; the chosen command runs.
    void OpenContextMenu(const QPoint& globalPos);

    std::optional<bool> PageCommandState(uint32_t id) override;
    bool OnPageCommand(uint32_t id) override;

protected:
    void ShowLogicState() override;
    void TakeControlState() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnGroupTab(int group);
    void RaiseSheet(int index);
    // A column width the control did not set itself is the user's; the
    // layout is kept soon after.
    void OnSectionResized(int display, int size);

    radurad::MessageBoxService* m_messages;
    // The frame's boxes show the controls' messages while the page lives.
    std::unique_ptr<controls::ControlsMessageBoxesLease> m_boxesLease;
    radurad::CRaduradDoc* m_doc;
    controls::CGridListCtrl* m_grid;
    QTabBar* m_groups;
    QPushButton* m_edit;
    QTimer* m_saveLayout;
    std::map<int, QPointer<radurad::CVMPropertySheet>> m_sheets;
    bool m_closing = false;
};

}  // namespace settingspages
