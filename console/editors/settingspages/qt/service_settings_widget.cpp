/*
 * Shows the service settings as four sub-tabs (call routing, holidays, parameters, custom
 * services) and carries edits between the widgets and the logic's working copy. Grid rows hold an
 * item id that equals the entry's index, and resolvers turn id and path into a node when it is
 * needed, so filling, deleting and rebinding must keep ids and entries in step. The parameter tree
 * is filled when its tab is first opened and read back in one piece by TakeParameters. Commit
 * checks pull pending grid and tree edits into the working copy; the logic's callbacks refill the
 * widgets when that copy is replaced.
 */
#include "console/editors/settingspages/qt/service_settings_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/editor_kind.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/hyperlink.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/tables/mailbox_list.h"
#include "console/tables/holidays.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/settingspages/qt/service_tabs.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/schema/schema_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/schema/validate_params.h"
#include "console/shell/commands.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "outside/templates/memstream.h"

namespace services {
namespace {
// The function-local static is built on the first call, so a maker can be set while other units'
// statics are still being initialized.
CustomServiceTabMaker& Maker() {
    static CustomServiceTabMaker maker;
    return maker;
}
}  // namespace
// Replaces whatever maker was held before; there is one for the whole program, not one per page.
void SetCustomServiceTabMaker(CustomServiceTabMaker maker) {
    Maker() = std::move(maker);
}
// Gives a reference to the held object itself, so a caller that keeps it sees a maker set later.
const CustomServiceTabMaker& GetCustomServiceTabMaker() {
    return Maker();
}
}  // namespace services

namespace settingspages {

namespace {

QString ServiceSettingsTr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// Indexed by routing mode (0, 1, 2), and the names under which the grids' layouts are loaded and
// saved. A changed name would no longer find the layouts users already have.
constexpr const char* kRouteLayouts[] = {"Caller-ID", "DID", "PIN"};
// A key of stored layouts too: its spelling has to stay as it is for saved widths and order to be
// found.
constexpr const char* kHolidayLayout = "HollidayList";
// Indexed by mode as well. The text titles column 0 of that mode's grid and is the label put into
// the messages about an empty or repeated number.
constexpr const char* kModeLabelKeys[] = {"IDMessageTabCallerIDDIDPINRoutingPage_08",
                                          "IDMessageTabCallerIDDIDPINRoutingPage_09",
                                          "IDMessageTabCallerIDDIDPINRoutingPage_10"};
// Number, description and four transfer columns. It must equal the size of RouteTitles (1 + 5),
// because BuildColumns counts the titles and reads a sort kind for each of them.
constexpr int kRouteColumns = 6;
constexpr int kDefaultColumnWidth = 100;

// The grid of these sub-tabs: the column model's sort kinds are set again
// over a saved layout (a layout written before may not carry them).
class ServiceGridModel : public controls::CGridModel {
public:
    using CGridModel::CGridModel;
    // Changes the stored setting and nothing else; BuildColumns calls ApplyColumnSettings after
    // it. A column outside the model is ignored.
    void SetSortKind(int m, int kind) {
        if (m >= 0 && m < GetColumnCount()) m_settings.m_columns[static_cast<size_t>(m)].sortKind = kind;
    }
};

// Titles in model column order. Only the first depends on the mode, and mode must be 0 to 2 since
// it indexes the label table unchecked.
std::vector<std::string> RouteTitles(int mode) {
    std::vector<std::string> titles{schema::GetTranslatedText(kModeLabelKeys[mode])};
    for (const char* key : {"IDMessageTabCallerIDDIDPINRoutingPage_01", "IDMessageTabCallerIDDIDPINRoutingPage_02",
                            "IDMessageTabCallerIDDIDPINRoutingPage_03", "IDMessageTabCallerIDDIDPINRoutingPage_04",
                            "IDMessageTabCallerIDDIDPINRoutingPage_05"})
        titles.push_back(schema::GetTranslatedText(key));
    return titles;
}

// The text keys count from 1 while columns count from 0: column 0 takes the key ending in _01.
std::vector<std::string> HolidayTitles() {
    std::vector<std::string> titles;
    for (int c = 1; c <= HolidayTabLogic::kColumns; ++c) {
        // The key's fixed part is 32 characters; with two digits and the terminator it needs 35 of
        // the 48 bytes.
        char key[48];
        std::snprintf(key, sizeof key, "IDMessageTabHolidaySettingsPage_%02d", c);
        titles.push_back(schema::GetTranslatedText(key));
    }
    return titles;
}

// Finds a field by its position under the root, which is also its column in the grids. The order
// of an entry tree's children is therefore part of the column layout.
CParametersNode* RootChild(const CParametersTree& tree, int index) {
    return tree.GetChild(tree.GetRootItem(), index);
}

// A cell's binding: the entry's item id and the node's place under the root.
controls::CellRef Binding(int itemId, int child) {
    // Item 7, child 1 becomes {7, "1"}; BoundChild turns the "1" back into the node. No node
    // pointer is kept in a cell, so entries may move or be replaced as long as the ids still fit.
    return {itemId, std::to_string(child)};
}

// The root child a binding names; null for a path that is not one.
CParametersNode* BoundChild(const CParametersTree& tree, const std::string& path) {
    // One or two digits pass, so stoi sees a number from 0 to 99. An empty path, "-1" or a nested
    // path such as "1|2" gives null.
    if (path.empty() || path.size() > 2 || !std::all_of(path.begin(), path.end(), ::isdigit)) return nullptr;
    return RootChild(tree, std::stoi(path));
}

// A date or time node that holds no value as the unit's record sees it: no
// date at all, or an optional one without its value.
bool HoldsNoDate(const CParameterDescriptor* d) {
    if (!d) return false;
    // The editor kind is derived from the low 16 bits of the attributes; the upper bits are masked
    // off first.
    const int kind = controls::EditorKindOf(d->GetGenericAttributes() & 0xFFFF);
    if (!controls::IsDateKind(kind)) return false;
    constexpr uint16_t kOptionalType = 0x4000;
    // An optional date whose state lacks kValuePresent counts as empty even if its value still is
    // a date, so the leftover date is not shown as if it were set.
    return !d->GetValue().IsDate() ||
           ((d->GetParameterType() & kOptionalType) && !(d->GetState() & ParamState::kValuePresent));
}

// Fills the caller's array in the fixed order add, delete, edit. The click connections and
// UpdateButtons address the buttons by these indexes.
QWidget* ButtonRow(QWidget* parent, QPushButton* (&buttons)[3]) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* keys[] = {"IDPageButtons_Add", "IDPageButtons_Delete", "IDPageButtons_Edit"};
    // Add, delete and edit by the control ids their pages' sections name.
    constexpr int ids[] = {1003, 1061, 1005};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(ServiceSettingsTr(keys[i]), row);
        ::text::SetControlId(buttons[i], ids[i]);
        layout->addWidget(buttons[i]);
    }
    // The stretch keeps the buttons at the left; what a caller adds afterwards, such as the
    // routing mode's combo, lands at the right edge.
    layout->addStretch(1);
    return row;
}

// Used for a grid's first model and for the one BuildColumns puts in its place, so both show the
// same text for values that are not set.
ServiceGridModel* NewGridModel(QObject* parent) {
    auto* model = new ServiceGridModel(parent);
    model->notSetText = schema::GetTranslatedText("IDNotSet");
    return model;
}

// The model is the grid's child and goes with it. It has no columns yet: BuildColumns must run
// before rows are inserted.
controls::CGridListCtrl* MakeGrid(QWidget* parent, const QString& name) {
    auto* grid = new controls::CGridListCtrl(parent);
    grid->setObjectName(name);
    grid->setModel(NewGridModel(grid));
    return grid;
}

}  // namespace

// Builds the four sub-tabs, wires them to the logic and registers the commit checks. The grids
// stay empty until ShowLogicState or workingReplaced fills them.
ServiceSettingsPageWidget::ServiceSettingsPageWidget(std::unique_ptr<CTabServiceSettingsPage> logicPtr,
                                                     std::unique_ptr<QWidget> customServiceTab, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent) {
    m_tabs = new radurad::controls::CSECTabCtrl(this);
    m_tabs->setObjectName("tab1001");
    body()->addWidget(m_tabs);
    // The page's description line, from its section of the language file.
    SetDescription(QStringLiteral("Service settings: call routing, holidays, the automated attendant and the custom "
                                  "services."));
    ::text::TranslateDialogResource(this, "IDD_TAB_SERVICE_SETTINGS");

    // Routing: one grid per kind, the combo picks the one shown.
    auto* routing = new QWidget(m_tabs);
    auto* rl = new QVBoxLayout(routing);
    auto* top = ButtonRow(routing, m_routeButtons);
    m_mode = new QComboBox(top);
    // The items are added in mode order, since the combo's index is used as the mode without any
    // mapping.
    for (const char* key : {"IDTabCallerIDDIDPINRoutingPage.cpp.CallerIDMode",
                            "IDTabCallerIDDIDPINRoutingPage.cpp.DIDMode", "IDTabCallerIDDIDPINRoutingPage.cpp.PINMode"})
        m_mode->addItem(ServiceSettingsTr(key));
    // The cast relies on ButtonRow giving its row a QHBoxLayout.
    static_cast<QHBoxLayout*>(top->layout())->addWidget(m_mode);
    rl->addWidget(top);
    m_routeStack = new QStackedWidget(routing);
    for (int m = 0; m < 3; ++m) {
        m_routeGrids[m] = MakeGrid(m_routeStack, QStringLiteral("RoutingGrid%1").arg(m));
        // Has to come before the resolver, the notify handler and KeepLayout: BuildColumns may
        // throw the model away and set a new one, and anything attached to the old model would be
        // lost with it.
        BuildColumns(m_routeGrids[m], kRouteLayouts[m], RouteTitles(m),
                     std::vector<int>(kRouteColumns, controls::kSortText), -1);
        controls::CGridModel& grid = RouteModel(m);
        // Looks the entry up at each use. An id without an entry, or a path that names no child,
        // gives null instead of a stale node.
        grid.SetNodeResolver([this, m](int itemId, const std::string& path) -> CParametersNode* {
            CCallRouteEntry* entry = logic().Working().GetCallRouting().GetEntry(itemId, m);
            return entry ? BoundChild(entry->tree, path) : nullptr;
        });
        grid.SetNotifyHandler([this, m](controls::CParametersCtrlNotify& n) { return OnRouteNotify(m, n); });
        KeepLayout(m_routeGrids[m], kRouteLayouts[m]);
        m_routeStack->addWidget(m_routeGrids[m]);
    }
    rl->addWidget(m_routeStack);
    // The activated signal comes from the user's pick and not from setCurrentIndex in code, so
    // this runs for real choices. Picking the mode already shown does nothing.
    connect(m_mode, &QComboBox::activated, this, [this](int mode) {
        if (mode < 0 || mode > 2 || mode == logic().Routing().Mode()) return;
        // The open editor belongs to the grid being left, so it is closed while Mode() still names
        // that grid.
        m_routeGrids[logic().Routing().Mode()]->EndEdit(true);
        logic().Routing().SelectMode(mode);
        m_routeStack->setCurrentIndex(mode);
        // The buttons serve whichever routing grid is shown, so their state has to be worked out
        // again for the new one.
        UpdateButtons();
    });
    connect(m_routeButtons[0], &QPushButton::clicked, this, [this] { AddRoute(); });
    connect(m_routeButtons[1], &QPushButton::clicked, this, [this] { DeleteRoutes(); });
    connect(m_routeButtons[2], &QPushButton::clicked, this, [this] { EditRoute(); });
    ::text::TranslateDialogResource(routing, "IDD_TAB_CALLER_ID_DIP_PIN_ROUTING");
    m_tabs->AddPage(ServiceSettingsTr("IDTabServiceSettingsPage.cpp.CIDDIDPIN"), routing);

    // Holidays.
    auto* holidays = new QWidget(m_tabs);
    auto* hl = new QVBoxLayout(holidays);
    hl->addWidget(ButtonRow(holidays, m_holidayButtons));
    m_holidayGrid = MakeGrid(holidays, "HolidayGrid");
    {
        std::vector<int> kinds;
        // One sort kind per column in column order, matching the titles that HolidayTitles gives.
        for (int c = 0; c < HolidayTabLogic::kColumns; ++c) kinds.push_back(HolidayTabLogic::SortKind(c));
        // Sorted by the start date until the user picks another column.
        BuildColumns(m_holidayGrid, kHolidayLayout, HolidayTitles(), kinds, HolidayTabLogic::kStartDateColumn);
    }
    // Set after BuildColumns for the same reason as on the routing grids: the model may have been
    // replaced there.
    HolidayModel().SetNodeResolver([this](int itemId, const std::string& path) -> CParametersNode* {
        CHolidayEntry* entry = logic().Working().GetHolidays().GetEntry(itemId);
        return entry ? BoundChild(entry->tree, path) : nullptr;
    });
    HolidayModel().SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnHolidayNotify(n); });
    KeepLayout(m_holidayGrid, kHolidayLayout);
    // A double click opens the holiday's dialog.
    m_holidayGrid->viewport()->installEventFilter(this);
    hl->addWidget(m_holidayGrid);
    connect(m_holidayButtons[0], &QPushButton::clicked, this, [this] { AddHoliday(); });
    connect(m_holidayButtons[1], &QPushButton::clicked, this, [this] { DeleteHolidays(); });
    connect(m_holidayButtons[2], &QPushButton::clicked, this, [this] { EditHoliday(); });
    ::text::TranslateDialogResource(holidays, "IDD_TAB_HOLIDAY_SETTINGS");
    m_tabs->AddPage(ServiceSettingsTr("IDTabServiceSettingsPage.cpp.HolidaySettings"), holidays);

    // The buttons follow the grids' current cells and selections.
    for (controls::CGridListCtrl* grid : {m_routeGrids[0], m_routeGrids[1], m_routeGrids[2], m_holidayGrid}) {
        // The signals are connected on the model, so this too must come after BuildColumns has
        // settled which model the view keeps.
        controls::CGridModel* model = grid->Grid();
        connect(model, &controls::CGridModel::currentCellChanged, this, [this] { UpdateButtons(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { UpdateButtons(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    }
    UpdateButtons();

    // Parameters: the tree and, under it, the link of the selected item.
    auto* parameters = new QWidget(m_tabs);
    auto* pl = new QVBoxLayout(parameters);
    pl->setContentsMargins(0, 0, 0, 0);
    m_tree = new controls::CParametersTreeCtrl(parameters);
    m_tree->setModel(new controls::CParametersTreeModel(m_tree));
    pl->addWidget(m_tree, 1);
    m_link = new controls::CHyperLink(parameters);
    m_link->setObjectName("serviceParametersLink");
    m_link->SetBackgroundColor(palette().color(QPalette::Window));
    // Reads the selection again at the click instead of relying on what the link showed last: the
    // item may have been disabled or changed since then.
    connect(m_link, &controls::CHyperLink::clicked, this, [this] {
        // The link acts on the item selected now, and only on the operator's
        // mailbox item.
        ShowParameterLink(SelectedParameter());
        if (m_linkEnabled && m_hooks.showMailboxEditor) m_hooks.showMailboxEditor();
    });
    pl->addWidget(m_link);
    // Starts with the link off and its text set, since nothing is selected before the tree is
    // filled.
    ShowParameterLink(nullptr);
    // A returned text refuses the value and is the message for it; nullopt lets the event go on.
    m_tree->TreeModel()->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind == controls::kNotifyValueChanging) {
            if (logic().Context().markChanged) logic().Context().markChanged(change3::kParameters);
        } else if (n.kind == controls::kNotifyValidate && n.node) {
            // The hook is read when a value is checked, not when the page is built, so one
            // supplied after construction is used as well.
            if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
            schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SERVICES);
            if (r) return r->text;
        } else if (n.kind == controls::kNotifyLinkClick && n.node) {
            // A link click on the alternate extensions item opens their dialog. The page is marked
            // changed only if EditAlternateExtensions wrote a new list, so a cancelled dialog
            // leaves no mark.
            const CParameterDescriptor* d = n.node->GetParameterDescriptor();
            if (d && d->GetID() == kAlternateExtensionNodeId && EditAlternateExtensions(n.node) &&
                logic().Context().markChanged)
                logic().Context().markChanged(change3::kParameters);
        } else if (n.kind == controls::kNotifySelChanged) {
            ShowParameterLink(n.node);
        }
        return std::nullopt;
    });
    m_tabs->AddPage(ServiceSettingsTr("IDTabServiceSettingsPage.cpp.Parameters"), parameters);
    connect(m_tabs, &radurad::controls::CSECTabCtrl::activated, this, [this](int index) {
        // Index 2 is the third page added. The order of the AddPage calls fixes the indexes used
        // here, in TakeParameters and in kCustomServiceSubTab, so a new tab in between would shift
        // them.
        if (index == 2) FillParameters();
    });

    // Custom services.
    QWidget* custom = customServiceTab ? customServiceTab.release() : new QWidget(m_tabs);
    // release() has ended the unique_ptr's ownership; from here on the Qt parent deletes the
    // widget.
    custom->setParent(m_tabs);
    m_tabs->AddPage(ServiceSettingsTr("IDTabServiceSettingsPage.cpp.CustomService"), custom);

    // Values edited in the grids and the parameter tree reach the working
    // copy before a commit.
    logic().AddCommitCheck([this] {
        // Moving the grids' edits never stops a commit here, since bad values are refused earlier,
        // while they are edited.
        CommitGrids();
        return true;
    });
    // Unlike the grids' step, this one can refuse: a false from TakeParameters is passed on as the
    // check's answer.
    logic().AddCommitCheck([this] { return TakeParameters(); });
    // Takes what can be taken and ignores a refusal. TakeParameters writes to the working copy as
    // its last step, so a refused tree leaves the copy's parameters as they were.
    logic().takeEdits = [this] {
        CommitGrids();
        TakeParameters();
    };
    // Runs when the logic has put another working copy in place; everything the grids and the tree
    // show is out of date by then.
    logic().workingReplaced = [this] {
        for (int m = 0; m < 3; ++m) FillRouting(m);
        FillHolidays();
        m_filled = true;
        // Cleared so that FillParameters does not return early, and so that TakeParameters does
        // not write the old tree over the new copy while the tab has not been opened again.
        m_parametersShown = false;
        if (m_tabs->GetActiveTab() == 2) FillParameters();
    };
    // Refreshes the parameter tree value by value instead of filling it anew, which keeps its
    // expanded items, its selection and the other values typed into it.
    logic().operatorExtensionsReplaced = [this] {
        for (int m = 0; m < 3; ++m) FillRouting(m);
        FillHolidays();
        m_filled = true;
        // A tree not shown yet needs nothing: FillParameters will read the new values from the
        // working copy.
        if (!m_parametersShown) return;
        // The first operator's extension of each time service, as the
        // document now holds it.
        static constexpr const char* kExtensions[] = {
            "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt",
            "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo1|IDOperatorOpExt",
            "IDAutAttendant|IDOperatorService|IDOperatorServLunch|IDOperatorServNo1|IDOperatorOpExt",
            "IDAutAttendant|IDOperatorService|IDOperatorServBreak|IDOperatorServNo1|IDOperatorOpExt"};
        // The values go from the working copy into the tree. If they stayed old there, the next
        // TakeParameters would copy them back over the replaced extensions.
        CParametersTree& working = logic().Working().GetTree();
        for (const char* path : kExtensions) {
            CSTR::CString value;
            const QModelIndex item = m_tree->TreeModel()->FindItemByPath(path);
            // A path missing from either the tree or the working copy is passed over, and the
            // other extensions are still updated.
            if (item.isValid() && working.GetValueAsStringByID(path, value))
                m_tree->TreeModel()->SetItemValueString(item, value.str());
        }
    };
}

// Saves the layouts, then cuts each grid off from this page before the child widgets are
// destroyed.
ServiceSettingsPageWidget::~ServiceSettingsPageWidget() {
    // Saved directly, because a KeepLayout timer still waiting out its 300 ms is destroyed with
    // its grid and would never fire.
    SaveLayouts();
    // The grids go after the page's logic: they must not reach it any more.
    for (controls::CGridListCtrl* grid : {m_routeGrids[0], m_routeGrids[1], m_routeGrids[2], m_holidayGrid}) {
        // An open editor is closed without taking its value, and while the handlers are still in
        // place.
        grid->EndEdit(false);
        grid->Grid()->SetNotifyHandler({});
        grid->Grid()->SetNodeResolver({});
        // Otherwise a signal sent by the model during teardown would still run UpdateButtons,
        // which asks the logic for its mode.
        grid->Grid()->disconnect(this);
    }
}

// Asks the view each time instead of caching the model, since BuildColumns may replace it.
controls::CGridModel& ServiceSettingsPageWidget::RouteModel(int mode) const {
    return *m_routeGrids[mode]->Grid();
}

controls::CGridModel& ServiceSettingsPageWidget::HolidayModel() const {
    return *m_holidayGrid->Grid();
}

// Restores a saved layout or builds the default one. titles and sortKinds are in model column
// order and must be equally long; a defaultSort of -1 leaves a new layout unsorted.
void ServiceSettingsPageWidget::BuildColumns(controls::CGridListCtrl* view, const char* layout,
                                             const std::vector<std::string>& titles, const std::vector<int>& sortKinds,
                                             int defaultSort) {
    // Holds because MakeGrid and the replacement below both use NewGridModel.
    auto* model = static_cast<ServiceGridModel*>(view->Grid());
    const int count = static_cast<int>(titles.size());
    bool stored = model->LoadColumnSettings(controls::kLayoutSection, layout, count);
    if (stored && model->GetColumnCount() != count) {
        // A layout of another shape: the defaults, on a model of its own.
        view->setModel(nullptr);
        // Deleted after the view has let go of it. Nothing else on the page refers to the model at
        // this point, which is why handlers are attached later.
        delete model;
        model = NewGridModel(view);
        view->setModel(model);
        stored = false;
    }
    if (stored) {
        // The saved order, widths and sort; the titles (the columns' keys)
        // follow the current language.
        const int sortPosition = model->GetSortColumn();
        // The sort column is stored as a display position, but titles are looked up by model
        // column. If the user moved model column 2 to the front and sorted by it, position 0 has
        // to become 2 here.
        int sortModel = sortPosition >= 0 ? model->ModelColumnOfDisplay(sortPosition) : -1;
        bool ascending = model->IsSortAscending();
        if (sortModel < 0 && defaultSort >= 0) {
            sortModel = model->ModelColumnOfDisplay(defaultSort);
            ascending = true;
        }
        for (int m = 0; m < count; ++m) {
            model->SetColumnText(m, titles[static_cast<size_t>(m)]);
            model->SetSortKind(m, sortKinds[static_cast<size_t>(m)]);
        }
        // The sort column is named by its title, so this must follow the loop above: before it,
        // the columns may still carry titles in the language the layout was saved in.
        model->SetSortColumn(sortModel >= 0 ? titles[static_cast<size_t>(sortModel)] : std::string(), ascending);
    } else {
        for (int m = 0; m < count; ++m)
            model->AddColumn(titles[static_cast<size_t>(m)], kDefaultColumnWidth, 0, true,
                             sortKinds[static_cast<size_t>(m)]);
        // A new layout has display and model order alike, so defaultSort indexes the titles
        // directly. Without a default the title passed is empty.
        model->SetSortColumn(defaultSort >= 0 ? titles[static_cast<size_t>(defaultSort)] : std::string(), true);
    }
    model->SetFitToWindow(false);
    // Called once both branches have finished changing the settings, so the view takes up order,
    // widths, titles and sort together.
    model->ApplyColumnSettings();
    model->SetShadedColumnCount(1);
}

// Saves the layout shortly after the user changes it. The layout pointer is kept in the timer's
// callback, so it has to be a string that outlives the grid, as the constants at the top do.
void ServiceSettingsPageWidget::KeepLayout(controls::CGridListCtrl* grid, const char* layout) {
    auto* timer = new QTimer(grid);
    // Every change starts the wait again: a drag that resizes a column many times in a second is
    // saved once, 300 ms after its last step.
    timer->setSingleShot(true);
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, grid,
            [grid, layout] { grid->SaveColumnSettings(controls::kLayoutSection, layout); });
    // The window sizes its columns while it is built: only later changes are
    // the user's.
    auto ready = std::make_shared<bool>(false);
    // A zero timer fires when control is back in the event loop, after the page's constructor has
    // finished. The flag is shared because both callbacks outlive this function.
    QTimer::singleShot(0, timer, [ready] { *ready = true; });
    auto changed = [timer, ready] {
        if (*ready) timer->start();
    };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, timer, changed);
    // The signal comes as a sort begins; the delayed save runs later from the event loop and not
    // in the middle of the sort.
    connect(grid->Grid(), &controls::CAltExtListModel::sortStarting, timer, changed);
}

void ServiceSettingsPageWidget::SaveLayouts() {
    for (int m = 0; m < 3; ++m) m_routeGrids[m]->SaveColumnSettings(controls::kLayoutSection, kRouteLayouts[m]);
    m_holidayGrid->SaveColumnSettings(controls::kLayoutSection, kHolidayLayout);
}

// Fills the grids the first time only. A refill on each call would lose edits not yet committed,
// as well as the selection.
void ServiceSettingsPageWidget::ShowLogicState() {
    if (m_filled) return;
    for (int m = 0; m < 3; ++m) FillRouting(m);
    FillHolidays();
    m_filled = true;
    // The working copy's routing stays on the kind the combo shows.
    logic().Routing().SelectMode(logic().Routing().Mode());
    controls::CGridModel& current = RouteModel(logic().Routing().Mode());
    // Starts on the first shown row of the current kind, which gives the Edit button a row to act
    // on; an empty grid gets no current cell.
    if (current.GetItemCount() > 0) current.SetCurrentCell(0, 1, true);
    UpdateButtons();
}

// An index without a tab is ignored, so a caller may pass a remembered one.
void ServiceSettingsPageWidget::ActivateSubTab(int32_t index) {
    if (index >= 0 && index < m_tabs->GetPageCount()) m_tabs->ActivateTab(index);
}

int32_t ServiceSettingsPageWidget::ActiveSubTab() const {
    return m_tabs->GetActiveTab();
}

// An empty text, or a page without a message service, shows nothing.
void ServiceSettingsPageWidget::Show(const std::string& text) {
    if (logic().Context().messages && !text.empty()) logic().Context().messages->Show(text, radurad::mb::kOk);
}

// Without a message service the answer is no, so a deletion that could not be confirmed does not
// take place.
bool ServiceSettingsPageWidget::Ask(const std::string& key) {
    radurad::MessageBoxService* boxes = logic().Context().messages;
    return boxes && boxes->Show(schema::GetTranslatedText(key.c_str()),
                                radurad::mb::kYesNo | radurad::mb::kIconQuestion) == radurad::mb::kIdYes;
}

// ---- rows

CCallRouteEntry* ServiceSettingsPageWidget::RouteOfRow(int mode, int row) {
    // The row's item id, not the row number, is the entry's index: after a sort the two differ.
    // The pointer is good only until entries are added, deleted or replaced.
    const int id = RouteModel(mode).GetItemId(row);
    return id < 0 ? nullptr : logic().Working().GetCallRouting().GetEntry(id, mode);
}

CHolidayEntry* ServiceSettingsPageWidget::HolidayEntryOfRow(int row) {
    const int id = HolidayModel().GetItemId(row);
    return id < 0 ? nullptr : logic().Working().GetHolidays().GetEntry(id);
}

// Gives -1 also for a row whose id no longer names a holiday, so a result of 0 or more can be used
// as an index.
int ServiceSettingsPageWidget::HolidayOfRow(int row) {
    return HolidayEntryOfRow(row) ? HolidayModel().GetItemId(row) : -1;
}

// Gives the rows in the order the grid walks them, from the first on. The delete commands depend
// on this when they go through the list backwards. With orCurrentRow false, no selection means an
// empty list.
std::vector<int> ServiceSettingsPageWidget::SelectedRows(const controls::CGridModel& grid, bool orCurrentRow) {
    std::vector<int> rows;
    for (int r = grid.GetNextSelectedRow(-1, 2); r >= 0; r = grid.GetNextSelectedRow(r, 2)) rows.push_back(r);
    // No row selected: the row with the keyboard focus.
    if (rows.empty() && orCurrentRow) {
        int row = -1;
        grid.GetCurrentCell(&row, nullptr);
        if (row >= 0) rows.push_back(row);
    }
    return rows;
}

// Rebuilds one kind's grid from the working copy. The open editor is dropped, not saved, because
// the row it edits is about to go.
void ServiceSettingsPageWidget::FillRouting(int mode) {
    controls::CGridModel& grid = RouteModel(mode);
    m_routeGrids[mode]->EndEdit(false);
    grid.DeleteAllRows();
    const int count = logic().Working().GetCallRouting().GetEntryCount(mode);
    // Rows are added in entry order to an emptied grid, so that each row's item id equals its
    // entry's index. BindRoute finds the entry through that id.
    for (int i = 0; i < count; ++i) BindRoute(mode, grid.InsertCallbackRow());
    // Sorted once at the end, when every row has its texts; an unbound row would have nothing to
    // be placed by.
    grid.SortByColumn(nullptr);
}

// Ties a row's cells to the entry its id names now. It is also called again after an edit or a
// delete, because the transfer texts are plain copies and do not follow the entry.
void ServiceSettingsPageWidget::BindRoute(int mode, int row) {
    controls::CGridModel& grid = RouteModel(mode);
    const CCallRouteEntry* entry = RouteOfRow(mode, row);
    if (!entry) return;
    const int id = grid.GetItemId(row);
    // The number takes no paste; the description is the other value cell.
    for (int c = 0; c < 2; ++c)
        if (!RootChild(entry->tree, c) || !grid.SetCellNode(row, c, Binding(id, c))) return;
    // The flag is added to those SetCellNode left on the cell. The transfer cells below have no
    // node, so their flags are simply set.
    grid.SetCellFlags(row, 0, static_cast<uint16_t>(grid.GetCellFlags(row, 0) | controls::GCF_NOVALUE));
    // The transfers are shown only.
    for (int c = 2; c < kRouteColumns; ++c) {
        grid.SetItemText(row, c, TransferText(entry->tree, c));
        grid.SetCellFlags(row, c, controls::GCF_NOVALUE);
    }
}

void ServiceSettingsPageWidget::FillHolidays() {
    controls::CGridModel& grid = HolidayModel();
    m_holidayGrid->EndEdit(false);
    grid.DeleteAllRows();
    const int count = logic().Working().GetHolidays().GetCount();
    // As with the routes, insertion order gives each row the id of its holiday; sorting before the
    // end would gain nothing.
    for (int i = 0; i < count; ++i) BindHoliday(grid.InsertCallbackRow());
    grid.SortByColumn(nullptr);
}

void ServiceSettingsPageWidget::BindHoliday(int row) {
    controls::CGridModel& grid = HolidayModel();
    const int id = grid.GetItemId(row);
    // Checked before the loop, which uses the entry without testing it again.
    if (!HolidayEntryOfRow(row)) return;
    HolidayTabLogic& tab = logic().Holidays();
    for (int c = 0; c < HolidayTabLogic::kColumns; ++c) {
        if (c == holidays::kServiceGroup) {
            // The service is shown only.
            grid.SetItemText(row, c, tab.ServiceText(id));
            grid.SetCellFlags(row, c, controls::GCF_NOVALUE);
            continue;
        }
        // The column number is the child's place under the root. The service column has no single
        // node to show and was handled above.
        CParametersNode* node = RootChild(tab.Entry(id)->tree, c);
        if (!node || !grid.SetCellNode(row, c, Binding(id, c))) return;
        // Comes after SetCellNode, since the text replaces what the cell would show for its node.
        // The binding stays, so the cell can still be edited.
        if (HoldsNoDate(node->GetParameterDescriptor()))
            grid.SetCellText(row, c, schema::GetTranslatedText("IDNotSet"));
    }
    // The name takes no paste.
    grid.SetCellFlags(row, 0, static_cast<uint16_t>(grid.GetCellFlags(row, 0) | controls::GCF_NOVALUE));
}

// Takes all three kinds, not just the one shown: a grid hidden by the combo may still hold edits.
void ServiceSettingsPageWidget::CommitGrids() {
    for (controls::CGridListCtrl* grid : {m_routeGrids[0], m_routeGrids[1], m_routeGrids[2], m_holidayGrid})
        grid->Grid()->CommitAll();
}

// ---- the grids' notifications

controls::NotifyAnswer ServiceSettingsPageWidget::OnRouteNotify(int mode, controls::CParametersCtrlNotify& n) {
    if (n.kind == controls::kNotifyValueChanging) {
        // The three kinds' change flags must be neighbouring bits in mode order: mode 0 gives
        // kCallerId itself, mode 2 the bit two places higher.
        if (logic().Context().markChanged) logic().Context().markChanged(change3::kCallerId << mode);
        return std::nullopt;
    }
    if (n.kind != controls::kNotifyValidate || !n.node) return std::nullopt;
    if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
    // Column 0 holds the number node of the kind.
    if (n.column == 0) {
        const std::string label = schema::GetTranslatedText(kModeLabelKeys[mode]);
        if (n.text.empty()) return schema::FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_12", {label});
        // Another row showing the number (this kind only).
        const controls::CGridModel& grid = RouteModel(mode);
        // Compares the texts shown, so a number edited in another row counts before it is
        // committed. The edited row is skipped: keeping its own number is no clash.
        for (int r = 0; r < grid.GetItemCount(); ++r)
            if (r != n.row && grid.GetItemText(r, 0) == n.text)
                return schema::FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_13", {label});
    }
    // Reached by the description and by a number that is neither empty nor repeated; the schema's
    // own check has the last word.
    if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SERVICES))
        return r->text;
    return std::nullopt;
}

// Same course as for the routes, without a test for repeated values: two holidays may carry the
// same text here.
controls::NotifyAnswer ServiceSettingsPageWidget::OnHolidayNotify(controls::CParametersCtrlNotify& n) {
    if (n.kind == controls::kNotifyValueChanging) {
        if (logic().Context().markChanged) logic().Context().markChanged(change3::kHolidays);
        return std::nullopt;
    }
    if (n.kind != controls::kNotifyValidate || !n.node) return std::nullopt;
    if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
    if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SERVICES))
        return r->text;
    return std::nullopt;
}

// ---- commands

void ServiceSettingsPageWidget::UpdateButtons() {
    // Edit takes the current cell's row; Delete takes the rows Delete acts on
    // (a holiday is deleted only when its row is shown selected).
    auto update = [](QPushButton*(&buttons)[3], const controls::CGridModel& grid, bool deleteTakesCurrentRow) {
        int row = -1;
        grid.GetCurrentCell(&row, nullptr);
        // Add stays on even when no more entries fit; the add commands then show the limit's text,
        // which tells the user why.
        buttons[0]->setEnabled(true);
        buttons[1]->setEnabled(!SelectedRows(grid, deleteTakesCurrentRow).empty());
        buttons[2]->setEnabled(row >= 0);
    };
    // Reads the shown kind's grid only. The hidden grids' signals lead here too, but do not change
    // what the buttons act on.
    update(m_routeButtons, RouteModel(logic().Routing().Mode()), true);
    update(m_holidayButtons, HolidayModel(), false);
}

namespace {

// The sub-tab of the custom services: the only one the Edit menu reaches.
constexpr int kCustomServiceSubTab = 3;

// Names the commands this page decides on itself; any other command goes straight to the base
// class.
bool IsEditCommand(uint32_t id) {
    namespace cmd = radurad::cmd;
    return id == cmd::kEditUndo || id == cmd::kEditCut || id == cmd::kEditCopy || id == cmd::kEditPaste ||
           id == cmd::kEditSelectAll || id == cmd::kEditDelete;
}

}  // namespace

// On this page the Edit menu copies, cuts and pastes on the custom-service
// tab only, through the tab's own commands; its other items are off on
// every tab. The routing and holiday grids copy, paste and undo with their
// own keys.
bool ServiceSettingsPageWidget::EditMenuReachesTab(uint32_t id) const {
    namespace cmd = radurad::cmd;
    return m_tabs->GetActiveTab() == kCustomServiceSubTab &&
           (id == cmd::kEditCopy || id == cmd::kEditCut || id == cmd::kEditPaste);
}

// Gives false, meaning off, for an Edit command that cannot act here, and leaves the rest to the
// base class.
std::optional<bool> ServiceSettingsPageWidget::PageCommandState(uint32_t id) {
    if (IsEditCommand(id) && !EditMenuReachesTab(id)) return false;
    return TabPageOf::PageCommandState(id);
}

// Uses the same test as PageCommandState, so a command shown as off is not carried out when it
// arrives by another way. True reports it as handled.
bool ServiceSettingsPageWidget::OnPageCommand(uint32_t id) {
    // An Edit command that is off here does nothing (none reaches a tab).
    if (IsEditCommand(id) && !EditMenuReachesTab(id)) return true;
    return TabPageOf::OnPageCommand(id);
}

// Only watches the double click. The event is passed on as usual, so the grid still gets it.
bool ServiceSettingsPageWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_holidayGrid->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // The grid opens the cell's editor first; then the holiday's dialog
        // edits the row, as the Edit button does.
        const QModelIndex hit = m_holidayGrid->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        const controls::CGridModel& grid = HolidayModel();
        if (hit.isValid() && grid.GetSelectedRowCount() <= (hit.column() == 0 ? grid.GetColumnCount() : 0)) {
            // The id is kept instead of the row, because closing the editor or a sort may move the
            // row before the timer fires.
            const int id = grid.GetItemId(hit.row());
            // Put off until the grid has finished with this double click. With the page as
            // context, the call is dropped if the page is destroyed first.
            QTimer::singleShot(0, this, [this, id] {
                const int row = HolidayModel().GetRowOfItemId(id);
                if (row < 0) return;
                int current = -1, display = -1;
                HolidayModel().GetCurrentCell(&current, &display);
                // EditHoliday works on the current cell, so that is moved to the clicked holiday
                // if needed. The display column is kept; with no current cell, -1 becomes 0.
                if (current != row) HolidayModel().SetCurrentCell(row, std::max(display, 0), false);
                EditHoliday();
            });
        }
    }
    return TabPageOf::eventFilter(watched, e);
}

namespace {
// A routing entry's dialog: the service settings' checks on every value and
// the entry check of the shown kind (caller ID, DID, PIN) on OK.
void PrepareRoutingDialog(TreeEditDialog& dialog, int mode) {
    dialog.SetValidationMask(schema::VALIDATE_SERVICES);
    // Mode 0 becomes kind 1, mode 2 becomes kind 3: RoutingKind must list caller ID, DID and PIN
    // in that order from 1 on.
    dialog.SetRoutingCheck(static_cast<mailboxes::RoutingKind>(mode + 1));
    dialog.SetHelpPath("data/15.htm#pg50_200pg-te0087");
}
// A holiday's dialog: the service settings' checks and the holiday check.
void PrepareHolidayDialog(TreeEditDialog& dialog) {
    dialog.SetValidationMask(schema::VALIDATE_SERVICES);
    dialog.SetHolidayCheck();
    dialog.SetHelpPath("data/15.htm#pg50_200pg-te0088");
}
}  // namespace

// Limit, dialog, entry, row: the row is inserted only after the logic has taken the entry, so a
// cancel or refusal leaves the grid unchanged.
void ServiceSettingsPageWidget::AddRoute() {
    RoutingTabLogic& tab = logic().Routing();
    const int mode = tab.Mode();
    controls::CGridListCtrl* view = m_routeGrids[mode];
    std::string refusal = tab.AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    // The numbers the grid shows are the ones the dialog's check compares.
    if (!view->EndEdit(true)) return;
    // CheckNumber asks the logic and not the grid, so numbers still pending in the cells have to
    // reach the entries before the dialog opens.
    view->Grid()->CommitAll();
    TreeEditDialog dialog(
        tab.NewEntryTree(), QString(),
        [&tab](const CParametersTree& tree) { return tab.CheckNumber(EntryValue(tree, 0), -1); },
        logic().Context().messages, this);
    PrepareRoutingDialog(dialog, mode);
    if (dialog.exec() != QDialog::Accepted) return;
    // The logic may still refuse after OK; then no row is added and the reason is shown.
    refusal = tab.AddEntry(dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    controls::CGridModel& grid = *view->Grid();
    // Must directly follow the added entry: the row's new id is taken to be that entry's index
    // when BindRoute looks it up.
    const int row = grid.InsertCallbackRow();
    BindRoute(mode, row);
    grid.SetCurrentCell(row, 0, true);
    view->setFocus();
}

void ServiceSettingsPageWidget::EditRoute() {
    RoutingTabLogic& tab = logic().Routing();
    const int mode = tab.Mode();
    controls::CGridListCtrl* view = m_routeGrids[mode];
    controls::CGridModel& grid = *view->Grid();
    int row = -1;
    grid.GetCurrentCell(&row, nullptr);
    CCallRouteEntry* entry = RouteOfRow(mode, row);
    if (!entry) return;
    // A value that is refused keeps its editor, and the dialog does not open on top of it.
    if (!view->EndEdit(true)) return;
    const int index = grid.GetItemId(row);
    tab.SelectMode(mode);
    grid.CommitAll();
    // The entry's own index goes to CheckNumber, where AddRoute passes -1: an entry may keep its
    // number without clashing with itself.
    TreeEditDialog dialog(
        entry->tree, QString(),
        [&tab, index](const CParametersTree& tree) { return tab.CheckNumber(EntryValue(tree, 0), index); },
        logic().Context().messages, this);
    PrepareRoutingDialog(dialog, mode);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string refusal = tab.EditEntry(index, dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    // The row is found again by id, since the dialog ran an event loop and the row may have moved.
    // Rebinding renews the transfer texts.
    BindRoute(mode, grid.GetRowOfItemId(index));
}

void ServiceSettingsPageWidget::DeleteRoutes() {
    RoutingTabLogic& tab = logic().Routing();
    const int mode = tab.Mode();
    controls::CGridListCtrl* view = m_routeGrids[mode];
    controls::CGridModel& grid = *view->Grid();
    // The selection is tested first, so the question is not asked when there is nothing to delete.
    if (SelectedRows(grid, true).empty() || !Ask("IDMsgTabCallerIDDIDPINRoutingPage_cpp1")) return;
    view->EndEdit(false);
    // The rows left are bound again below: their edited values go into the
    // entries first.
    grid.CommitAll();
    // Collected after the question and the commit, so the list fits the grid as it is now.
    const std::vector<int> rows = SelectedRows(grid, true);
    tab.SelectMode(mode);
    // From the last row up: each row's id is its entry's place, and both
    // shift together below the deleted one.
    view->setUpdatesEnabled(false);
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        // Read in every turn, not collected beforehand, because earlier deletions lower the ids
        // behind them: once entry 1 of 0 to 3 is gone, the row of entry 3 answers to 2.
        const int id = grid.GetItemId(*r);
        if (id < 0) continue;
        tab.DeleteEntries({id});
        grid.DeleteRow(*r);
    }
    // The cells still name the ids the rows had.
    for (int r = 0; r < grid.GetItemCount(); ++r) BindRoute(mode, r);
    // Painting was off because, between the deletions and the rebinding, cells name ids that are
    // no longer theirs.
    view->setUpdatesEnabled(true);
}

void ServiceSettingsPageWidget::AddHoliday() {
    HolidayTabLogic& tab = logic().Holidays();
    std::string refusal = tab.AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    // No check function is passed, as holidays have no number to compare; PrepareHolidayDialog
    // turns on the holiday check instead.
    TreeEditDialog dialog(tab.NewHolidayTree(), QString(), {}, logic().Context().messages, this);
    PrepareHolidayDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    refusal = tab.AddHoliday(dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    controls::CGridModel& grid = HolidayModel();
    // The id outlives the sort below, the row number does not. A holiday inserted as row 5 may
    // move to row 2 by its start date and is still found for SetCurrentCell.
    const int id = grid.GetItemId(grid.InsertCallbackRow());
    BindHoliday(grid.GetRowOfItemId(id));
    m_holidayGrid->setFocus();
    grid.SortByColumn(nullptr);
    grid.SetCurrentCell(grid.GetRowOfItemId(id), 0, true);
}

void ServiceSettingsPageWidget::EditHoliday() {
    HolidayTabLogic& tab = logic().Holidays();
    controls::CGridModel& grid = HolidayModel();
    int row = -1;
    grid.GetCurrentCell(&row, nullptr);
    CHolidayEntry* entry = HolidayEntryOfRow(row);
    if (!entry) return;
    if (!m_holidayGrid->EndEdit(true)) return;
    const int id = grid.GetItemId(row);
    // This row is enough: no other holiday is compared, so edits pending elsewhere can wait for
    // CommitGrids.
    grid.CommitRow(row);
    TreeEditDialog dialog(entry->tree, QString(), {}, logic().Context().messages, this);
    PrepareHolidayDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    tab.EditHoliday(id, dialog.Result());
    BindHoliday(grid.GetRowOfItemId(id));
    // The dialog may have changed the value the grid is sorted by.
    grid.SortByColumn(nullptr);
}

void ServiceSettingsPageWidget::DeleteHolidays() {
    controls::CGridModel& grid = HolidayModel();
    // The selected rows only: the current cell alone names no holiday to
    // delete (the button is off then).
    if (SelectedRows(grid, false).empty() || !Ask("IDMsgTabHolidaySettingsPage_cpp2")) return;
    m_holidayGrid->EndEdit(false);
    // The remaining rows are bound again below, which would discard their pending edits if these
    // were not in the entries by then.
    grid.CommitAll();
    const std::vector<int> rows = SelectedRows(grid, false);
    m_holidayGrid->setUpdatesEnabled(false);
    // Backwards, so that deleting a row does not shift the rows still to be deleted. The id is
    // read in each turn, as in DeleteRoutes.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        const int id = grid.GetItemId(*r);
        if (id < 0) continue;
        logic().Holidays().DeleteHolidays({id});
        grid.DeleteRow(*r);
    }
    // Every row again from the holiday its id names now (the cells still
    // name the ids the rows had).
    for (int r = 0; r < grid.GetItemCount(); ++r) BindHoliday(r);
    grid.SortByColumn(nullptr);
    m_holidayGrid->setUpdatesEnabled(true);
}

// Keeps text and state together: the link is on for an enabled operator's mailbox item, and off
// for any other node, a null one or one without a descriptor.
void ServiceSettingsPageWidget::ShowParameterLink(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    m_linkEnabled = d && !d->IsDisabled() && d->GetID() == kOperatorMailboxNodeId;
    m_link->setText(ServiceSettingsTr(m_linkEnabled ? "IDEditMailboxSettings" : "IDNothingToEdit"));
    m_link->SetLinkEnabled(m_linkEnabled);
}

// True means that the node holds a new list. The caller marks the page changed on that alone, so
// cancel and a failed write both give false.
bool ServiceSettingsPageWidget::EditAlternateExtensions(CParametersNode* node) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    radurad::CStringPairList list;
    ReadAlternateExtensionList(*d, list);  // a damaged list starts empty
    mailboxes::CAlternateExtensionsDialog dialog(list, logic().Context().messages, m_hooks.mailboxes, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Writing happens after OK, so a cancelled dialog leaves the descriptor untouched.
    if (!WriteAlternateExtensionList(*d, list)) {
        Show(schema::GetTranslatedText("IDMsgTabServiceSettingsParamsPage_cpp1"));
        return false;
    }
    return true;
}

// Works once per working copy: m_parametersShown stops a later visit to the tab from overwriting
// what was typed there.
void ServiceSettingsPageWidget::FillParameters() {
    if (m_parametersShown) return;
    // Mailbox numbers on this tree are as long as the system's.
    LimitMailboxNumberItems(logic().Working().GetTree(),
                            m_hooks.numberLength ? m_hooks.numberLength() : logic().Context().mailboxNumberLength);
    if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
    // Handed over after the length limit has been put on the mailbox items, so the tree starts out
    // with the limit in place.
    m_tree->SetParametersTree(&logic().Working().GetTree());
    m_tree->expandToDepth(1);
    m_parametersShown = true;
    // A tree filled anew has none of the items the link named.
    ShowParameterLink(SelectedParameter());
}

const CParametersNode* ServiceSettingsPageWidget::SelectedParameter() const {
    // The current index may lie in another column of the row; the first column's index is the one
    // asked for the node.
    const QModelIndex at = m_tree->currentIndex().siblingAtColumn(0);
    return at.isValid() ? m_tree->TreeModel()->GetItemNode(at) : nullptr;
}

// Reads the tree into a copy, checks that copy and only then assigns it. Each return of false
// leaves the working copy's parameters as they were.
bool ServiceSettingsPageWidget::TakeParameters() {
    // A tree not filled from this working copy has nothing to give; the parameters already there
    // stand.
    if (!m_parametersShown) return true;
    if (!m_tree->EndEdit(true)) {
        // Brings up the tab with the refused value, since a commit can be started from any other
        // one.
        m_tabs->ActivateTab(2);
        return false;
    }
    std::unique_ptr<CParametersTree> values = m_tree->TreeModel()->GetParametersTree();
    if (!values) return false;
    // Values set without the tree's editor tell no one: compare instead.
    auto image = [](CParametersTree& tree) {
        // Both trees are saved to memory and their bytes compared, which catches a change in any
        // saved value without walking the nodes.
        CMemoryStream m(true);
        tree.Save(m.GetStream());
        return m.GetContent();
    };
    // The day operator's extension is checked even when nobody edited it.
    static constexpr const char* kDayOperator =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
    if (CParametersNode* node = values->GetParameterNodeByID(kDayOperator)) {
        // A node without a descriptor is checked as an empty text.
        std::string text =
            node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetValueAsString().str() : std::string();
        if (schema::ValidateResult r = GetValidateParams().Validate(node, text, schema::VALIDATE_SERVICES)) {
            m_tabs->ActivateTab(2);
            // The node is the copy's: its item is found by its path.
            const QModelIndex item = m_tree->TreeModel()->FindItemByPath(kDayOperator);
            // Selects the refused item, so the user sees which value the message is about.
            if (item.isValid()) m_tree->setCurrentIndex(item);
            Show(r->text);
            return false;
        }
    }
    // The alternate extensions may have come to clash since they were typed.
    if (const std::string refusal = CheckAlternateExtensions(*values); !refusal.empty()) {
        m_tabs->ActivateTab(2);
        Show(refusal);
        return false;
    }
    // Has to come before the assignment below; afterwards the two trees would be equal and no
    // change would be found.
    if (image(*values) != image(logic().Working().GetTree()) && logic().Context().markChanged)
        logic().Context().markChanged(change3::kParameters);
    // Assigned into the existing tree object, so references to the working tree remain good.
    logic().Working().GetTree() = *values;
    return true;
}

}  // namespace settingspages
