// The service settings page (page 3): the routing, holiday, parameter and
// custom-service sub-tabs over the page logic's working copy.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "console/editors/settingspages/grid_edits.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/controls/qt/alt_table_ctrl.h"
#include "console/shell/qt/tab_page_adapter.h"

class CMailboxList;
class CParametersNode;
class QComboBox;
namespace controls {
class CHyperLink;
}
class QPushButton;
class QStackedWidget;

namespace controls {
class CParametersTreeCtrl;
}
namespace radurad::controls {
class CSECTabCtrl;
}

namespace settingspages {

class ServiceSettingsPageWidget : public radurad::TabPageOf<CTabServiceSettingsPage> {
    Q_OBJECT
public:
    ServiceSettingsPageWidget(std::unique_ptr<CTabServiceSettingsPage> logic, std::unique_ptr<QWidget> customServiceTab,
                              QWidget* parent = nullptr);

    // The routing, holiday, parameter and custom-service pages, tabs under them.
    radurad::controls::CSECTabCtrl* SubTabs() const { return m_tabs; }
    QComboBox* ModeCombo() const { return m_mode; }
    controls::CAltTableCtrl* RoutingGrid(int mode) const { return m_routeGrids[mode]; }
    controls::CAltTableCtrl* HolidayGrid() const { return m_holidayGrid; }
    controls::CParametersTreeCtrl* ParameterTree() const { return m_tree; }
    QPushButton* RoutingButton(int which) const { return m_routeButtons[which]; }  // 0 add, 1 delete, 2 edit
    QPushButton* HolidayButton(int which) const { return m_holidayButtons[which]; }
    // The holiday (its index in the working copy) a row of the holiday grid
    // shows; the grid keeps the order of its sort column.
    int HolidayOfRow(int row) const;
    // The Edit menu's copy, paste and undo on the routing grid shown or the
    // holiday grid (cut and select all stay off there); the other sub-tabs
    // leave the commands to their own editors.
    std::optional<bool> PageCommandState(uint32_t id) override;
    bool OnPageCommand(uint32_t id) override;

    void ActivateSubTab(int32_t index) override;
    int32_t ActiveSubTab() const override;

    // What the parameters sub-tab reaches outside the page: the mailbox list
    // the alternate extensions are checked against, the system's
    // mailbox-number length now, and the view's mailbox editor page.
    struct ParameterHooks {
        CMailboxList* mailboxes = nullptr;
        std::function<int()> numberLength;
        std::function<void()> showMailboxEditor;
    };
    void SetParameterHooks(ParameterHooks hooks) { m_hooks = std::move(hooks); }
    // The link under the parameter tree (the selected operator mailbox's
    // mailbox editor).
    controls::CHyperLink* ParameterLink() const { return m_link; }
    // The alternate-extension list of the tree's node edited in its dialog;
    // true when the list was changed.
    bool EditAlternateExtensions(CParametersNode* node);

    // Commands (also the buttons').
    void AddRoute();
    void EditRoute();
    void DeleteRoutes();
    void AddHoliday();
    void EditHoliday();
    void DeleteHolidays();

protected:
    void ShowLogicState() override;

private:
    void FillRouting(int mode);
    void FillHolidays();
    void FillParameters();
    void OnRouteCellChanged(QStandardItem* item);
    void OnHolidayCellChanged(QStandardItem* item);
    // The grid and its edits the Edit menu works on now; null when neither
    // the routing nor the holiday sub-tab is shown.
    controls::CAltTableCtrl* EditGrid(GridEdits** edits);
    // Maps a grid row to the row the logic knows (the holidays are sorted).
    int LogicRow(controls::CAltTableCtrl* grid, int row) const;
    void CopyCells(controls::CAltTableCtrl* grid, GridEdits& edits);
    void PasteCells(controls::CAltTableCtrl* grid, GridEdits& edits);
    void UndoCells(controls::CAltTableCtrl* grid, GridEdits& edits);
    void RefreshGrid(controls::CAltTableCtrl* grid);
    bool TakeParameters();
    void ShowParameterLink(const CParametersNode* node);
    bool Ask(const std::string& key);
    void Show(const std::string& text);

    radurad::controls::CSECTabCtrl* m_tabs;
    QComboBox* m_mode;
    QStackedWidget* m_routeStack;
    controls::CAltTableCtrl* m_routeGrids[3];
    QPushButton* m_routeButtons[3];
    controls::CAltTableCtrl* m_holidayGrid;
    std::vector<int> m_holidayOrder;  // grid row -> holiday
    std::array<std::unique_ptr<GridEdits>, 3> m_routeEdits;
    std::unique_ptr<GridEdits> m_holidayEdits;
    QPushButton* m_holidayButtons[3];
    controls::CParametersTreeCtrl* m_tree;
    controls::CHyperLink* m_link;
    bool m_linkEnabled = false;
    ParameterHooks m_hooks;
    bool m_filling = false;
    bool m_parametersShown = false;
};

}  // namespace settingspages
