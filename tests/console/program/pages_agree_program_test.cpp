// Pages used together in the real console against the simulated unit, as an
// administrator uses them: a mailbox deleted on the mailbox page leaves no
// table on the unit naming it, whether the pages of those tables are open or
// not, and off line no table of the saved parameter file names it; a class
// of service changed in the mailbox sheet survives the class-of-service
// page's Apply; the sheet's duplicate checks skip the edited mailbox after a
// sort; the holiday and routing entry dialogs and the security page's
// password dialog refuse what their rules refuse, and nothing of it reaches
// the unit.
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/cut_texts.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/ports/port_trunk_document.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/tables/call_routing.h"
#include "console/tables/custom_service_refs.h"
#include "console/tables/holidays.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/editors/services/qt/callflow_canvas_widget.h"
#include "console/controls/models/list_model.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/editors/system/qt/security_page_widget.h"
#include "console/schema/security_trees.h"
#include "console/schema/schema_text.h"
#include "console/text/text_format.h"
#include "console/schema/system_parameters.h"
#include "console/shell/commands.h"
#include "console/common/sheet_placement.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/foundation/bcd.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

using unitsim::Bytes;

constexpr const char* kGone = "115";
constexpr uint32_t kGoneNumber = 115;
// The service group whose night mode interviews the mailbox.
constexpr int kInterviewGroup = 2;

struct CallFlowView;

class console_programPagesAgree : public programtest::InProcessConsole {
protected:
    // Opens the service settings' custom-service tab and waits for its flow.
    CallFlowView ShowCallFlow();
    // The pointer moves onto the canvas's client point and rests there, as
    // the window system reports it to the console's window.
    static void RestPointerOn(QWidget* canvas, const QPoint& at);
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The lines go off line for a mailbox write.
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
    }
    std::shared_ptr<void> m_maintenance;

    static std::unique_ptr<_ADMIEX> AdmiOf(const Bytes& table) {
        auto admi = std::make_unique<_ADMIEX>();
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
        admi->version = 10;
        return admi;
    }

    // Mailbox kGone is named by a service group's interview, a DID route, a
    // custom-service menu and a mailbox group of its own; all of it is
    // written to the unit first.
    void SeedReferences() {
        radurad::CRaduradDoc* doc = Document();
        CTrunkPortParams* set = ports::DocumentPortTrunkServices(*doc);
        ASSERT_NE(set, nullptr);
        CParametersTree& t = set->GetServiceGroup(kInterviewGroup)->tree;
        CParametersNode* incoming = t.GetChild(t.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForNight"), 1);
        ASSERT_NE(incoming, nullptr);
        t.SetRadioCheck(t.GetChildItem(incoming), 2);
        t.GetChild(incoming, 2)->GetParameterDescriptor()->SetValue(kGone);
        doc->SetGroupDirty(radurad::group::kPortTrunkServices, 1);
        ASSERT_EQ(doc->WriteChangedGroup(radurad::group::kPortTrunkServices), 1);

        ASSERT_TRUE(doc->EnsureGroupRead(radurad::group::kServiceSettings));
        CServiceSettings& settings = doc->Groups().ServiceSettings();
        CCallRouting& routing = settings.GetCallRouting();
        routing.SelectKind(1);
        auto entry = std::make_unique<CCallRouteEntry>();
        entry->tree = g_DidRouteTemplate;
        entry->isNew = 1;
        CParametersNode* root = entry->tree.GetRootItem();
        entry->tree.GetChild(root, 0)->GetParameterDescriptor()->SetValue("7115");
        CParametersNode* day = entry->tree.GetChild(root, routing::kFirstTransferGroup);
        entry->tree.SetRadioCheck(entry->tree.GetChildItem(day), routing::kMailboxOption)
            ->GetParameterDescriptor()
            ->SetValue(kGone);
        routing.AddEntry(std::move(entry));
        unsigned char* menu = settings.GetCustomServiceTable();
        menu[0] = 0;
        menu[45] = customservice::kToMailbox;
        StringToBCD(menu + 60, kGone, 4);
        doc->SetGroupDirty(radurad::group::kServiceSettings, radurad::dirty3::kAll);
        ASSERT_EQ(doc->WriteChangedGroup(radurad::group::kServiceSettings), 1);

        ASSERT_TRUE(doc->EnsureGroupRead(radurad::group::kSystemParameters));
        CSystemParameters* system = doc->Sets().System();
        ASSERT_NE(system, nullptr);
        std::vector<bool> used(20, false);
        for (int g = 0; g < system->GetMailboxGroupCount(); ++g)
            if (system->GetMailboxGroup(g)->value1 >= 0) used[system->GetMailboxGroup(g)->value1] = true;
        int slot = 0;
        while (slot < 20 && used[slot]) ++slot;
        ASSERT_LT(slot, 20);
        int number = 950;
        while (doc->Groups().Mailboxes().FindByNumber(std::to_string(number)) >= 0 ||
               system->FindMailboxGroup(std::to_string(number)) >= 0)
            ++number;
        auto group = std::make_unique<CSystemGroup>();
        SetGroupNumber(*group, std::to_string(number));
        SetGroupName(*group, "Only the gone one");
        group->value1 = slot;
        group->value2 = 1;
        CMemberRecord* member = group->members.Add();
        member->mailboxNumber = kGone;
        member->slot = 0;
        system->AddMailboxGroup(std::move(group));
        doc->SetGroupDirty(radurad::group::kSystemParameters, radurad::dirty4::kMailboxGroups);
        ASSERT_EQ(doc->WriteChangedGroup(radurad::group::kSystemParameters), 1);
        ASSERT_TRUE(WaitIdle());
        m_group = std::to_string(number);
    }

    // The unit's tables that still name the mailbox.
    std::vector<std::string> UnitTablesNaming(uint32_t n) {
        std::vector<std::string> out;
        CEncoderDecoder& codec = Document()->Groups().Codec();
        const std::optional<Bytes> admin = Unit().table(radurad::unit_table::kAdministration);
        EXPECT_TRUE(admin.has_value());
        if (!admin) return out;
        const auto admi = AdmiOf(*admin);
        CTrunkPortParams ports;
        if (ports.Decode(&codec, admi.get()) == 1 && ports.RemoveDeletedMailboxes({n}) > 0)
            out.push_back("port and trunk services");
        CServiceSettings settings;
        if (settings.DecodeTree(&codec, admi.get()) == 1 && settings.RemoveMissingMailboxes({n}) > 0)
            out.push_back("operators");
        for (int kind = 0; kind < routing::kKinds; ++kind) {
            const std::optional<Bytes> table = Unit().table(radurad::unit_table::kCallerIdRouting + kind);
            if (!table || table->size() < 2) continue;
            CCallRouting routes;
            routes.SelectKind(kind);
            const uint32_t count = (*table)[0] | ((*table)[1] << 8);
            if (routes.Decode(&codec, table->data() + 2, count) == 1 && routes.RemoveMissingMailboxes({n}) > 0)
                out.push_back("routing " + std::to_string(kind));
        }
        if (std::optional<Bytes> custom = Unit().table(radurad::unit_table::kCustomServices)) {
            Bytes copy = *custom;
            copy.resize(customservice::kTableSize, 0xFF);
            const Bytes before = copy;
            PurgeCustomServiceReferences(copy.data(), {n});
            if (copy != before) out.push_back("custom services");
        }
        if (std::optional<Bytes> groups = Unit().table(radurad::unit_table::kMailboxGroups)) {
            CSystemParameters system;
            EXPECT_EQ(system.DecodeMailboxGroups(codec, TMailboxGroupTable(groups->data(), 10)), 1);
            for (int g = 0; g < system.GetMailboxGroupCount(); ++g) {
                const CSystemGroup* group = system.GetMailboxGroup(g);
                if (m_group == group->number) out.push_back("the emptied group " + m_group);
                for (int m = 0; m < group->members.GetCount(); ++m)
                    if (group->members.GetAt(m)->mailboxNumber == std::to_string(n))
                        out.push_back(std::string("mailbox group ") + group->number);
            }
        }
        return out;
    }

    int RowOf(mailboxes::CMailboxEditorPageWidget* page, const std::string& number) {
        controls::CGridModel& g = page->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.data(g.index(r, 0)).toString().toStdString() == number) return r;
        return -1;
    }

    // Deletes the mailbox on the mailbox page and confirms the page with OK.
    void DeleteOnTheMailboxPage(const std::string& number) {
        ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
        auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
        ASSERT_NE(page, nullptr);
        const int row = RowOf(page, number);
        ASSERT_GE(row, 0);
        controls::CGridListCtrl* view = page->GridView();
        const QModelIndex cell = page->logic().Grid().index(row, 0);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        AnswerBox(text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {number}), "IDYES");
        QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_LT(RowOf(page, number), 0);
        // The seeded references go, and the page says where from.
        AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
        ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
        ASSERT_TRUE(WaitIdle());
    }

    // The box that listed the references a deletion cleared.
    std::string ClearedReferencesBox() {
        const std::string header = radurad::T("IDMsgDeletedMailboxRefsCleared");
        for (const std::string& box : Boxes())
            if (box.find(header) != std::string::npos) return box;
        return {};
    }

    bool UnitHasMailbox(const std::string& number) {
        CMailboxList list;
        EXPECT_TRUE(ReadUnitMailboxes(list));
        return list.FindByNumber(number) >= 0;
    }

    // The document's own tables that still name the mailbox (checked on
    // copies read from a parameter file, so the clean-up may change them).
    std::vector<std::string> DocumentTablesNaming(uint32_t n) {
        std::vector<std::string> out;
        radurad::CRaduradDoc* doc = Document();
        EXPECT_TRUE(doc->EnsureGroupRead(radurad::group::kPortTrunkServices));
        EXPECT_TRUE(doc->EnsureGroupRead(radurad::group::kServiceSettings));
        EXPECT_TRUE(doc->EnsureGroupRead(radurad::group::kSystemParameters));
        if (CTrunkPortParams* set = ports::DocumentPortTrunkServices(*doc); set && set->RemoveDeletedMailboxes({n}) > 0)
            out.push_back("port and trunk services");
        CServiceSettings& settings = doc->Groups().ServiceSettings();
        if (settings.RemoveMissingMailboxes({n}) > 0) out.push_back("operators");
        if (settings.GetCallRouting().RemoveMissingMailboxes({n}) > 0) out.push_back("routing");
        std::vector<unsigned char> custom(settings.GetCustomServiceTable(),
                                          settings.GetCustomServiceTable() + customservice::kTableSize);
        const std::vector<unsigned char> before = custom;
        PurgeCustomServiceReferences(custom.data(), {n});
        if (custom != before) out.push_back("custom services");
        if (CSystemParameters* system = doc->Sets().System()) {
            for (int g = 0; g < system->GetMailboxGroupCount(); ++g) {
                const CSystemGroup* group = system->GetMailboxGroup(g);
                for (int m = 0; m < group->members.GetCount(); ++m)
                    if (group->members.GetAt(m)->mailboxNumber == std::to_string(n))
                        out.push_back(std::string("mailbox group ") + group->number);
            }
        }
        return out;
    }

    // The simulated unit's mailboxes have every incomplete-call option on,
    // the transfer to a covering extension they lack too, which the sheet's
    // OK refuses: the mailbox keeps only "leave a message" in the document.
    void MakeSheetAcceptable(const std::string& number) {
        ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
        ASSERT_TRUE(WaitIdle());
        CMailboxList& list = Document()->Groups().Mailboxes();
        CMailboxRef box = list.GetAt(list.FindByNumber(number));
        ASSERT_FALSE(box.IsNull());
        CParametersTree& tree = box.GetParams()->tree[0];
        for (const char* group :
             {"IDMailboxParam|IDIncompleteCallHandNoAns", "IDMailboxParam|IDIncompleteCallHandBusy"}) {
            CParametersNode* node = tree.GetParameterNodeByID(group);
            ASSERT_NE(node, nullptr);
            int k = 0;
            for (CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c), ++k)
                (*c)->ModifyState(ParamState::kOn, k == 0 ? ParamState::kOn : 0);
        }
        box.GetParams()->changed = 1;
    }

    // Selects the mailbox's row on the mailbox page and presses Edit; fn
    // drives the properties sheet.
    void EditOnTheMailboxPage(mailboxes::CMailboxEditorPageWidget* page, const std::string& number,
                              std::function<void(radurad::CVMPropertySheet*)> fn) {
        const int row = RowOf(page, number);
        ASSERT_GE(row, 0);
        controls::CGridListCtrl* view = page->GridView();
        const QModelIndex cell = page->logic().Grid().index(row, 0);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        OnNextModal([fn](QWidget* w) {
            auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr) << "the properties sheet";
            fn(sheet);
        });
        QTest::mouseClick(page->EditButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    }

    // Types a value into an item of a parameters tree control.
    static void TypeInto(controls::CParametersTreeCtrl& tree, const QModelIndex& item, const QString& value) {
        tree.scrollTo(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
        QApplication::processEvents();
        if (!tree.OpenEditor()) tree.ShowEditor(item);
        auto* line = qobject_cast<QLineEdit*>(tree.OpenEditor());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, value);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }

    std::string m_group;
};

TEST_F(console_programPagesAgree, ADeletedMailboxLeavesNoTableOnTheUnitNamingItWithItsPagesClosed) {
    SeedReferences();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> before = UnitTablesNaming(kGoneNumber);
    ASSERT_EQ(before.size(), 5u) << testing::PrintToString(before);

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(UnitHasMailbox(kGone));
    EXPECT_EQ(UnitTablesNaming(kGoneNumber), std::vector<std::string>{});
}

TEST_F(console_programPagesAgree, ADeletedMailboxLeavesNoTableOnTheUnitNamingItWithItsPagesOpen) {
    SeedReferences();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(UnitTablesNaming(kGoneNumber).size(), 5u);

    // The ports page shows the service group that interviews the mailbox.
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    auto* portsPage = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(portsPage, nullptr);
    portsPage->groupList()->setCurrentRow(kInterviewGroup);
    // The service settings page with its call-flow tab.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings, 3));
    auto* servicePage = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(servicePage, nullptr);
    servicePage->SubTabs()->ActivateTab(3);
    auto* flows = servicePage->findChild<services::CTabCustomServicePage*>();
    ASSERT_NE(flows, nullptr);
    ASSERT_TRUE(WaitFor([&] { return flows->Loaded(); }));
    // The DID entry's day transfer names the mailbox.
    controls::CGridModel* dids = servicePage->RoutingGrid(1)->Grid();
    auto dayTransfer = [&] {
        for (int r = 0; r < dids->GetItemCount(); ++r)
            if (dids->GetItemText(r, 0) == "7115") return dids->GetItemText(r, routing::kFirstTransferGroup);
        return std::string("no entry");
    };
    EXPECT_NE(dayTransfer().find(kGone), std::string::npos) << dayTransfer();

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UnitTablesNaming(kGoneNumber), std::vector<std::string>{});
    // The open page's grid shows the transfer gone.
    EXPECT_EQ(dayTransfer(), text::GetTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_06"));

    // The open pages, edited and confirmed afterwards, write nothing that
    // names it again.
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    QTest::mouseClick(portsPage->portButton(), Qt::LeftButton);
    QTest::mouseClick(portsPage->singleButton(), Qt::LeftButton);
    portsPage->singleNumber()->setValue(5);
    portsPage->groupChoice()->setCurrentIndex(1);
    QTest::mouseClick(portsPage->assignButton(), Qt::LeftButton);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(UnitHasMailbox(kGone));
    EXPECT_EQ(UnitTablesNaming(kGoneNumber), std::vector<std::string>{});
}

// A holiday that gives callers the deleted mailbox as its interview mailbox
// falls back to the automated attendant, and an operator that names it is
// emptied: in the service page held open over the deletion as on the unit,
// and the page's own OK afterwards writes neither back.
TEST_F(console_programPagesAgree, ADeletedMailboxLeavesNoHolidayOrOperatorNamingItWithTheServicePageOpen) {
    constexpr const char* kDayOperator =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo2|IDOperatorMailboxNo";
    radurad::CRaduradDoc* doc = Document();
    ASSERT_TRUE(doc->EnsureGroupRead(radurad::group::kServiceSettings));
    ASSERT_TRUE(WaitIdle());
    CServiceSettings& settings = doc->Groups().ServiceSettings();
    // The unit's Leap day (record 2) interviews callers.
    int leap = -1;
    for (int i = 0; i < settings.GetHolidays().GetCount(); ++i)
        if (settings.GetHolidays().GetEntry(i)->slot == 2) leap = i;
    ASSERT_GE(leap, 0);
    CParametersTree& holiday = *settings.GetHolidays().GetTree(leap);
    CParametersNode* service = holiday.GetChild(holiday.GetRootItem(), holidays::kServiceGroup);
    ASSERT_NE(service, nullptr);
    holiday.SetRadioCheck(holiday.GetChildItem(service), holidays::kInterviewOption)
        ->GetParameterDescriptor()
        ->SetValue(kGone);
    CParameterDescriptor* op = settings.GetTree().GetParameterDescriptorByID(kDayOperator);
    ASSERT_NE(op, nullptr);
    op->SetValue(kGone);
    doc->SetGroupDirty(radurad::group::kServiceSettings, radurad::dirty3::kHolidays | radurad::dirty3::kServiceTree);
    ASSERT_EQ(doc->WriteChangedGroup(radurad::group::kServiceSettings), 1);
    ASSERT_TRUE(WaitIdle());

    // What the unit holds: Leap day's service and the operator's mailbox.
    auto unitHolds = [&]() -> std::pair<std::string, std::string> {
        const std::optional<Bytes> admin = Unit().table(radurad::unit_table::kAdministration);
        if (!admin) return {"no table", ""};
        CServiceSettings unit;
        if (unit.DecodeTree(&doc->Groups().Codec(), AdmiOf(*admin).get()) != 1) return {"no decode", ""};
        std::string leapService = "no Leap day";
        for (int i = 0; i < unit.GetHolidays().GetCount(); ++i) {
            if (unit.GetHolidays().GetEntry(i)->slot != 2) continue;
            CParametersTree& t = *unit.GetHolidays().GetTree(i);
            int position = -1;
            CParametersNode* on =
                t.GetRadioCheck(t.GetChildItem(t.GetChild(t.GetRootItem(), holidays::kServiceGroup)), &position);
            leapService = std::to_string(position) + ":" + (*on)->GetValueAsString().str();
        }
        CParameterDescriptor* d = unit.GetTree().GetParameterDescriptorByID(kDayOperator);
        return {leapService, d ? d->GetValueAsString().str() : "no operator"};
    };
    ASSERT_EQ(unitHolds(),
              std::make_pair(std::to_string(holidays::kInterviewOption) + ":" + kGone, std::string(kGone)));

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridModel* grid = page->HolidayGrid()->Grid();
    auto leapServiceShown = [&] {
        for (int r = 0; r < grid->GetItemCount(); ++r)
            if (grid->GetItemText(r, 0) == "Leap day") return grid->GetItemText(r, holidays::kServiceGroup);
        return std::string("no row");
    };
    EXPECT_NE(leapServiceShown().find(kGone), std::string::npos) << leapServiceShown();

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    const std::string box = ClearedReferencesBox();
    EXPECT_NE(box.find(radurad::T("IDMsgDeletedMailboxRefsHolidays")), std::string::npos) << box;
    EXPECT_NE(box.find(radurad::T("IDMsgDeletedMailboxRefsServiceTree")), std::string::npos) << box;
    const std::pair<std::string, std::string> cleaned{std::to_string(holidays::kAttendantOption) + ":", ""};
    EXPECT_EQ(unitHolds(), cleaned);

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    EXPECT_EQ(leapServiceShown(), "Automated Attendant Service");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(unitHolds(), cleaned);
}

// Key 1 of custom service 1 (a menu) transfers to the mailbox. Deleted with
// the call-flow tab open, the node shows what the unit then holds (the key
// gone, not ticked with no operation), the same after the flow's own Apply,
// and the deletion says which references it cleared.
TEST_F(console_programPagesAgree, ACallFlowKeyClearedByADeletionShowsWhatTheUnitHolds) {
    SeedReferences();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings, 3));
    auto* servicePage = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(servicePage, nullptr);
    servicePage->SubTabs()->ActivateTab(3);
    auto* flows = servicePage->findChild<services::CTabCustomServicePage*>();
    ASSERT_NE(flows, nullptr);
    ASSERT_TRUE(WaitFor([&] { return flows->Loaded(); }));
    constexpr int kMenu = 1, kKey = 1;
    auto shownEntry = [&](const customservice::CCustomServiceEditor::NodeList& nodes) -> const customservice::FunctionEntry* {
        for (const auto& node : nodes)
            if (node->m_number == kMenu) return &node->m_entries[kKey];
        return nullptr;
    };
    const customservice::FunctionEntry* before = shownEntry(flows->canvas()->Canvas().Nodes());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->shown, 1);
    EXPECT_NE(before->label.find(kGone), std::string::npos) << before->label;

    // What the unit holds, drawn as the flow draws it.
    auto unitFlow = [&](customservice::CCustomServiceEditor& model) {
        std::optional<Bytes> table = Unit().table(radurad::unit_table::kCustomServices);
        std::optional<Bytes> outside = Unit().table(radurad::unit_table::kOutsideNumbers);
        ASSERT_TRUE(table && outside);
        table->resize(customservice::kTableSize, 0xFF);
        outside->resize(customservice::kOutsideTableSize, 0xFF);
        ASSERT_TRUE(model.DecodeCustomServices(*table, *outside));
    };
    // Every node of the tab shows its entries as the unit's table draws them.
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        customservice::CCustomServiceEditor unit;
        unitFlow(unit);
        ASSERT_FALSE(HasFatalFailure());
        const auto& shown = flows->canvas()->Canvas().Nodes();
        ASSERT_EQ(shown.size(), unit.Nodes().size());
        for (const auto& node : shown) {
            const customservice::CFunction* held = unit.FindNode(node->m_number);
            ASSERT_NE(held, nullptr) << node->m_number;
            for (size_t e = 0; e < node->m_entries.size(); ++e) {
                EXPECT_EQ(node->m_entries[e].shown, held->m_entries[e].shown) << node->m_number << "/" << e;
                if (node->m_entries[e].shown)
                    EXPECT_EQ(node->m_entries[e].label, held->m_entries[e].label) << node->m_number << "/" << e;
            }
        }
        const customservice::FunctionEntry* key = shownEntry(shown);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->shown, 0) << key->label;
    };

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    agree("after the deletion");
    {
        // The freed key has the text of a freed key and no target.
        const customservice::FunctionEntry* key = shownEntry(flows->canvas()->Canvas().Nodes());
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->label, schema::FormatTranslatedText("IDMessageTabCustomServicePage_18", {"1"}));
        EXPECT_EQ(key->linked, 0);
    }
    const std::string box = ClearedReferencesBox();
    EXPECT_NE(box.find(DescribeClearedReference({kMenu, 0, kKey + 1, kGoneNumber, 0})), std::string::npos) << box;
    EXPECT_NE(box.find(radurad::T("IDMsgDeletedMailboxRefsGroups")), std::string::npos) << box;

    // The flow's own Apply writes what it shows.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    agree("after the flow's Apply");
}

// The custom-service tab's canvas, shown, with its two scroll bars.
struct CallFlowView {
    QWidget* canvas = nullptr;
    customservice::CEditorWnd* editor = nullptr;
    QScrollBar* vertical = nullptr;
    QScrollBar* horizontal = nullptr;
    // The canvas's client area: the widget less the bars.
    int ClientWidth() const { return canvas->width() - vertical->width(); }
    int ClientHeight() const { return canvas->height() - horizontal->height(); }
};

CallFlowView console_programPagesAgree::ShowCallFlow() {
    CallFlowView view;
    EXPECT_TRUE(ShowPage(radurad::page::kServiceSettings, 3));
    auto* servicePage = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    EXPECT_NE(servicePage, nullptr);
    if (!servicePage) return view;
    servicePage->SubTabs()->ActivateTab(3);
    auto* flows = servicePage->findChild<services::CTabCustomServicePage*>();
    EXPECT_NE(flows, nullptr);
    if (!flows) return view;
    EXPECT_TRUE(WaitFor([&] { return flows->Loaded() && flows->isVisible(); }));
    view.canvas = flows->canvas();
    view.editor = &flows->canvas()->Canvas();
    EXPECT_FALSE(view.editor->Nodes().empty());
    for (QScrollBar* bar : view.canvas->findChildren<QScrollBar*>())
        (bar->orientation() == Qt::Vertical ? view.vertical : view.horizontal) = bar;
    EXPECT_TRUE(view.vertical && view.horizontal);
    return view;
}

void console_programPagesAgree::RestPointerOn(QWidget* canvas, const QPoint& at) {
    QWindow* handle = canvas->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    for (const QPoint& p : {at - QPoint(3, 0), at}) QTest::mouseMove(handle, handle->mapFromGlobal(canvas->mapToGlobal(p)));
}

// The tip that shows while the pointer rests on a menu node names the node's
// prompt language as the node's sheet does, not "(unknown)".
TEST_F(console_programPagesAgree, TheCallFlowTipNamesTheMenuNodesPromptLanguage) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.editor);
    customservice::CEditorWnd& editor = *view.editor;
    int number = 0;
    for (const auto& node : editor.Nodes())
        if (node->m_kind == 0) {
            number = node->m_number;
            break;
        }
    ASSERT_GT(number, 0) << "the unit's flow has a menu node";
    // The node brought into view as the service list's click does.
    ASSERT_TRUE(editor.ScrollToNode(number));
    view.canvas->update();
    QApplication::processEvents();
    QPoint at;
    for (const auto& [n, r] : editor.VisibleTools())
        if (n == number) at = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_FALSE(at.isNull()) << "the menu node is shown";
    RestPointerOn(view.canvas, at);
    auto* canvas = qobject_cast<customservice::CallFlowCanvasWidget*>(view.canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(WaitFor([&] { return canvas->NodeTip() && canvas->NodeTip()->isVisible(); }, 5000));
    auto* text = canvas->NodeTip()->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    const std::string tip = text->text().toStdString();
    const std::string unknown = "(unknown)";
    EXPECT_EQ(tip.find(unknown), std::string::npos) << tip;
    canvas->NodeTip()->hide();
}

// The pointer resting on a node the user brought into view with a click on
// its row in the services list shows the node's tip: the information icon
// beside the title that names the node's kind and number, the node's text
// below.
TEST_F(console_programPagesAgree, TheCallFlowTipShowsTheInformationIconBesideItsTitle) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.editor);
    customservice::CEditorWnd& editor = *view.editor;
    auto* canvas = qobject_cast<customservice::CallFlowCanvasWidget*>(view.canvas);
    ASSERT_NE(canvas, nullptr);
    auto* services = view.canvas->parentWidget()->findChild<QTreeWidget*>(QStringLiteral("1234"));
    ASSERT_NE(services, nullptr);
    ASSERT_GT(services->topLevelItemCount(), 0);
    // The last service listed: the view opens on the canvas's centre, away from it.
    QTreeWidgetItem* row = services->topLevelItem(services->topLevelItemCount() - 1);
    const int number = row->text(0).toInt();
    const customservice::CFunction* node = editor.FindNode(number);
    ASSERT_NE(node, nullptr);
    services->scrollToItem(row);
    QTest::mouseClick(services->viewport(), Qt::LeftButton, {}, services->visualItemRect(row).center());
    ASSERT_TRUE(WaitFor([&] { return editor.IsNodeInView(number); }, 5000)) << "the click brings the node into view";
    QPoint at, outside;
    for (const auto& [n, r] : editor.VisibleTools())
        if (n == number) {
            at = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            outside = QPoint(r.left - 4, at.y());
        }
    ASSERT_FALSE(at.isNull());
    QWidget* window = view.canvas->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The pointer moves onto the node and rests there (as the window system
    // reports it, which wakes the tips up).
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    for (const QPoint& p : {at - QPoint(3, 0), at})
        QTest::mouseMove(handle, handle->mapFromGlobal(view.canvas->mapToGlobal(p)));
    ASSERT_TRUE(WaitFor([&] { return canvas->NodeTip() && canvas->NodeTip()->isVisible(); }, 5000)) << "no tip shows";
    QWidget* tip = canvas->NodeTip();
    Grab(tip, "call_flow_node_tip");
    auto* icon = tip->findChild<QLabel*>(QStringLiteral("icon"));
    auto* title = tip->findChild<QLabel*>(QStringLiteral("title"));
    auto* text = tip->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_TRUE(icon && title && text);

    // The icon is the style's information icon, left of the title.
    const int side = view.canvas->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QImage information = view.canvas->style()
                                   ->standardIcon(QStyle::SP_MessageBoxInformation)
                                   .pixmap(side, side)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(information.isNull());
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), information);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_LT(icon->geometry().right(), title->geometry().left());
    // The title names the node's kind and number, in bold; the node's text
    // as the canvas gives it stands below.
    const std::string expected = schema::FormatTranslatedText(customservice::ToolTitleKey(node->m_kind), {number});
    EXPECT_EQ(title->text().toStdString(), expected);
    EXPECT_TRUE(title->font().bold());
    const std::vector<std::string> languages =
        canvas->promptLanguages ? canvas->promptLanguages() : std::vector<std::string>{};
    const QString body = controls::ToDisplayText(editor.ToolText(number, languages)).remove(QLatin1Char('\r'));
    ASSERT_FALSE(body.trimmed().isEmpty());
    EXPECT_EQ(text->text(), body);
    EXPECT_TRUE(text->isVisible());
    EXPECT_GT(text->geometry().top(), title->geometry().bottom());
    EXPECT_LE(tip->width(), 500);

    // The pointer leaves the node: the tip goes.
    QTest::mouseMove(handle, handle->mapFromGlobal(view.canvas->mapToGlobal(outside)));
    EXPECT_TRUE(WaitFor([&] { return !tip->isVisible(); }, 5000)) << "the tip stays after the pointer left";
}

// While another program's window is active, the pointer resting on a node
// still shows the node's tip, and the tip takes nothing from that window. The
// tip is a balloon: a rounded body and a narrow stem whose point lies on the
// node, at the pointer. Resting on a lit connector dot of the node shows no
// tip.
TEST_F(console_programPagesAgree, TheCallFlowTipShowsOverAnotherActiveWindowAsABalloonPointingAtTheNode) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.editor);
    customservice::CEditorWnd& editor = *view.editor;
    auto* canvas = qobject_cast<customservice::CallFlowCanvasWidget*>(view.canvas);
    ASSERT_NE(canvas, nullptr);
    // A node with a link: its connector dot is drawn in the links' blue.
    ASSERT_FALSE(editor.Links().empty()) << "the unit's flow has a link";
    const int number = editor.Links().front().source;
    const customservice::CFunction* node = editor.FindNode(number);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(editor.ScrollToNode(number));
    view.canvas->update();
    QApplication::processEvents();
    customservice::Rect r{};
    for (const auto& [n, rect] : editor.VisibleTools())
        if (n == number) r = rect;
    ASSERT_LT(r.left, r.right) << "the node is shown";
    QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QPoint dot;
    for (int y = r.top; y < r.bottom && dot.isNull(); ++y)
        for (int x = r.left; x < r.right && dot.isNull(); ++x) {
            const customservice::Point c = editor.ToCanvas({x, y});
            if ((editor.Canvas().pixel(c.x, c.y) & 0xFFFFFF) == customservice::canvascolour::kLink) dot = QPoint(x, y);
        }
    ASSERT_FALSE(dot.isNull()) << "the node shows its connector dot";

    // Another program's window takes the activation from the console.
    QWidget* window = view.canvas->window();
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.resize(160, 90);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window->isActiveWindow());

    // On the lit dot: no tip, however long the pointer rests.
    RestPointerOn(view.canvas, dot);
    ASSERT_TRUE(editor.HotActive()) << "the dot lights up";
    QTest::qWait(1500);
    EXPECT_FALSE(canvas->NodeTip() && canvas->NodeTip()->isVisible()) << "a tip shows over the lit dot";

    // On the node's middle: its tip shows, and the other window stays active;
    // with the pointer near the screen's bottom, the balloon opens above the
    // pointer instead.
    const QRect room = window->screen()->availableGeometry();
    struct Placement {
        const char* name;
        bool nearBottom;
    };
    for (const Placement& placement : {Placement{"room below the pointer", false}, Placement{"near the screen's bottom", true}}) {
        SCOPED_TRACE(placement.name);
        if (placement.nearBottom) {
            // The console's window, no longer maximized, moved down by as much
            // as brings the pointer on the node just above the screen's bottom.
            const QRect to = window->geometry().translated(0, room.bottom() - 30 - view.canvas->mapToGlobal(middle).y());
            window->showNormal();
            window->setGeometry(to);
            ASSERT_TRUE(WaitFor([&] { return !window->isMaximized() && window->geometry() == to; }, 3000));
            // Its resize centred the view again: the node brought back into
            // view once the layout settled.
            ASSERT_TRUE(WaitFor(
                [&] {
                    QApplication::processEvents();
                    if (!editor.IsNodeInView(number)) editor.ScrollToNode(number);
                    QApplication::processEvents();
                    return editor.IsNodeInView(number);
                },
                3000));
            r = {};
            for (const auto& [n, rect] : editor.VisibleTools())
                if (n == number) r = rect;
            ASSERT_LT(r.left, r.right) << "the node is shown";
            middle = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            ASSERT_TRUE(room.contains(view.canvas->mapToGlobal(middle)));
        }
        const QPoint pointer = view.canvas->mapToGlobal(middle);
        RestPointerOn(view.canvas, middle);
        ASSERT_FALSE(editor.HotActive());
        ASSERT_TRUE(WaitFor([&] { return canvas->NodeTip() && canvas->NodeTip()->isVisible(); }, 5000))
            << "no tip shows while the console's window is not active";
        QWidget* tip = canvas->NodeTip();
        auto* title = tip->findChild<QLabel*>(QStringLiteral("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(),
                  schema::FormatTranslatedText(customservice::ToolTitleKey(node->m_kind), {number}));
        EXPECT_TRUE(other.isActiveWindow());
        EXPECT_FALSE(window->isActiveWindow());
        EXPECT_FALSE(tip->isActiveWindow());
        EXPECT_TRUE(room.contains(tip->geometry())) << "the tip leaves the screen";
        if (placement.nearBottom) ASSERT_GT(pointer.y() + tip->height(), room.bottom()) << "the tip has room below";

        // The picture of the tip as it shows: its pixels within the window's
        // shape; what lies outside the balloon is cut away or transparent.
        Grab(tip, placement.nearBottom ? "call_flow_balloon_tip_above" : "call_flow_balloon_tip");
        const QImage picture = tip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        const qreal ratio = picture.devicePixelRatio();
        const QRegion shape = tip->mask();
        ASSERT_FALSE(shape.isEmpty()) << "the tip's window has no shape";
        auto shown = [&](int x, int y) {
            return qAlpha(picture.pixel(x, y)) > 0 && shape.contains(QPointF(x / ratio, y / ratio).toPoint());
        };
        // The first and last painted column of a row (first < 0: none).
        auto painted = [&](int y) {
            std::pair<int, int> run{-1, -1};
            for (int x = 0; x < picture.width(); ++x)
                if (shown(x, y)) run = {run.first < 0 ? x : run.first, x};
            return run;
        };
        auto width = [&](int y) {
            const auto [first, last] = painted(y);
            return first < 0 ? 0 : last - first + 1;
        };
        int top = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            if (width(y) > 0) {
                if (top < 0) top = y;
                bottom = y;
            }
        ASSERT_GE(top, 0) << "the tip paints nothing";
        // The stem ends in a point at one end; the body's edge is wide at the other.
        const bool stemUp = width(top) < width(bottom);
        EXPECT_EQ(stemUp, !placement.nearBottom) << "the balloon opens on the wrong side of the pointer";
        const int pointRow = stemUp ? top : bottom, edgeRow = stemUp ? bottom : top;
        EXPECT_LE(width(pointRow), 4) << "no stem: the tip is a rectangle";
        EXPECT_GE(width(edgeRow), picture.width() / 2);
        // Some rows into the stem it is still far narrower than the body.
        EXPECT_LT(width(stemUp ? pointRow + 6 : pointRow - 6), picture.width() / 4);
        // The body's corners are rounded off.
        EXPECT_FALSE(shown(0, edgeRow));
        EXPECT_FALSE(shown(picture.width() - 1, edgeRow));
        // The stem's point lies on the node, at the pointer.
        const auto [first, last] = painted(pointRow);
        const QPoint point = tip->mapToGlobal(QPointF((first + last) / 2.0 / ratio, pointRow / ratio).toPoint());
        EXPECT_LE((point - pointer).manhattanLength(), 3)
            << "point " << point.x() << "," << point.y() << " pointer " << pointer.x() << "," << pointer.y();
        const QRect onScreen(view.canvas->mapToGlobal(QPoint(r.left, r.top)), QSize(r.right - r.left, r.bottom - r.top));
        EXPECT_TRUE(onScreen.contains(point));

        // The pointer leaves the node: the tip goes.
        RestPointerOn(view.canvas, QPoint(r.left - 4, middle.y()));
        EXPECT_TRUE(WaitFor([&] { return !tip->isVisible(); }, 5000)) << "the tip stays after the pointer left";
    }
}

// Whatever the user scrolled to, a resize of the window puts the view back at
// the centre of the 3000 x 3000 canvas; the bars follow.
TEST_F(console_programPagesAgree, EveryResizeOfTheCallFlowPutsTheViewAtTheCanvasCentre) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.vertical && view.horizontal);
    QWidget* canvas = view.canvas;
    customservice::CEditorWnd& editor = *view.editor;
    auto expectCentred = [&](const char* when) {
        const int cx = view.ClientWidth(), cy = view.ClientHeight();
        EXPECT_EQ(editor.HorizontalPos(), 1500 - cx / 2) << when;
        EXPECT_EQ(editor.VerticalPos(), 1500 - cy / 2) << when;
        EXPECT_EQ(view.horizontal->value(), editor.HorizontalPos()) << when;
        EXPECT_EQ(view.vertical->value(), editor.VerticalPos()) << when;
        EXPECT_EQ(view.horizontal->pageStep(), cx - 1) << when;
        EXPECT_EQ(view.vertical->pageStep(), cy - 1) << when;
        EXPECT_EQ(view.vertical->minimum(), 1) << when;
        // The canvas point in the middle of the client area is its centre.
        const customservice::Point middle = editor.ToCanvas({cx / 2, cy / 2});
        EXPECT_NEAR(middle.x, 1500, 1) << when;
        EXPECT_NEAR(middle.y, 1500, 1) << when;
    };
    expectCentred("opened");
    // Two notches of the wheel down and a click on the horizontal bar's
    // trough right of its thumb.
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    for (int notch = 0; notch < 2; ++notch) {
        QWheelEvent wheel(middle, canvas->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    QTest::mouseClick(view.horizontal, Qt::LeftButton, {},
                      QPoint(view.horizontal->width() - view.horizontal->height() - 4, view.horizontal->height() / 2));
    ASSERT_GT(editor.VerticalPos(), 1500 - view.ClientHeight() / 2) << "the wheel scrolled";
    ASSERT_GT(editor.HorizontalPos(), 1500 - view.ClientWidth() / 2) << "the bar scrolled";
    // The window made larger, then back to its size.
    QWidget* window = canvas->window();
    const QSize size = window->size();
    for (const QSize& to : {size + QSize(200, 150), size}) {
        window->resize(to);
        ASSERT_TRUE(WaitFor([&] { return window->size() == to; }, 3000));
        QApplication::processEvents();
        expectCentred(to == size ? "back to its size" : "larger");
    }
}

// A click on an arrow of a bar moves the view a tenth of the bar's page, the
// way the arrow points; after a resize the step follows the new page.
TEST_F(console_programPagesAgree, TheCallFlowBarsArrowsMoveTheViewATenthOfItsPage) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.vertical && view.horizontal);
    customservice::CEditorWnd& editor = *view.editor;
    auto clickArrow = [](QScrollBar* bar, QStyle::SubControl arrow) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
        const QRect at = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
        ASSERT_TRUE(at.isValid());
        QTest::mouseClick(bar, Qt::LeftButton, {}, at.center());
    };
    struct Arrow {
        const char* name;
        QScrollBar* bar;
        QStyle::SubControl control;
        int direction;
        std::function<int()> position;
        std::function<int()> page;  // the client extent less one
    };
    const std::vector<Arrow> arrows = {
        {"down", view.vertical, QStyle::SC_ScrollBarAddLine, 1, [&] { return editor.VerticalPos(); },
         [&] { return view.ClientHeight() - 1; }},
        {"up", view.vertical, QStyle::SC_ScrollBarSubLine, -1, [&] { return editor.VerticalPos(); },
         [&] { return view.ClientHeight() - 1; }},
        {"right", view.horizontal, QStyle::SC_ScrollBarAddLine, 1, [&] { return editor.HorizontalPos(); },
         [&] { return view.ClientWidth() - 1; }},
        {"left", view.horizontal, QStyle::SC_ScrollBarSubLine, -1, [&] { return editor.HorizontalPos(); },
         [&] { return view.ClientWidth() - 1; }},
    };
    QWidget* window = view.canvas->window();
    const QSize size = window->size();
    for (const QSize& to : {size, size + QSize(200, 150)}) {
        if (window->size() != to) {
            window->resize(to);
            ASSERT_TRUE(WaitFor([&] { return window->size() == to; }, 3000));
            QApplication::processEvents();
        }
        for (const Arrow& arrow : arrows) {
            const int before = arrow.position();
            clickArrow(arrow.bar, arrow.control);
            QApplication::processEvents();
            EXPECT_EQ(arrow.position(), before + arrow.direction * (arrow.page() / 10))
                << arrow.name << " at " << to.width() << "x" << to.height();
            EXPECT_EQ(arrow.bar->value(), arrow.position()) << arrow.name;
        }
    }
    window->resize(size);
}

// Scrolled to its end, by clicks on a bar's trough or by the wheel, the view
// shows the canvas's last column and row, never blank past them; a right
// click on a bar opens no menu at all.
TEST_F(console_programPagesAgree, TheCallFlowScrollsToTheCanvasEndAndItsBarsHaveNoMenu) {
    CallFlowView view = ShowCallFlow();
    ASSERT_TRUE(view.canvas && view.vertical && view.horizontal);
    customservice::CEditorWnd& editor = *view.editor;
    struct Road {
        const char* name;
        std::function<void()> step;
        std::function<int()> position;
        std::function<int()> client;
        QScrollBar* bar;
    };
    const QPointF middle(view.canvas->width() / 2.0, view.canvas->height() / 2.0);
    const std::vector<Road> roads = {
        {"vertical trough",
         [&] {
             QTest::mouseClick(view.vertical, Qt::LeftButton, {},
                               QPoint(view.vertical->width() / 2, view.vertical->height() - view.vertical->width() - 4));
         },
         [&] { return editor.VerticalPos(); }, [&] { return view.ClientHeight(); }, view.vertical},
        {"horizontal trough",
         [&] {
             QTest::mouseClick(view.horizontal, Qt::LeftButton, {},
                               QPoint(view.horizontal->width() - view.horizontal->height() - 4,
                                      view.horizontal->height() / 2));
         },
         [&] { return editor.HorizontalPos(); }, [&] { return view.ClientWidth(); }, view.horizontal},
        {"wheel down",
         [&] {
             QWheelEvent wheel(middle, view.canvas->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view.canvas, &wheel);
         },
         [&] { return editor.VerticalPos(); }, [&] { return view.ClientHeight(); }, view.vertical},
    };
    for (const Road& road : roads) {
        // Far more steps than the canvas needs to reach its end.
        for (int step = 0; step < 200; ++step) road.step();
        QApplication::processEvents();
        const int last = road.position() - 1 + road.client() - 1;  // canvas index of the last shown pixel
        EXPECT_EQ(last, customservice::CEditorWnd::kWidth - 1) << road.name;
        EXPECT_EQ(road.bar->value(), road.position()) << road.name;
        EXPECT_EQ(road.bar->maximum(), road.position()) << road.name;
    }
    // A right click on either bar: no pop-up opens (a menu that did would be closed again).
    for (QScrollBar* bar : {view.vertical, view.horizontal}) {
        QWidget* opened = nullptr;
        QTimer::singleShot(300, [&] {
            opened = QApplication::activePopupWidget();
            if (opened) opened->close();
        });
        // Through the window, as the window system delivers a click.
        QTest::mouseClick(bar->window()->windowHandle(), Qt::RightButton, {},
                          bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() / 2)));
        QTest::qWait(500);
        EXPECT_EQ(opened, nullptr) << (bar == view.vertical ? "vertical" : "horizontal");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// Mailboxes that name the deleted one in their own fields: 101 in its first
// distribution list, 103 as its auto-forwarding, 105 as the target of its
// first personal custom service key. The box of the deletion names each
// mailbox and field beside the tables' places, and the unit's mailboxes,
// read back, no longer name it.
TEST_F(console_programPagesAgree, TheDeletionsBoxNamesEveryMailboxFieldItEmptied) {
    SeedReferences();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    CMailboxList& list = Document()->Groups().Mailboxes();
    auto held = [&](const char* number) {
        CMailboxRef box = list.GetAt(list.FindByNumber(number));
        EXPECT_FALSE(box.IsNull()) << number;
        return box;
    };
    const char* const kListPath = "IDPDL|IDPDLNo1|IDPersonalDistributionListMembers";
    {
        CMailboxRef box = held("101");
        ASSERT_FALSE(box.IsNull());
        CParameterDescriptor* members = box.GetParams()->tree[0].GetParameterDescriptorByID(kListPath);
        ASSERT_NE(members, nullptr);
        CMemberRecordList records;
        if (CMemoryStream* s = members->GetUserStream(false); s && !s->IsNull()) ASSERT_TRUE(records.Load(s->GetStream()));
        records.Add()->mailboxNumber = kGone;
        ASSERT_TRUE(records.Save(members->CreateUserStream()->GetStream()));
        box.GetParams()->changed = 1;
    }
    {
        CMailboxRef box = held("103");
        ASSERT_FALSE(box.IsNull());
        box.GetParams()->tree[0].GetParameterDescriptorByID("IDAutoFwd|IDAutoFwdMailboxNumber")->SetValue(kGone);
        box.GetParams()->changed = 1;
    }
    std::string keyField;
    {
        CMailboxRef box = held("105");
        ASSERT_FALSE(box.IsNull());
        CParametersTree& t2 = box.GetParams()->tree[2];
        CParametersNode* key = t2.GetChild(t2.GetRootItem(), 0);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->GetParameterDescriptor()->SetSelectedEnum(0, true));
        t2.GetChildItem(key)->GetParameterDescriptor()->SetValue(kGone);
        box.GetParams()->changed = 1;
        keyField = radurad::T("IDPersCustService") + ", " + key->GetName().str();
    }
    Document()->MarkGroupDirty(radurad::group::kMailboxes);
    ASSERT_EQ(Document()->WriteChangedGroup(radurad::group::kMailboxes), 1);
    ASSERT_TRUE(WaitIdle());

    // The unit's mailboxes' fields that name the mailbox: (mailbox, field).
    auto unitFieldsNaming = [&](const std::string& gone) {
        std::vector<std::pair<std::string, std::string>> out;
        CMailboxList unit;
        EXPECT_TRUE(ReadUnitMailboxes(unit));
        for (int i = 0; i < unit.GetCount(); ++i) {
            CMailboxRef box = unit.GetAt(i);
            if (box.IsNull()) continue;
            const std::string number = unit.GetFieldText(i, CMailboxList::kNumber);
            CParametersTree& t0 = box.GetParams()->tree[0];
            for (int l = 1; l <= 4; ++l) {
                const std::string path = "IDPDL|IDPDLNo" + std::to_string(l) + "|IDPersonalDistributionListMembers";
                CMemoryStream* s = t0.GetParameterDescriptorByID(path.c_str())->GetUserStream(false);
                CMemberRecordList members;
                if (s && !s->IsNull() && members.Load(s->GetStream()))
                    for (int m = 0; m < members.GetCount(); ++m)
                        if (members.GetAt(m)->mailboxNumber == gone) out.push_back({number, "list " + std::to_string(l)});
            }
            if (mailboxes::ValueAt(t0, "IDAutoFwd|IDAutoFwdMailboxNumber") == gone) out.push_back({number, "forwarding"});
            CParametersTree& t2 = box.GetParams()->tree[2];
            int k = 0;
            for (CParametersNode* key = t2.GetChildItem(t2.GetRootItem()); key && k < 8;
                 key = t2.GetNextSiblingItem(key), ++k)
                if (key->GetParameterDescriptor()->GetSelectedEnum() == 0 && t2.GetChildItem(key) &&
                    t2.GetChildItem(key)->GetParameterDescriptor()->GetValueAsString().str() == gone)
                    out.push_back({number, "key " + std::to_string(k)});
        }
        return out;
    };
    const auto before = unitFieldsNaming(kGone);
    for (const auto& field : {std::pair<std::string, std::string>{"101", "list 1"}, {"103", "forwarding"}, {"105", "key 0"}})
        EXPECT_NE(std::find(before.begin(), before.end(), field), before.end()) << field.first << " " << field.second;

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    const std::string box = ClearedReferencesBox();
    std::vector<std::string> lines;
    {
        std::istringstream in(box);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("- ", 0) == 0) lines.push_back(line.substr(2));
    }
    auto listed = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    const std::string none = radurad::T("IDMessagemailboxparametersCpp04");
    for (const std::string& line :
         {DescribeClearedMailboxReference({"101", radurad::T("IDPDL") + ", " + radurad::T("IDPDLNo1"), kGone, ""}),
          DescribeClearedMailboxReference({"103", radurad::T("IDAutoFwd"), kGone, ""}),
          DescribeClearedMailboxReference({"105", keyField, kGone, none})})
        EXPECT_TRUE(listed(line)) << line << "\nin:\n" << box;
    // Every mailbox of the unit that named it has its line, and the tables' places are there too.
    for (const auto& [number, field] : before) {
        const std::string sample = DescribeClearedMailboxReference({number, "", "", ""});
        const std::string prefix = sample.substr(0, sample.find(number) + number.size()) + ",";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
            << number << " " << field << "\nin:\n" << box;
    }
    EXPECT_NE(box.find(radurad::T("IDMsgDeletedMailboxRefsGroups")), std::string::npos) << box;
    EXPECT_NE(box.find(radurad::T("IDMsgDeletedMailboxRefsRouting")), std::string::npos) << box;
    EXPECT_EQ(unitFieldsNaming(kGone), (std::vector<std::pair<std::string, std::string>>{}));
    EXPECT_FALSE(UnitHasMailbox(kGone));
}

// The mailbox sheet shows its rows' names and values whole: the password's
// "Password (minimum password length to 16 digits)" and its link "Click to
// change the password" beside it, and every other row it shows.
TEST_F(console_programPagesAgree, TheMailboxSheetShowsItsNamesAndValuesWhole) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    bool looked = false;
    EditOnTheMailboxPage(page, "104", [&](radurad::CVMPropertySheet* sheet) {
        auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(params, nullptr);
        ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeCtrl* tree = params->treeCtrl();
        const QModelIndex password = params->model()->FindItemByPath("IDMailboxParam|IDMbxPassword");
        ASSERT_TRUE(password.isValid());
        tree->scrollTo(password);
        // The sheet grows to the width its rows ask for once they are shown:
        // the tree, its value column with it, lies inside the sheet.
        auto treeInside = [&] { return tree->mapTo(sheet, QPoint(tree->width(), 0)).x() <= sheet->width(); };
        EXPECT_TRUE(WaitFor(treeInside, 3000)) << tree->width() << " wide in a sheet " << sheet->width() << " wide";
        const QFontMetrics fm(tree->font());
        const QString name = password.data(Qt::DisplayRole).toString();
        const QString value = password.siblingAtColumn(1).data(Qt::DisplayRole).toString();
        EXPECT_EQ(name.toStdString(), radurad::T("IDMbxPassword"));
        EXPECT_EQ(value.toStdString(), radurad::T("IDClickTochangePass"));
        const QRect nameRect = tree->visualRect(password), valueRect = tree->visualRect(password.siblingAtColumn(1));
        EXPECT_GE(nameRect.width(), fm.horizontalAdvance(name)) << name.toStdString();
        EXPECT_GE(valueRect.width(), fm.horizontalAdvance(value)) << value.toStdString();
        EXPECT_LE(valueRect.right(), tree->viewport()->width());
        EXPECT_LE(tree->viewport()->mapTo(sheet, valueRect.topLeft()).x() + fm.horizontalAdvance(value), sheet->width());
        const std::vector<std::string> cut = controls::FindCutTexts(sheet);
        EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
        Grab(sheet, "mailbox_sheet_whole_texts");
        looked = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    EXPECT_TRUE(looked);
}

// The holiday and routing entry dialogs run their entry checks on OK: a
// holiday with neither start nor end and a route to the mailbox option
// without a number are refused with their messages and never stored.
TEST_F(console_programPagesAgree, EntryDialogsRefuseAHolidayWithoutDatesAndARouteToNoMailbox) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto pressOk = [](QWidget* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };

    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 1));
    const int routes = page->RoutingGrid(1)->Grid()->GetItemCount();
    bool refused = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->SetRootChildValue(0, "7002"));
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        // The entry's rows are named as a person reads them, and show whole.
        EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "DID Number");
        EXPECT_EQ(model->index(0, 0, model->index(0, 0)).data().toString().toStdString(), "DID No. (Up to 20 digits)");
        {
            const std::vector<std::string> cut = controls::FindCutTexts(dialog);
            EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
        }
        const QModelIndex day = model->index(routing::kFirstTransferGroup, 0, model->index(0, 0));
        ASSERT_TRUE(model->setData(model->index(routing::kMailboxOption, 0, day), Qt::Checked, Qt::CheckStateRole));
        AnswerBox(text::GetTranslatedText("IDMessageEditParametersDlgCpp06"), "IDOK");
        pressOk(dialog);
        refused = dialog->isVisible();
        if (refused) if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refused);
    EXPECT_EQ(page->RoutingGrid(1)->Grid()->GetItemCount(), routes);

    page->SubTabs()->ActivateTab(1);
    const int holidays = page->HolidayGrid()->Grid()->GetItemCount();
    refused = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetRootChildValue(0, "No day at all");
        AnswerBox(text::GetTranslatedText("IDMsgEditParametersDlg_cpp3"), "IDOK");
        pressOk(dialog);
        refused = dialog->isVisible();
        if (refused) if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refused);
    EXPECT_EQ(page->HolidayGrid()->Grid()->GetItemCount(), holidays);

    // Nothing of it reaches the unit.
    const std::optional<Bytes> didBefore = Unit().table(radurad::unit_table::kDidRouting);
    const std::optional<Bytes> adminBefore = Unit().table(radurad::unit_table::kAdministration);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Unit().table(radurad::unit_table::kDidRouting), didBefore);
    EXPECT_EQ(Unit().table(radurad::unit_table::kAdministration), adminBefore);
}

// The security page changes the administrator's password in the mailbox
// password dialog's administrator mode: a backslash is refused, an empty
// password is asked about first; nothing reaches the unit.
TEST_F(console_programPagesAgree, TheAdministratorPasswordFollowsTheMailboxPasswordDialogsRules) {
    ASSERT_TRUE(ShowPage(radurad::page::kSecurity));
    auto* page = qobject_cast<syspages::SecurityPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const std::optional<Bytes> before = Unit().table(radurad::unit_table::kAdministration);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDAdmin|IDAdministratorPassword");
    ASSERT_TRUE(item.isValid());

    bool seen = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<mailboxes::CMailboxPasswordDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // A backslash: the validator's text and the mode's key.
        QTest::keyClicks(dialog->passwordEdit(), "a\\b");
        QTest::keyClicks(dialog->confirmationEdit(), "a\\b");
        AnswerBox(text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp02"), "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        // A blank is a printable character of an administrator password.
        dialog->passwordEdit()->clear();
        dialog->confirmationEdit()->clear();
        // Empty: asked first; No keeps the dialog open.
        AnswerBox(text::GetTranslatedText("IDMsgMailboxPasswordDlg_cpp2"), "IDNO");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    EXPECT_FALSE(page->ChangePassword(item));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(seen);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Unit().table(radurad::unit_table::kAdministration), before);
}

// A class of service changed in the mailbox sheet (opened from the mailbox
// page) while the class-of-service page is open: that page takes the
// change, and its next Apply writes both its own edit and the sheet's.
TEST_F(console_programPagesAgree, AClassChangedInTheMailboxSheetSurvivesTheClassOfServicePagesApply) {
    const std::string number = "104";
    MakeSheetAcceptable(number);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* cosPage = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(cosPage, nullptr);
    ASSERT_EQ(cosPage->logic().Rows(), 64);

    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    CMailboxList& list = Document()->Groups().Mailboxes();
    const int cls = std::stoi(
        mailboxes::ValueAt(list.GetAt(list.FindByNumber(number)).GetParams()->tree[0], "IDMailboxParam|IDMailboxCOS"));
    ASSERT_GE(cls, 1);
    ASSERT_LE(cls, 60);
    bool edited = false;
    EditOnTheMailboxPage(page, number, [&](radurad::CVMPropertySheet* sheet) {
        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* classPage = sheet->findChild<mailboxes::CosParametersPage*>();
        ASSERT_NE(classPage, nullptr);
        ASSERT_TRUE(WaitFor([&] { return classPage->model()->ItemCount() > 0; }, 5000));
        const QModelIndex name = classPage->model()->FindItemByPath("IDCOS|IDCOSName");
        ASSERT_TRUE(name.isValid());
        TypeInto(*classPage->treeCtrl(), name, "Sheet class");
        EXPECT_TRUE(classPage->Changed());
        edited = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        if (sheet->isVisible()) {
            ADD_FAILURE() << "the sheet refused OK";
            sheet->reject();
        }
    });
    ASSERT_TRUE(edited);
    for (const std::string& b : Boxes()) ADD_FAILURE() << "box: " << b;

    // Back on the class-of-service page: its grid shows the sheet's name;
    // another class is renamed there and the page applied.
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    settingspages::CTabCOSPage& classes = cosPage->logic();
    controls::CGridListCtrl* grid = cosPage->Grid();
    EXPECT_EQ(classes.ClassText(cls - 1, 1), "Sheet class");
    const int other = cls == 1 ? 2 : 0;
    // A click on its name, Enter opens the grid's editor there.
    const int row = classes.RowOfClass(other);
    ASSERT_GE(row, 0);
    grid->MakeCellVisible(row, 1);
    const QModelIndex cell = classes.Grid().index(row, classes.Grid().DisplayColumnOfModel(1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::keyClick(grid, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Page class");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return classes.ClassText(other, 1) == "Page class"; }, 5000));
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    // The unit's table: both names, each in its class's record.
    const std::optional<Bytes> table = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(table.has_value());
    const size_t record = 64;  // one class of service
    auto recordOf = [&](const char* name) {
        const std::string bytes(table->begin(), table->end());
        const size_t at = bytes.find(name);
        return at == std::string::npos ? -1 : static_cast<int>(at / record);
    };
    EXPECT_EQ(recordOf("Sheet class"), cls - 1);
    EXPECT_EQ(recordOf("Page class"), other);
}

// The sheet's duplicate checks skip the edited mailbox by its place in the
// list, whatever the grid's order: after a sort, OK on an unchanged mailbox
// with an auto-login caller ID is taken; another mailbox's caller ID is
// refused with its message.
TEST_F(console_programPagesAgree, TheSheetsCallerIdCheckSkipsTheEditedMailboxAfterASort) {
    const std::string number = "107";
    const std::string other = "104";
    for (const std::string& n : {number, other}) MakeSheetAcceptable(n);
    ASSERT_FALSE(HasFatalFailure());
    CMailboxList& list = Document()->Groups().Mailboxes();
    {
        CMailboxRef box = list.GetAt(list.FindByNumber(number));
        ASSERT_FALSE(box.IsNull());
        CParameterDescriptor* cid = box.GetParams()->tree[0].GetParameterDescriptorByID("IDAutoLogin|IDAlCID1");
        ASSERT_NE(cid, nullptr);
        cid->SetValue("5550107");
        box.GetParams()->changed = 1;
    }
    Document()->MarkGroupDirty(radurad::group::kMailboxes);
    ASSERT_EQ(Document()->WriteChangedGroup(radurad::group::kMailboxes), 1);
    ASSERT_TRUE(WaitIdle());

    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // The user sorts the grid by its first column (twice: descending).
    controls::CGridListCtrl* view = page->GridView();
    QHeaderView* header = view->horizontalHeader();
    for (int i = 0; i < 2 && page->logic().Grid().GetItemId(RowOf(page, number)) == RowOf(page, number); ++i) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        QApplication::processEvents();
    }
    ASSERT_NE(page->logic().Grid().GetItemId(RowOf(page, number)), RowOf(page, number))
        << "the sort moved the row away from its list index";

    const std::string refusal = schema::FormatTranslatedText("IDNewMessageParametersPage14", {std::string("5550107")});
    struct Case {
        std::string mailbox;
        bool taken;
    };
    for (const Case& c : {Case{number, true}, Case{other, false}}) {
        SCOPED_TRACE(c.mailbox);
        bool closed = false;
        EditOnTheMailboxPage(page, c.mailbox, [&](radurad::CVMPropertySheet* sheet) {
            if (!c.taken) {
                auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
                ASSERT_NE(params, nullptr);
                ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
                const QModelIndex item = params->model()->FindItemByPath("IDAutoLogin|IDAlCID1");
                ASSERT_TRUE(item.isValid());
                TypeInto(*params->treeCtrl(), item, "5550107");
                AnswerBox(refusal, "IDOK");
            }
            QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
            ASSERT_TRUE(WaitFor(
                [&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == sheet; },
                5000));
            closed = !sheet->isVisible();
            if (!closed) sheet->reject();
        });
        EXPECT_EQ(closed, c.taken);
    }
    std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1) << testing::PrintToString(boxes);
}

// Off line, a parameter file whose tables name the mailbox: deleted on the
// mailbox page and the file saved, no table of the saved file names it.
TEST_F(console_programPagesAgree, ADeletedMailboxLeavesNoTableOfASavedParameterFileNamingIt) {
    SeedReferences();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(UnitTablesNaming(kGoneNumber).size(), 5u);
    const std::string path = CaseFolder() + "/names_the_gone_mailbox.par";
    std::filesystem::remove(path);
    for (int g : {radurad::group::kMailboxes, radurad::group::kClassesOfService, radurad::group::kPortTrunkServices,
                  radurad::group::kServiceSettings, radurad::group::kSystemParameters})
        ASSERT_TRUE(Document()->EnsureGroupRead(g));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Document()->OnSaveDocument(path));
    ASSERT_TRUE(WaitIdle());

    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    Command(radurad::cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    ASSERT_TRUE(Window().OpenDocumentFile(path));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Document()->IsConnected());
    const std::vector<std::string> named = DocumentTablesNaming(kGoneNumber);
    ASSERT_EQ(named.size(), 4u) << "the file names the mailbox: " << testing::PrintToString(named);
    // Afresh: the check above cleaned the document's sets.
    Document()->SetModifiedFlag(false);
    Command(radurad::cmd::kFileNew);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Window().OpenDocumentFile(path));
    ASSERT_TRUE(WaitIdle());

    DeleteOnTheMailboxPage(kGone);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Document()->OnSaveDocument(path));
    ASSERT_TRUE(WaitIdle());

    Document()->SetModifiedFlag(false);
    Command(radurad::cmd::kFileNew);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Window().OpenDocumentFile(path));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
    EXPECT_LT(Document()->Groups().Mailboxes().FindByNumber(kGone), 0);
    EXPECT_EQ(DocumentTablesNaming(kGoneNumber), std::vector<std::string>{});
}

}  // namespace
