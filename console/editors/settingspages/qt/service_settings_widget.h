// The service settings page (page 3): the routing, holiday, parameter and
// custom-service sub-tabs over the page logic's working copy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/controls/models/params_notify.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/shell/qt/tab_page_adapter.h"

class CMailboxList;
class CParametersNode;
class QComboBox;
namespace controls {
class CHyperLink;
class CGridListCtrl;
class CGridModel;
}  // namespace controls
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
    ~ServiceSettingsPageWidget() override;

    // The routing, holiday, parameter and custom-service pages, tabs under them.
    radurad::controls::CSECTabCtrl* SubTabs() const { return m_tabs; }
    QComboBox* ModeCombo() const { return m_mode; }
    // The routing grid of a kind (0 caller ID, 1 DID, 2 PIN) and the holiday
    // grid: cells bound to the entries' and holidays' nodes, edited in place.
    controls::CGridListCtrl* RoutingGrid(int mode) const { return m_routeGrids[mode]; }
    controls::CGridListCtrl* HolidayGrid() const { return m_holidayGrid; }
    controls::CParametersTreeCtrl* ParameterTree() const { return m_tree; }
    QPushButton* RoutingButton(int which) const { return m_routeButtons[which]; }  // 0 add, 1 delete, 2 edit
    QPushButton* HolidayButton(int which) const { return m_holidayButtons[which]; }
    // The holiday (its index in the working copy) a row of the holiday grid
    // shows, -1 for none; the grid keeps the order of its sort column.
    int HolidayOfRow(int row);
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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Builds a grid's columns: the saved layout under its name when there is
    // one (titles from the current language), else the given titles.
    void BuildColumns(controls::CGridListCtrl* view, const char* layout, const std::vector<std::string>& titles,
                      const std::vector<int>& sortKinds, int defaultSort);
    // Writes a grid's layout a moment after the user changed it.
    void KeepLayout(controls::CGridListCtrl* grid, const char* layout);
    void SaveLayouts();
    controls::CGridModel& RouteModel(int mode) const;
    controls::CGridModel& HolidayModel() const;
    void FillRouting(int mode);
    void BindRoute(int mode, int row);
    void FillHolidays();
    void BindHoliday(int row);
    void FillParameters();
    // The entry or holiday a grid row shows; null for none. A row's item id
    // is its entry's place in the working copy's list: rows are appended in
    // list order, and deleting a row renumbers the ids after it as deleting
    // the entry moves the entries after it.
    CCallRouteEntry* RouteOfRow(int mode, int row);
    CHolidayEntry* HolidayEntryOfRow(int row);
    // The rows whose row header is selected; with none selected and
    // `orCurrentRow`, the row of the current cell.
    static std::vector<int> SelectedRows(const controls::CGridModel& grid, bool orCurrentRow);
    controls::NotifyAnswer OnRouteNotify(int mode, controls::CParametersCtrlNotify& n);
    controls::NotifyAnswer OnHolidayNotify(controls::CParametersCtrlNotify& n);
    // Edited cells of every grid go into the working copy.
    void CommitGrids();
    void UpdateButtons();
    // Whether the Edit menu's command goes to the sub-tab shown (the
    // custom-service tab's copy, cut and paste).
    bool EditMenuReachesTab(uint32_t id) const;
    bool TakeParameters();
    void ShowParameterLink(const CParametersNode* node);
    // The parameter tree's selected item; null when none is.
    const CParametersNode* SelectedParameter() const;
    bool Ask(const std::string& key);
    void Show(const std::string& text);

    radurad::controls::CSECTabCtrl* m_tabs;
    QComboBox* m_mode;
    QStackedWidget* m_routeStack;
    controls::CGridListCtrl* m_routeGrids[3];
    QPushButton* m_routeButtons[3];
    controls::CGridListCtrl* m_holidayGrid;
    QPushButton* m_holidayButtons[3];
    controls::CParametersTreeCtrl* m_tree;
    controls::CHyperLink* m_link;
    bool m_linkEnabled = false;
    ParameterHooks m_hooks;
    bool m_filled = false;
    bool m_parametersShown = false;
};

}  // namespace settingspages
