// The PBX parameters of the system parameter page in the real console against
// the simulated unit: a PBX whose remote call-forwarding numbers are shorter
// cuts the mailboxes' longer numbers (on the unit and on the open mailbox
// page), the fax manager item names the mailbox-number length and takes no
// more digits, deleted mailboxes and subtrees edited elsewhere reach the tree
// on show, and the mailbox and class-of-service pages hear of a PBX change.
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/grid_keys.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include <QDialogButtonBox>
#include "console/common/shell_text.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/settingspages/cos_page.h"
#include "console/editors/services/relative_parameters.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/schema/system_parameters.h"
#include "console/document/paths.h"
#include "console/shell/qt/tab_page_adapter.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/codec/admin.h"
#include "core/codec/grouplist.h"
#include "core/codec/orvtables.h"
#include "outside/templates/memstream.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/controls/models/grid_model.h"
#include "tests/console/program/tree_keys.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/wire.h"

#include <set>

namespace {

using syspages::SystemParameterPageWidget;
using unitsim::Bytes;

constexpr const char* kPbxTypePath = "IDPBXParams|IDPBXEnv|IDPBXType";
constexpr const char* kRemoteNumberPath = "IDRemCallFWD|IDRcTelNumber1";

class console_programPbxParameters : public programtest::InProcessConsole {
protected:
    // Extension groups hold extensions that no mailbox has (an extension of
    // a mailbox in an extension group keeps page 4 from being applied).
    void PrepareUnit(unitsim::Simulator& unit) override {
        GroupList groups;
        auto g = std::make_unique<_Group>();
        std::snprintf(g->name, sizeof g->name, "%s", "Sales");
        std::snprintf(g->number, sizeof g->number, "%s", "801");
        for (const char* ext : {"201", "202"}) {
            CMemberRecord* m = g->members.Add();
            m->mailboxNumber = ext;
            m->extension = ext;
        }
        groups.push_back(std::move(g));
        unitsim::Bytes table(ext_grp_lst_inf::kSize, 0xFF);
        ASSERT_EQ(vpcodec::EncodeGroupTable(table.data(), vpcodec::ExtensionGroupLayout(), groups, false, true), 1);
        unit.setTable(unitsim::table::kExtensionGroups, unitsim::kNoKey, table);
        // The lines go off line for a mailbox write.
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
    }
    std::shared_ptr<void> m_maintenance;

    template <class Logic>
    Logic* OpenLogic(int32_t id) {
        radurad::ITabPage* page = View()->logic().FindTabPage(id);
        return page ? dynamic_cast<Logic*>(radurad::CTabPageAdapter::LogicOf(page)) : nullptr;
    }
    bool Apply() { return PressPageButton("ID_PAGE_APPLY") && WaitIdle(); }

    // A PBX type of the unit model with defaults and the first integration
    // mode, other than the one shown, offered by the item, whose remote
    // numbers are short (or long); empty when there is none.
    std::string OtherPbx(SystemParameterPageWidget* page, bool shortNumbers) {
        const QModelIndex item = page->treeModel()->FindItemByPath(kPbxTypePath);
        if (!item.isValid()) return {};
        const std::string current = item.siblingAtColumn(1).data().toString().toStdString();
        std::vector<radurad::pbx::DefaultRowsRecord> rows;
        std::string error;
        if (!radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), rows, error))
            return {};
        const CParameterDescriptor* pbxNode = page->treeModel()->GetItemNode(item)->GetParameterDescriptor();
        for (const auto& row : rows) {
            if (row.unitModel != Document()->GetSystemType() || row.integrationMode != 0) continue;
            for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable) {
                if (static_cast<int>(cell.id) != row.pbxType || current == cell.name) continue;
                if (syspages::RemoteNumbersMustBeCut(24, cell.name) != shortNumbers) continue;
                for (int e = 0; e < pbxNode->GetEnumCount(); ++e)
                    if (pbxNode->GetEnumAsStringAt(e).str() == cell.name) return cell.name;
            }
        }
        return {};
    }
    // Chooses the PBX type in the tree and waits for its defaults.
    bool ChoosePbx(SystemParameterPageWidget* page, const std::string& name) {
        const QModelIndex item = page->treeModel()->FindItemByPath(kPbxTypePath);
        if (!page->treeModel()->setData(item.siblingAtColumn(1), QString::fromStdString(name), Qt::EditRole))
            return false;
        return WaitFor([&] { return page->logic().PbxChanged(); }, 10000);
    }

    // The unit's mailbox records, one by one.
    std::vector<Bytes> UnitMailboxRecords() {
        std::vector<Bytes> out;
        auto table = Unit().table(unitsim::table::kMailboxes, unitsim::kNoKey);
        const size_t size = unitsim::MailboxRecordSize(10);
        for (size_t at = 0; table && at + size <= table->size(); at += size)
            out.emplace_back(table->begin() + static_cast<long>(at), table->begin() + static_cast<long>(at + size));
        return out;
    }
    // The first remote number of each of the unit's mailboxes.
    std::vector<std::string> UnitRemoteNumbers() {
        CMailboxList list;
        EXPECT_TRUE(ReadUnitMailboxes(list));
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(RemoteNumber(list, i));
        return out;
    }
    static std::string RemoteNumber(CMailboxList& list, int index) {
        CMailboxRef box = list.GetAt(index);
        const CParameterDescriptor* d =
            box.GetParams() ? box.GetParams()->tree[0].GetParameterDescriptorByID(kRemoteNumberPath) : nullptr;
        return d ? d->GetValueAsString(true).str() : std::string("(none)");
    }
};

TEST_F(console_programPbxParameters, APbxOfShorterRemoteNumbersCutsThemOnTheUnitAndOnTheMailboxPage) {
    ASSERT_EQ(Document()->GetRemoteCallFwdNumberLength(), 24) << "the unit's PBX takes long numbers";
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
    // Mailbox 0 forwards to a number of 20 digits, as the unit allows now.
    const std::string longNumber = "12345678901234567890";
    {
        CMailboxList& list = Document()->Groups().Mailboxes();
        ASSERT_GT(list.GetCount(), 1);
        CMailboxRef box = list.GetAt(0);
        ASSERT_NE(box.GetParams(), nullptr);
        CParameterDescriptor* d = box.GetParams()->tree[0].GetParameterDescriptorByID(kRemoteNumberPath);
        ASSERT_NE(d, nullptr);
        d->SetValue(longNumber);
        box.GetParams()->changed = 1;
    }
    Document()->SetGroupDirty(radurad::group::kMailboxes, 1);
    ASSERT_EQ(Document()->WriteChangedGroup(radurad::group::kMailboxes), 1);
    ASSERT_TRUE(WaitIdle());
    const std::vector<Bytes> recordsBefore = UnitMailboxRecords();
    ASSERT_EQ(UnitRemoteNumbers().at(0), longNumber);

    // The mailbox page is open and holds its own copy.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* mailboxPage = OpenLogic<mailboxes::CTabMBoxEditorPage>(radurad::page::kMailboxes);
    ASSERT_NE(mailboxPage, nullptr);
    ASSERT_EQ(RemoteNumber(mailboxPage->WorkingCopy(), 0), longNumber);

    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, true);
    ASSERT_FALSE(pbx.empty()) << "no PBX type of short numbers with defaults for " << Document()->GetSystemType();
    ASSERT_TRUE(ChoosePbx(page, pbx));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();

    // The unit holds the cut number; no other mailbox record changed.
    const std::vector<Bytes> recordsAfter = UnitMailboxRecords();
    ASSERT_EQ(recordsAfter.size(), recordsBefore.size());
    EXPECT_NE(recordsAfter[0], recordsBefore[0]);
    for (size_t i = 1; i < recordsAfter.size(); ++i) EXPECT_EQ(recordsAfter[i], recordsBefore[i]) << "mailbox " << i;
    EXPECT_EQ(UnitRemoteNumbers().at(0), longNumber.substr(0, 16));
    // The document's list and the open page's copy (notice 104) alike.
    EXPECT_EQ(RemoteNumber(Document()->Groups().Mailboxes(), 0), longNumber.substr(0, 16));
    EXPECT_EQ(RemoteNumber(mailboxPage->WorkingCopy(), 0), longNumber.substr(0, 16));
    // Mailboxes decoded from now on take no more than 16 digits.
    {
        CMailboxRef box = Document()->Groups().Mailboxes().GetAt(1);
        ASSERT_NE(box.GetParams(), nullptr);
        EXPECT_EQ(box.GetParams()->tree[0].GetParameterDescriptorByID(kRemoteNumberPath)->GetMaxTextLen(), 16);
    }
    // The PBX type reached the unit too.
    const Bytes admin = Unit().table(0).value_or(Bytes{});
    radurad::AdminSets reread;
    ASSERT_EQ(reread.Decode(admin.data(), static_cast<uint32_t>(admin.size()), Document()->GetSystemType()), 0);
    CSTR::CString shown;
    ASSERT_TRUE(reread.System()->GetMainTree().GetValueAsStringByID(kPbxTypePath, shown));
    EXPECT_EQ(shown.str(), pbx);
}

TEST_F(console_programPbxParameters, APbxOfLongRemoteNumbersLeavesTheMailboxesAsTheyAre) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, false);
    if (pbx.empty()) GTEST_SKIP() << "no other PBX type of long numbers with defaults for this unit model";
    const std::vector<Bytes> before = UnitMailboxRecords();
    ASSERT_TRUE(ChoosePbx(page, pbx));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(UnitMailboxRecords(), before);
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kMailboxes), 0u);
}

TEST_F(console_programPbxParameters, TheFaxManagerItemNamesTheNumberLengthAndTakesNoMoreDigits) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const int length = page->logic().MailboxNumberLength();
    ASSERT_GE(length, 1);
    ASSERT_LE(length, 8);
    const QModelIndex item = page->treeModel()->FindItemByPath(syspages::kFaxManagerPath);
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.data().toString().toStdString(), text::FormatTranslatedText("IDFaxManagerMbxNoExt", {length}));

    // Typing more digits than a mailbox number has keeps only that many.
    controls::CParametersTreeCtrl* tree = page->tree();
    tree->scrollTo(item);
    tree->setCurrentIndex(item);
    QApplication::processEvents();
    tree->ShowEditor(item.siblingAtColumn(1));
    auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString("9").repeated(length + 2));
    EXPECT_EQ(editor->text().size(), length);
    Grab(page, "pbx_parameters_fax_manager");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    // A text past the limit does not reach the item.
    const QString kept = item.siblingAtColumn(1).data().toString();
    OnNextModal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(page->treeModel()->setData(item.siblingAtColumn(1), QString("1").repeated(length + 1), Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), kept);
}

TEST_F(console_programPbxParameters, DeletedMailboxesAndSubtreesEditedElsewhereReachTheShownTree) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeModel* model = page->treeModel();
    CMailboxList& list = Document()->Groups().Mailboxes();
    const std::string faxManager = list.GetFieldText(1, CMailboxList::kNumber);
    const QModelIndex fax = model->FindItemByPath(syspages::kFaxManagerPath);
    ASSERT_TRUE(fax.isValid());
    ASSERT_TRUE(model->SetItemValueString(fax, faxManager));
    // An edit of the user's elsewhere in the tree, not yet applied.
    const QModelIndex waitSeq = model->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq");
    ASSERT_TRUE(waitSeq.isValid());
    ASSERT_TRUE(model->SetItemValueString(waitSeq, "7X"));

    // ---- 101: another mailbox deleted leaves the fax manager; its own
    // deletion clears it.
    std::vector<uint32_t>& deleted = Document()->Groups().DeletedMailboxes();
    deleted = {static_cast<uint32_t>(std::stoul(list.GetFieldText(2, CMailboxList::kNumber)))};
    View()->logic().NotifyOtherPages(nullptr, 101, 1);
    EXPECT_EQ(model->FindItemByPath(syspages::kFaxManagerPath).siblingAtColumn(1).data().toString().toStdString(),
              faxManager);
    deleted.push_back(static_cast<uint32_t>(std::stoul(faxManager)));
    View()->logic().NotifyOtherPages(nullptr, 101, 2);
    EXPECT_EQ(model->FindItemByPath(syspages::kFaxManagerPath).siblingAtColumn(1).data().toString(), QString());
    deleted.clear();

    // ---- 100 with 613: the message-waiting subtree the mailbox sheet edited
    // in the document; the user's other edit stays.
    CParametersTree& main = Document()->Sets().System()->GetMainTree();
    CParametersNode* notif = main.GetParameterNodeByID("IDMsgWaitNotif");
    ASSERT_NE(notif, nullptr);
    // Its first item with a choice, set to its next choice.
    CParametersNode* leaf = nullptr;
    std::vector<CParametersNode*> stack = {main.GetChildItem(notif)};
    while (!leaf && !stack.empty()) {
        CParametersNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        stack.push_back(main.GetNextSiblingItem(n));
        stack.push_back(main.GetChildItem(n));
        if (n->GetParameterDescriptor() && (*n)->GetEnumCount() > 1) leaf = n;
    }
    ASSERT_NE(leaf, nullptr);
    std::string path;
    for (CParametersNode* n = leaf; n; n = main.GetParentItem(n))
        path = CParametersTree::LookupTextIdName((*n)->GetID()) + (path.empty() ? "" : "|" + path);
    const QModelIndex shownLeaf = model->FindItemByPath(path);
    ASSERT_TRUE(shownLeaf.isValid()) << path;
    CParameterDescriptor* d = leaf->GetParameterDescriptor();
    const std::string newValue = d->GetEnumAsStringAt((d->GetSelectedEnum() + 1) % d->GetEnumCount()).str();
    d->SetValue(newValue);
    ASSERT_EQ(d->GetValueAsString().str(), newValue);
    ASSERT_NE(shownLeaf.siblingAtColumn(1).data().toString().toStdString(), newValue);
    View()->logic().FindTabPage(radurad::page::kSystemParameters)->OnPageNotify(nullptr, (613 << 16) | 100, 0);
    EXPECT_EQ(model->FindItemByPath(path).siblingAtColumn(1).data().toString().toStdString(), newValue);
    EXPECT_TRUE(page->tree()->isExpanded(model->FindItemByPath("IDMsgWaitNotif")));
    EXPECT_EQ(model->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq").siblingAtColumn(1).data().toString(),
              "7X");

    // ---- 100 with 616: the whole tree again from the document.
    CParameterDescriptor* seq = main.GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq");
    ASSERT_NE(seq, nullptr);
    seq->SetValue(std::string("8D"));
    View()->logic().FindTabPage(radurad::page::kSystemParameters)->OnPageNotify(nullptr, (616 << 16) | 100, 0);
    EXPECT_EQ(model->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq").siblingAtColumn(1).data().toString(),
              "8D");
    EXPECT_EQ(page->tree()->currentIndex().siblingAtColumn(0), model->index(0, 0));
    for (int row = 0; row < model->rowCount(); ++row) EXPECT_TRUE(page->tree()->isExpanded(model->index(row, 0)));
    // The fax manager item keeps its label after the reload.
    const int length = page->logic().MailboxNumberLength();
    EXPECT_EQ(model->FindItemByPath(syspages::kFaxManagerPath).data().toString().toStdString(),
              text::FormatTranslatedText("IDFaxManagerMbxNoExt", {length}));
    Grab(page, "pbx_parameters_reloaded");
}

TEST_F(console_programPbxParameters, TheMailboxAndClassOfServicePagesHearOfAPbxChange) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* mailboxPage = OpenLogic<mailboxes::CTabMBoxEditorPage>(radurad::page::kMailboxes);
    auto* cosPage = OpenLogic<settingspages::CTabCOSPage>(radurad::page::kClassesOfService);
    ASSERT_NE(mailboxPage, nullptr);
    ASSERT_NE(cosPage, nullptr);
    // Marks the pages could hold from before: the PBX change replaces them
    // with its own (none on line: the user confirmed the change there).
    mailboxPage->SetChangedByPbx(7);
    cosPage->SetChangedByPbx(7);

    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, true).empty() ? OtherPbx(page, false) : OtherPbx(page, true);
    ASSERT_FALSE(pbx.empty());
    ASSERT_TRUE(ChoosePbx(page, pbx));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(mailboxPage->ChangedByPbx(), 0u);
    EXPECT_EQ(cosPage->ChangedByPbx(), 0u);

    // A second change, cancelled: the roll-back clears their marks as well.
    mailboxPage->SetChangedByPbx(7);
    cosPage->SetChangedByPbx(7);
    const std::string back = OtherPbx(page, false).empty() ? OtherPbx(page, true) : OtherPbx(page, false);
    ASSERT_FALSE(back.empty());
    ASSERT_TRUE(ChoosePbx(page, back));
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxPage->ChangedByPbx(), 0u);
    EXPECT_EQ(cosPage->ChangedByPbx(), 0u);
    // The class-of-service page now closes without asking.
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
}

// Every commit of the page gives the mailboxes the remote number length of
// the PBX then chosen: a short one after numbers were cut, the long one again
// when a PBX of long numbers follows.
TEST_F(console_programPbxParameters, EveryCommitGivesTheMailboxesTheRemoteNumberLengthOfThePbx) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string shortPbx = OtherPbx(page, true);
    if (shortPbx.empty()) GTEST_SKIP() << "no PBX of short remote numbers for this model";
    ASSERT_TRUE(ChoosePbx(page, shortPbx));
    ASSERT_TRUE(Apply());
    EXPECT_EQ(mailboxes::GetRemoteCallFwdNumberLength(), syspages::kShortRemoteNumber);
    const std::string longPbx = OtherPbx(page, false);
    ASSERT_FALSE(longPbx.empty());
    ASSERT_TRUE(ChoosePbx(page, longPbx));
    ASSERT_TRUE(Apply());
    EXPECT_EQ(mailboxes::GetRemoteCallFwdNumberLength(), Document()->GetRemoteCallFwdNumberLength());
}

// The routing entries of a unit table (count, then 68-byte records), each
// record's bytes.
std::vector<Bytes> RoutingRecords(const std::optional<Bytes>& table) {
    constexpr size_t kRecord = 68;
    std::vector<Bytes> out;
    if (!table || table->size() < 2) return out;
    const size_t count = (*table)[0] | ((*table)[1] << 8);
    for (size_t i = 0; i < count && 2 + (i + 1) * kRecord <= table->size(); ++i)
        out.emplace_back(table->begin() + static_cast<long>(2 + i * kRecord),
                         table->begin() + static_cast<long>(2 + (i + 1) * kRecord));
    return out;
}

// A PBX type changed and applied while the service settings page is open,
// that page cancelled and opened again, one caller ID entry added there and
// applied: the unit keeps every routing entry and custom service it held.
// Only the service parameter records follow the PBX's defaults.
TEST_F(console_programPbxParameters, APbxChangeBesideTheOpenServicePageKeepsTheUnitsRouting) {
    using namespace radurad::unit_table;
    treekeys::WriteLog log;
    const std::vector<uint32_t> kept = {kCustomServices, kCallerIdRouting, kDidRouting, kPinRouting, kOutsideNumbers};
    std::map<uint32_t, std::optional<Bytes>> before;
    for (uint32_t t : kept) before[t] = Unit().table(t);
    const std::vector<Bytes> callersBefore = RoutingRecords(before[kCallerIdRouting]);
    ASSERT_EQ(callersBefore.size(), 2u) << "the unit holds two caller ID entries";
    auto unchanged = [&](const char* when) {
        for (uint32_t t : kept) EXPECT_EQ(Unit().table(t), before[t]) << "table " << t << " " << when;
    };
    auto routingWrites = [&](const std::set<std::pair<uint32_t, uint32_t>>& writes) {
        std::vector<uint32_t> out;
        for (const auto& w : writes)
            if (std::find(kept.begin(), kept.end(), w.first) != kept.end()) out.push_back(w.first);
        return out;
    };

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(services->RoutingGrid(0)->Grid()->GetItemCount(), 2);
    log.Take();

    // The PBX type picked in its list and applied.
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, false).empty() ? OtherPbx(page, true) : OtherPbx(page, false);
    ASSERT_FALSE(pbx.empty());
    treekeys::Pick(page->tree(), page->treeModel()->FindItemByPath(kPbxTypePath), QString::fromStdString(pbx));
    ASSERT_TRUE(WaitFor([&] { return page->logic().PbxChanged(); }, 10000));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_TRUE(routingWrites(log.Take()).empty());
    unchanged("after the PBX change");
    // The open page took the new defaults and kept the routing.
    EXPECT_EQ(services->RoutingGrid(0)->Grid()->GetItemCount(), 2);

    // Cancel on the service settings page: the PBX's service records may
    // go to the unit, nothing of the routing or the custom services.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(View()->logic().FindTabPage(radurad::page::kServiceSettings), nullptr);
    for (const auto& w : log.Take()) {
        const bool serviceRecord = std::any_of(std::begin(radurad::kServiceRecords), std::end(radurad::kServiceRecords),
                                               [&](const radurad::AdminRecord& r) { return r.key == w.second; });
        EXPECT_TRUE(w.first == kAdministration && serviceRecord)
            << "table " << w.first << " key " << w.second << " written on Cancel";
    }
    unchanged("after Cancel");

    // Opened again: the unit's caller IDs are there; one more is added.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(services->RoutingGrid(0)->Grid()->GetItemCount(), 2);
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* dialog) {
        controls::CParametersTreeCtrl* tree = dialog->TreeControl();
        const QModelIndex root = tree->TreeModel()->index(0, 0);
        treekeys::Type(tree, tree->TreeModel()->index(0, 0, root), "0611112222");
        treekeys::Type(tree, tree->TreeModel()->index(1, 0, root), "Branch");
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(services->RoutingButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(services->RoutingGrid(0)->Grid()->GetItemCount(), 3);
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    const std::set<std::pair<uint32_t, uint32_t>> writes = log.Take();
    EXPECT_EQ(routingWrites(writes), std::vector<uint32_t>{kCallerIdRouting});

    // The unit's caller ID table: the two earlier entries byte for byte and
    // the new one; the other tables as they were.
    const std::vector<Bytes> callersAfter = RoutingRecords(Unit().table(kCallerIdRouting));
    ASSERT_EQ(callersAfter.size(), 3u);
    for (size_t i = 0; i < callersBefore.size(); ++i)
        EXPECT_NE(std::find(callersAfter.begin(), callersAfter.end(), callersBefore[i]), callersAfter.end())
            << "caller ID entry " << i << " lost";
    for (uint32_t t : {kCustomServices, kDidRouting, kPinRouting, kOutsideNumbers})
        EXPECT_EQ(Unit().table(t), before[t]) << "table " << t;
}

// The service parameters' link names the item selected now: a mailbox
// deleted and applied on the mailbox page fills the open page's tree anew,
// and the link no longer offers the mailbox editor for the operator's
// mailbox chosen before; a click on it does nothing.
TEST_F(console_programPbxParameters, TheServiceParameterLinkForgetsItsItemWhenTheTreeIsFilledAgain) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    QTabBar* tabs = services->SubTabs()->tabBar();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(services->SubTabs()->GetActiveTab(), 2);
    controls::CParametersTreeCtrl& tree = *services->ParameterTree();
    const QModelIndex op = tree.TreeModel()->FindItemByPath(
        "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo2|IDOperatorMailboxNo");
    ASSERT_TRUE(op.isValid());
    tree.scrollTo(op);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(op).center());
    controls::CHyperLink* link = services->ParameterLink();
    ASSERT_TRUE(WaitFor([&] { return link->IsLinkEnabled(); }, 5000));
    const std::string nothing = ::text::GetTranslatedText("IDNothingToEdit");

    // A mailbox deleted on the mailbox page and applied.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* mailboxPage = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(mailboxPage, nullptr);
    controls::CGridModel& grid = mailboxPage->logic().Grid();
    int row = -1;
    for (int r = 0; r < grid.GetItemCount() && row < 0; ++r)
        if (grid.data(grid.index(r, 0)).toString() == "120") row = r;
    ASSERT_GE(row, 0);
    controls::CGridListCtrl* view = mailboxPage->GridView();
    const QModelIndex cell = grid.index(row, 0);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    AnswerBox(::text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {std::string("120")}), "IDYES");
    QTest::mouseClick(mailboxPage->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    // The page lists the references its deletion cleared.
    AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    ASSERT_TRUE(Apply());
    DropModalHandlers();

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_EQ(CurrentPageWidget(), services);
    EXPECT_FALSE(link->IsLinkEnabled());
    EXPECT_EQ(link->text().toStdString(), nothing);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kServiceSettings) << "the link opened a page";
}

// A PBX type changed and applied while the service parameters are shown
// with an edit not applied yet: the four first operators' extensions show
// what the PBX set, every other item keeps what it showed, and the page's
// Apply takes the edit to the unit.
TEST_F(console_programPbxParameters, APbxChangeGivesTheShownServiceTreeItsOperatorExtensionsAndKeepsItsEdits) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    QTabBar* tabs = services->SubTabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(services->SubTabs()->GetActiveTab(), 2);
    controls::CParametersTreeCtrl* tree = services->ParameterTree();
    controls::CParametersTreeModel* model = tree->TreeModel();
    constexpr const char* kWait = "IDAutAttendant|IDAutomatedAttendantWaitForFirstDigit";
    const QModelIndex wait = model->FindItemByPath(kWait);
    ASSERT_TRUE(wait.isValid());
    const QString typed = wait.siblingAtColumn(1).data().toString() == "5" ? "6" : "5";
    treekeys::Type(tree, wait, typed);
    ASSERT_EQ(wait.siblingAtColumn(1).data().toString(), typed);

    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, false).empty() ? OtherPbx(page, true) : OtherPbx(page, false);
    ASSERT_FALSE(pbx.empty());
    treekeys::Pick(page->tree(), page->treeModel()->FindItemByPath(kPbxTypePath), QString::fromStdString(pbx));
    ASSERT_TRUE(WaitFor([&] { return page->logic().PbxChanged(); }, 10000));
    ASSERT_TRUE(Apply());

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_EQ(CurrentPageWidget(), services);
    EXPECT_EQ(model->FindItemByPath(kWait).siblingAtColumn(1).data().toString(), typed) << "the edit was lost";
    const char* const extensions[] = {
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt",
        "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo1|IDOperatorOpExt",
        "IDAutAttendant|IDOperatorService|IDOperatorServLunch|IDOperatorServNo1|IDOperatorOpExt",
        "IDAutAttendant|IDOperatorService|IDOperatorServBreak|IDOperatorServNo1|IDOperatorOpExt"};
    CParametersTree& document = Document()->Groups().ServiceSettings().GetTree();
    for (const char* path : extensions) {
        CSTR::CString value;
        ASSERT_TRUE(document.GetValueAsStringByID(path, value)) << path;
        EXPECT_EQ(model->FindItemByPath(path).siblingAtColumn(1).data().toString().toStdString(), value.str()) << path;
    }

    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    const Bytes admin = Unit().table(radurad::unit_table::kAdministration).value_or(Bytes{});
    constexpr size_t kAttendant = 1676;
    ASSERT_GT(admin.size(), kAttendant);
    EXPECT_EQ(admin[kAttendant], typed.toInt()) << "the edit did not reach the unit";
}

// The Local Area / International Call Code item of a Caller-ID modify table
// opens that table's dialog on a double click (the tree's items are copies
// without their tree, so the table is the item's parent in the control); the
// code typed there reaches the unit and is shown when the dialog opens again.
TEST_F(console_programPbxParameters, TheCallCodeItemOpensItsTablesDialogAndTheCodeReachesTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    auto* page = qobject_cast<SystemParameterPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // The item under the second table, on whichever tab shows it.
    constexpr int32_t kSecondTable = syspages::kFirstCallCodeTableId + 1;
    QModelIndex item;
    QTabBar* tabs = page->subTabs()->tabBar();
    for (int tab = 0; tab < tabs->count() && !item.isValid(); ++tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QApplication::processEvents();
        controls::CParametersTreeModel& model = *page->treeModel();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model.rowCount(parent) && !item.isValid(); ++r) {
                const QModelIndex at = model.index(r, 0, parent);
                const CParametersNode* node = model.GetItemNode(at);
                const CParametersNode* up = parent.isValid() ? model.GetItemNode(parent) : nullptr;
                if (node && node->GetParameterDescriptor() &&
                    node->GetParameterDescriptor()->GetID() == syspages::kCallCodeId && up &&
                    up->GetParameterDescriptor() && up->GetParameterDescriptor()->GetID() == kSecondTable)
                    item = at;
                else
                    walk(at);
            }
        };
        walk(QModelIndex());
    }
    ASSERT_TRUE(item.isValid()) << "no call code item under the second table";
    controls::CParametersTreeCtrl& tree = *page->tree();
    auto openItem = [&] {
        tree.scrollTo(item);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item).center());
    };
    treekeys::WriteLog log;
    log.Take();
    bool opened = false;
    OnModal<settingspages::CallCodeDialog>([&](settingspages::CallCodeDialog* dialog) {
        opened = true;
        QLineEdit* code = dialog->Field(0);
        code->setFocus();
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, "0721");
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    openItem();
    ASSERT_TRUE(WaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 10000)) << "no dialog opened";
    const std::optional<Bytes> before = Unit().table(radurad::unit_table::kAdministration);
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    const auto writes = log.Take();
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(),
                            [](const auto& w) { return w.first == radurad::unit_table::kAdministration; }))
        << "nothing reached the unit";
    EXPECT_NE(Unit().table(radurad::unit_table::kAdministration), before);

    std::string shown;
    opened = false;
    OnModal<settingspages::CallCodeDialog>([&](settingspages::CallCodeDialog* dialog) {
        opened = true;
        shown = dialog->Field(0)->text().toStdString();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    openItem();
    ASSERT_TRUE(WaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_EQ(shown, "0721");
}

// The PBX parameters page took the snapshot and goes first; the service
// settings page it marked still rolls back to it on Cancel.
TEST_F(console_programPbxParameters, CancelOnTheServicePageAfterThePbxPageClosedStillRollsBack) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* services = OpenLogic<settingspages::CTabServiceSettingsPage>(radurad::page::kServiceSettings);
    ASSERT_NE(services, nullptr);
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string pbx = OtherPbx(page, true).empty() ? OtherPbx(page, false) : OtherPbx(page, true);
    ASSERT_FALSE(pbx.empty());
    ASSERT_TRUE(ChoosePbx(page, pbx));
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(View()->logic().FindTabPage(radurad::page::kSystemParameters), nullptr);
    ASSERT_NE(services->heldSnapshot, nullptr);
    EXPECT_TRUE(services->heldSnapshot->Exists());
    constexpr const char* kWait = "IDAutAttendant|IDAutomatedAttendantWaitForFirstDigit";
    auto wait = [this] {
        CSTR::CString value;
        Document()->Groups().ServiceSettings().GetTree().GetValueAsStringByID(kWait, value);
        return value.str();
    };
    const std::string applied = wait();

    // The service settings page's own edit goes with the roll-back.
    const std::string edited = applied == "7" ? "8" : "7";
    services->Working().GetTree().GetParameterDescriptorByID(kWait)->SetValue(edited);
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    const size_t boxes = Boxes().size();
    OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [](QWidget* w) {
                        // Asked when the page kept the PBX change's mark: No rolls back.
                        auto* box = qobject_cast<QMessageBox*>(w);
                        for (QAbstractButton* b : box->buttons())
                            if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
                        box->reject();
                    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    // A roll-back that fails keeps the page open with its message.
    for (size_t i = boxes; i < Boxes().size(); ++i)
        if (Boxes()[i] != text::GetTranslatedText("IDMsgTabServiceSettingsPage_cpp1")) ADD_FAILURE() << Boxes()[i];
    EXPECT_EQ(View()->logic().FindTabPage(radurad::page::kServiceSettings), nullptr);
    EXPECT_EQ(wait(), applied);
}

// The PBX environment of a class of service: the page on its own in the
// tab-page container. A PBX change there brings its defaults at once; Cancel
// puts the document back as it was, OK keeps them and writes the unit.
TEST_F(console_programPbxParameters, ThePbxEnvironmentDialogRollsAPbxChangeBackOnCancelAndKeepsItOnOk) {
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kSystemParameters));
    SystemParameterPageWidget* page4 = ShowSystemParametersPbxTab();
    ASSERT_NE(page4, nullptr);
    const std::string pbx = OtherPbx(page4, false).empty() ? OtherPbx(page4, true) : OtherPbx(page4, false);
    ASSERT_FALSE(pbx.empty());
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    const std::vector<uint8_t> before(Document()->AdminTable().begin(), Document()->AdminTable().end());
    const Bytes unitBefore = Unit().table(0).value_or(Bytes{});

    for (const bool ok : {false, true}) {
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<radurad::CTabPageContainerDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* page = dialog->findChild<SystemParameterPageWidget*>();
            ASSERT_NE(page, nullptr);
            EXPECT_FALSE(page->hint()->isVisible());
            EXPECT_FALSE(page->subTabs()->tabBar()->isVisible());
            ASSERT_TRUE(ChoosePbx(page, pbx));
            EXPECT_NE(std::vector<uint8_t>(Document()->AdminTable().begin(), Document()->AdminTable().end()), before);
            shown = true;
            if (!ok) Grab(dialog, "pbx_environment_changed");
            QTest::mouseClick(ok ? dialog->okButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        const bool edited = mailboxes::EditPbxEnvironment(&Window(), *Document());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(Boxes().empty()) << Boxes().back();
        EXPECT_EQ(edited, ok);
        const std::vector<uint8_t> after(Document()->AdminTable().begin(), Document()->AdminTable().end());
        if (!ok) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(Unit().table(0).value_or(Bytes{}), unitBefore);
            continue;
        }
        // The unit holds the new PBX type.
        const Bytes admin = Unit().table(0).value_or(Bytes{});
        radurad::AdminSets reread;
        ASSERT_EQ(reread.Decode(admin.data(), static_cast<uint32_t>(admin.size()), Document()->GetSystemType()), 0);
        CSTR::CString shownPbx;
        ASSERT_TRUE(reread.System()->GetMainTree().GetValueAsStringByID(kPbxTypePath, shownPbx));
        EXPECT_EQ(shownPbx.str(), pbx);
    }
}

// The digit translation table item opens its grid on a double click; keys
// typed on a selected cell open its editor with them; a table refused on OK keeps the dialog on the cell to mend; the mended one
// reaches the page and, with the page's OK, the unit.
TEST_F(console_programPbxParameters, TheTranslationTableItemOpensItsGridAndTheTablesReachTheUnit) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDPBXParams|IDDigitTransTable|IDDigitTranslationTable");
    ASSERT_TRUE(item.isValid());
    controls::CParametersTreeCtrl* tree = page->tree();
    const std::string refusal = text::GetTranslatedText("IDMsgEditTranTableDlg_cpp1");
    bool seen = false;
    OnModal<settingspages::TranslationTableDialog>([&](settingspages::TranslationTableDialog* dialog) {
        seen = true;
        // OK and Cancel carry the language file's words.
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text().toStdString(),
                      radurad::TS("DIALOGS.MessageBox", "IDOK"));
            EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().toStdString(),
                      radurad::TS("DIALOGS.MessageBox", "IDCANCEL"));
        } else {
            ADD_FAILURE() << "no buttons";
        }
        struct Closer {
            QDialog* d;
            ~Closer() {
                if (d->isVisible()) d->reject();
            }
        } closer{dialog};
        controls::CGridListCtrl* view = dialog->Grid();
        ASSERT_EQ(view->Grid()->GetItemCount(), 8);
        gridkeys::Type(view, 3, 1, "12");
        gridkeys::Type(view, 3, 2, "K34");
        // Typing on a selected cell opens its editor with the key typed.
        for (const auto& [column, typed] : {std::pair{1, QString("56")}, std::pair{2, QString("78")}}) {
            const QModelIndex cell = view->Grid()->index(5, view->Grid()->DisplayColumnOfModel(column));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
            ASSERT_EQ(QApplication::focusWidget(), view);
            ASSERT_EQ(view->OpenEditor(), nullptr);
            QTest::keyClick(view, typed.at(0).toLatin1());
            auto* edit = qobject_cast<QLineEdit*>(view->OpenEditor());
            ASSERT_NE(edit, nullptr) << "the key opened no editor";
            ASSERT_EQ(QApplication::focusWidget(), edit);
            QTest::keyClicks(edit, typed.mid(1));
            EXPECT_EQ(edit->text(), typed);
            QTest::keyClick(edit, Qt::Key_Return);
            gridkeys::CloseNext(view);
            EXPECT_EQ(view->Grid()->GetCellText(5, column), typed.toStdString());
        }
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        AnswerBox(refusal, "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(dialog->isVisible());
        int row = -1, column = -1;
        view->Grid()->GetCurrentCell(&row, &column);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 2);
        EXPECT_NE(view->OpenEditor(), nullptr);
        gridkeys::Type(view, 3, 1, "12K");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) tree->expand(up);
    tree->scrollTo(item);
    QApplication::processEvents();
    const QPoint at = tree->visualRect(item).center();
    ASSERT_TRUE(tree->viewport()->rect().contains(at));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen) << "the item opened the translation tables";
    // The page holds the tables now.
    {
        CParametersTree& shown = page->logic().Working().GetTranslationTablesTree();
        CParametersNode* table4 = shown.GetChild(shown.GetRootItem(), 3);
        ASSERT_NE(table4, nullptr);
        EXPECT_EQ(shown.GetChild(table4, 0)->GetParameterDescriptor()->GetValueAsString().str(), "12K");
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1);

    const Bytes admin = Unit().table(0).value_or(Bytes{});
    radurad::AdminSets reread;
    ASSERT_EQ(reread.Decode(admin.data(), static_cast<uint32_t>(admin.size()), Document()->GetSystemType()), 0);
    CParametersTree& tables = reread.System()->GetTranslationTablesTree();
    CParametersNode* table4 = tables.GetChild(tables.GetRootItem(), 3);
    ASSERT_NE(table4, nullptr);
    EXPECT_EQ(tables.GetChild(table4, 0)->GetParameterDescriptor()->GetValueAsString().str(), "12K");
    EXPECT_EQ(tables.GetChild(table4, 1)->GetParameterDescriptor()->GetValueAsString().str(), "K34");
    CParametersNode* table6 = tables.GetChild(tables.GetRootItem(), 5);
    ASSERT_NE(table6, nullptr);
    EXPECT_EQ(tables.GetChild(table6, 0)->GetParameterDescriptor()->GetValueAsString().str(), "56");
    EXPECT_EQ(tables.GetChild(table6, 1)->GetParameterDescriptor()->GetValueAsString().str(), "78");
}

}  // namespace

// A unit whose integration code is none of the modes its PBX offers shows no
// integration mode; a PBX type chosen again brings its mode, and Apply on
// line then asks before the unit's lines go off line. Cancel keeps the page
// and writes nothing; OK writes the system parameters with the lines off
// line, and puts them on line again.
TEST_F(console_programPbxParameters, ANewIntegrationModeAsksAndIsWrittenWithTheLinesOffLine) {
    constexpr const char* kModePath = "IDPBXParams|IDPBXEnv|IDIntegrationMode";
    {
        unitsim::Bytes admin = Unit().table(0).value_or(unitsim::Bytes{});
        const size_t code = vpcodec::AdmiLayoutFor(10).pbx + 2;
        ASSERT_GT(admin.size(), code);
        admin[code] = static_cast<uint8_t>(g_IntegrationModeTable[0].code + 1);
        Unit().setTable(0, admin);
    }
    RestartConsole();
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    controls::CParametersTreeModel& model = *page->treeModel();
    auto valueOf = [&](const char* path) {
        return model.FindItemByPath(path).siblingAtColumn(1).data().toString().toStdString();
    };
    ASSERT_TRUE(valueOf(kModePath).empty()) << valueOf(kModePath);
    const QModelIndex pbxItem = model.FindItemByPath(kPbxTypePath);
    ASSERT_TRUE(pbxItem.isValid());
    const std::string pbx = OtherPbx(page, true).empty() ? OtherPbx(page, false) : OtherPbx(page, true);
    ASSERT_FALSE(pbx.empty());
    treekeys::Pick(page->tree(), model.FindItemByPath(kPbxTypePath), QString::fromStdString(pbx));
    ASSERT_TRUE(WaitFor([&] { return valueOf(kPbxTypePath) == pbx && !valueOf(kModePath).empty(); }, 10000))
        << valueOf(kPbxTypePath) << " / " << valueOf(kModePath);
    ASSERT_TRUE(WaitIdle());

    const std::string question = ::text::GetTranslatedText("IDMsgTabParametersPage_cpp4");
    auto received = [&](uint32_t code) {
        std::vector<size_t> at;
        const auto transcript = Unit().transcript();
        for (size_t i = 0; i < transcript.size(); ++i)
            if (transcript[i].code() == code) at.push_back(i);
        return at;
    };
    Unit().clearTranscript();
    const size_t boxes = Boxes().size();
    AnswerBox(question, "IDCANCEL");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), question);
    EXPECT_TRUE(received(unitsim::pa::Write).empty()) << "written without the user's agreement";
    EXPECT_TRUE(received(unitsim::pa::OffLine).empty());
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kSystemParameters);
    EXPECT_FALSE(valueOf(kModePath).empty()) << "the page keeps the user's choice";

    AnswerBox(question, "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxes + 2);
    EXPECT_EQ(Boxes().back(), question);
    const std::vector<size_t> writes = received(unitsim::pa::Write), offLine = received(unitsim::pa::OffLine),
                              onLine = received(unitsim::pa::OnLine);
    ASSERT_FALSE(writes.empty()) << "nothing written";
    ASSERT_FALSE(offLine.empty()) << "the lines stayed on line";
    ASSERT_FALSE(onLine.empty()) << "the lines were left off line";
    // The system parameters go while the lines are off line (the service
    // and hardware records that the PBX change marked may go before).
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(),
                            [&](size_t w) { return w > offLine.front() && w < onLine.back(); }))
        << "no write while the lines were off line";
    EXPECT_GT(onLine.back(), writes.back());
    // The unit holds the mode's code now.
    const unitsim::Bytes admin = Unit().table(0).value_or(unitsim::Bytes{});
    ASSERT_GT(admin.size(), vpcodec::AdmiLayoutFor(10).pbx + 2);
    EXPECT_EQ(admin[vpcodec::AdmiLayoutFor(10).pbx + 2], g_IntegrationModeTable[0].code);
}
