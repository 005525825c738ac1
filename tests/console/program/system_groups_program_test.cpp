// The system parameter page's group tabs with the system group and
// caller-name dialogs, and the PBX parameters' snapshot, in the real console
// against the simulated unit: groups and a caller name added through their
// dialogs reach the unit on Apply; a PBX change that is cancelled leaves the
// document as it was and no snapshot behind. Screenshots are kept.
#include "tests/support/qt_menus.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "core/foundation/bcd.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/groups/qt/system_group_dialogs.h"
#include "console/editors/mailboxes/qt/subscribers_dialog.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/prompts/qt/play_dialog.h"
#include "console/editors/prompts/qt/record_child_widget.h"
#include "console/editors/services/relative_parameters.h"
#include "console/tables/service_settings.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/schema/schema_text.h"
#include "console/text/text_format.h"
#include "console/schema/system_parameters.h"
#include "console/schema/system_trees.h"
#include "console/document/paths.h"
#include "console/shell/commands.h"
#include "console/shell/qt/tab_page_adapter.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/codec/orvtables.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"
#include "tests/console/program/help_recorder.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_prompts.h"
#include "console/editors/prompts/dialog_view.h"

namespace {

using programtest::HelpRecorder;
using syspages::SystemParameterPageWidget;

// Replaces a packed BCD number where it stands in a table (the first time).
bool ReplaceGroupsBcd(unitsim::Bytes& table, size_t from, std::vector<uint8_t> was, std::vector<uint8_t> now) {
    const auto at = std::search(table.begin() + static_cast<long>(from), table.end(), was.begin(), was.end());
    if (at == table.end()) return false;
    std::copy(now.begin(), now.end(), at);
    return true;
}

class console_programSystemGroups : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // Mailbox group 801 named by the DID entry 5551000 (lunch and break,
        // once mailbox 104) and by key 1 of custom service 1 (once 101).
        if (auto did = unit.table(unitsim::table::kDidRouting)) {
            if (ReplaceGroupsBcd(*did, 0, {0x10, 0x4F}, {0x80, 0x1F})) ReplaceGroupsBcd(*did, 0, {0x10, 0x4F}, {0x80, 0x1F});
            unit.setTable(unitsim::table::kDidRouting, *did);
        }
        if (auto services = unit.table(unitsim::table::kCustomServices); services && services->size() > 64) {
            (*services)[60] = 0x80;
            (*services)[61] = 0x1F;
            unit.setTable(unitsim::table::kCustomServices, *services);
        }
    }

    SystemParameterPageWidget* Page4() {
        if (!ShowPage(radurad::page::kSystemParameters)) return nullptr;
        return qobject_cast<SystemParameterPageWidget*>(CurrentPageWidget());
    }
    static void PressOk(QWidget* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    static void AnswerBox(QWidget* w, QMessageBox::ButtonRole role) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button of role " << role << " in " << box->text().toStdString();
        box->close();
    }
    // Types into a dialog's edit as the user does, replacing what it holds.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Presses OK expecting the refusal `text`, answered; the dialog stays.
    void OkRefused(QDialog* dialog, const std::string& text) {
        const size_t before = Boxes().size();
        OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
        PressOk(dialog);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), text);
        EXPECT_TRUE(dialog->isVisible());
    }
    bool Apply() { return PressPageButton("ID_PAGE_APPLY") && WaitIdle(); }

    void UnitGroups(CSystemParameters& unit) {
        CEncoderDecoder& codec = Document()->Groups().Codec();
        std::optional<unitsim::Bytes> mbx = Unit().table(radurad::unit_table::kMailboxGroups);
        std::optional<unitsim::Bytes> ext = Unit().table(radurad::unit_table::kExtensionGroups);
        std::optional<unitsim::Bytes> scna = Unit().table(radurad::unit_table::kCallerNames);
        EXPECT_TRUE(mbx && ext && scna);
        if (!mbx || !ext || !scna) return;
        EXPECT_EQ(unit.DecodeMailboxGroups(codec, TMailboxGroupTable(mbx->data(), 10)), 1);
        EXPECT_EQ(unit.DecodeExtensionGroups(codec, reinterpret_cast<ext_grp_lst_inf*>(ext->data())), 1);
        EXPECT_EQ(unit.DecodeCallerNameAnnouncements(codec, reinterpret_cast<sys_cid_name_inf*>(scna->data())), 1);
    }
};

// A set built without a document on the console's own thread offers the
// connected unit's languages in its prompt-language lists, and so does its
// reset main tree; one built on a worker keeps the placeholder entries.
TEST_F(console_programSystemGroups, ASetBuiltWithoutADocumentOffersTheConnectedUnitsLanguages) {
    auto* guidance = reinterpret_cast<guidance_inf*>(Document()->AdminTable().data() + 3360);
    CEncoderDecoder codec;
    _VM::CString* list = nullptr;
    int count = 0;
    ASSERT_EQ(codec.GetLanguageList(&list, &count, guidance, 0, 0, 0), 1);
    std::vector<std::string> unitLanguages;
    for (int i = 0; i < count; ++i) unitLanguages.push_back(list[i].str());
    codec.DeleteLanguageList(list);
    ASSERT_FALSE(unitLanguages.empty());
    const auto primaryOf = [](CSystemParameters& set) {
        std::vector<std::string> out;
        CParameterDescriptor* d = set.GetMainTree().GetParameterDescriptorByID("IDPromptSetting|IDPrimaryLang");
        for (int i = 0; d && i < d->GetEnumCount(); ++i) out.push_back(d->GetEnumAsStringAt(i).str());
        return out;
    };

    CSystemParameters built;
    EXPECT_EQ(primaryOf(built), unitLanguages);
    built.GetMainTree().GetParameterDescriptorByID("IDPromptSetting|IDPrimaryLang")->ClearEnum();
    built.Clear(CSystemParameters::kTrees);
    EXPECT_EQ(primaryOf(built), unitLanguages);

    std::vector<std::string> onWorker;
    std::thread worker([&] {
        CSystemParameters set;
        onWorker = primaryOf(set);
    });
    worker.join();
    CSystemParametersTree fresh;
    std::vector<std::string> placeholders;
    CParameterDescriptor* d = fresh.GetParameterDescriptorByID("IDPromptSetting|IDPrimaryLang");
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < d->GetEnumCount(); ++i) placeholders.push_back(d->GetEnumAsStringAt(i).str());
    EXPECT_EQ(onWorker, placeholders);
    EXPECT_NE(placeholders, unitLanguages);
}

// The extension groups' member list keeps its layout as "ExtGroupMembers"; a
// layout this list saved before as "ExtMembersList" is read, and stays as it was.
TEST_F(console_programSystemGroups, TheExtensionMemberListReadsItsOlderLayoutName) {
    const char* title = "IDMEssageTabExtnGroupPage_03";
    controls::CListColumnSettings older;
    controls::ListColumnInfo column;
    column.title = title;
    column.width = 137;
    column.baseWidth = 137;
    column.alignment = 1;
    column.group = 4;
    older.m_columns.push_back(column);
    ASSERT_TRUE(older.Save(controls::kLayoutSection, "ExtMembersList"));

    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    groups::GroupTabWidget* ext = page->groupTabs().extensionGroups;
    ASSERT_NE(ext, nullptr);
    // The page goes: its lists' layouts are written.
    const QPointer<groups::GroupTabWidget> alive(ext);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 5000)) << "the page stayed";

    controls::CListColumnSettings saved;
    ASSERT_TRUE(saved.Load(controls::kLayoutSection, "ExtGroupMembers"));
    const int c = saved.FindColumn(title);
    ASSERT_GE(c, 0);
    // What the list does not change of the column comes from the layout
    // saved under the older name.
    EXPECT_EQ(saved.m_columns[static_cast<size_t>(c)].alignment, 1);
    EXPECT_EQ(saved.m_columns[static_cast<size_t>(c)].group, 4);
    controls::CListColumnSettings again;
    ASSERT_TRUE(again.Load(controls::kLayoutSection, "ExtMembersList"));
    EXPECT_EQ(again.m_columns.at(0).width, 137) << "the older name is read, never written";
}

// The extension member dialog's reserved list: 40 and at least 90 pixels
// (the last column fills the list), or a saved layout's widths. Its rows come
// in the order they were found (mailboxes' extensions, the operator's, then
// the groups' numbers and members) under no arrow; a click on a title sorts
// them and the arrow shows: the remembered column (0 descending, or the saved
// one) turns its direction, another column sorts ascending. The quick search
// takes the first row from the top in the order shown.
TEST_F(console_programSystemGroups, TheReservedExtensionsListTakesItsLayout) {
    // No layout saved yet (an empty value is none).
    radurad::CRegistryProfile(controls::kLayoutKeyPath)
        .WriteProfileBinary(controls::kLayoutSection, "ExtensionGroupMembers", {});
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_NE(tabs.extensionGroups, nullptr);
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    ASSERT_GT(tabs.extensionGroups->Groups()->rowCount(), 0);
    tabs.extensionGroups->Groups()->selectRow(0);
    struct Case {
        const char* what;
        bool saved;
        std::vector<int> widths;
        int sortColumn;
        Qt::SortOrder order;
    };
    const Case cases[] = {
        {"no layout", false, {40, 90}, 0, Qt::DescendingOrder},
        {"saved layout", true, {120, 150}, 1, Qt::DescendingOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.saved) {
            controls::CListColumnSettings layout;
            for (const auto& [title, width] : {std::pair{"IDMessageExtensionGroupMemberDlgCpp02", 120},
                                               std::pair{"IDMessageExtensionGroupMemberDlgCpp03", 150}}) {
                controls::ListColumnInfo column;
                column.title = title;
                column.width = width;
                column.baseWidth = width;
                layout.m_columns.push_back(column);
            }
            layout.m_sortTitle = "IDMessageExtensionGroupMemberDlgCpp03";
            layout.m_sortAscending = false;
            ASSERT_TRUE(layout.Save(controls::kLayoutSection, "ExtensionGroupMembers"));
        }
        bool seen = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            // A failed check below still closes the dialog.
            const QPointer<QDialog> open(dialog);
            const auto closer = qScopeGuard([open] {
                if (open && open->isVisible()) open->reject();
            });
            QTableWidget* list = dialog->ReservedList();
            auto* header = qobject_cast<controls::CFlatHeaderCtrl*>(list->horizontalHeader());
            ASSERT_NE(header, nullptr) << "the list has Qt's own header";
            // A default width grows to show its title whole; a saved one is kept.
            EXPECT_EQ(list->columnWidth(0), c.saved ? c.widths[0] : std::max(c.widths[0], header->TitleWidth(0)));
            // The last column fills the rest of the list's width.
            EXPECT_GE(list->columnWidth(1), c.widths[1]);
            EXPECT_FALSE(header->IsNoSort());
            const std::vector<groups::ExtensionGroupsLogic::Reserved> rows =
                dynamic_cast<groups::ExtensionGroupsLogic&>(tabs.extensionGroups->Logic()).ReservedExtensions();
            ASSERT_GT(rows.size(), 2u);
            // The rows as the arrow orders the reserved extensions (ties as
            // they were found).
            auto arrowOrder = [&](int column, bool ascending) {
                std::vector<std::pair<std::string, std::string>> v;
                for (const auto& r : rows) v.emplace_back(r.extension, r.reason);
                std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
                    const auto& [x, y] = ascending ? std::tie(a, b) : std::tie(b, a);
                    return column == 1 ? x.second < y.second
                                       : std::strtoul(x.first.c_str(), nullptr, 10) <
                                             std::strtoul(y.first.c_str(), nullptr, 10);
                });
                return v;
            };
            auto shownRows = [&] {
                std::vector<std::pair<std::string, std::string>> v;
                for (int r = 0; r < list->rowCount(); ++r)
                    v.emplace_back(list->item(r, 0)->text().toStdString(), list->item(r, 1)->text().toStdString());
                return v;
            };
            auto arrow = [&] {
                bool ascending = false;
                const int column = header->GetSortColumn(&ascending);
                return std::pair{column, ascending};
            };
            const bool ascending = c.order == Qt::AscendingOrder;
            std::vector<std::pair<std::string, std::string>> found;
            for (const auto& r : rows) found.emplace_back(r.extension, r.reason);
            EXPECT_EQ(arrow().first, -1) << "an arrow over rows in the order they were found";
            // The list's heading in bold beside the information icon's explanation.
            auto* heading = dialog->findChild<QLabel*>("ReservedHeading");
            ASSERT_NE(heading, nullptr);
            EXPECT_TRUE(heading->font().bold());
            EXPECT_FALSE(heading->text().isEmpty());
            auto* icon = dialog->findChild<QLabel*>("InformationIcon");
            ASSERT_NE(icon, nullptr);
            EXPECT_FALSE(icon->pixmap().isNull());
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(shownRows(), found);
            ASSERT_NE(found, arrowOrder(0, true)) << "the fixture's rows come unsorted";
            // The first row from the top that begins with the typed digits.
            auto searched = [&](const std::string& typed) {
                dialog->QuickSearchEdit()->setFocus();
                dialog->QuickSearchEdit()->selectAll();
                QTest::keyClick(dialog->QuickSearchEdit(), Qt::Key_Delete);
                QTest::keyClicks(dialog->QuickSearchEdit(), QString::fromStdString(typed));
                const QModelIndexList chosen = list->selectionModel()->selectedRows();
                return chosen.size() == 1 ? chosen[0].row() : -1;
            };
            auto firstFrom = [](const std::vector<std::pair<std::string, std::string>>& v, const std::string& typed) {
                for (size_t i = 0; i < v.size(); ++i)
                    if (v[i].first.rfind(typed, 0) == 0) return static_cast<int>(i);
                return -1;
            };
            const std::string prefix = found.back().first.substr(0, 1);
            EXPECT_EQ(searched(prefix), firstFrom(found, prefix));
            // A click on the extension's title: ascending when another column
            // sorted, else the other way; the rows follow.
            auto clickTitle = [&](int column) {
                const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            };
            bool expectAscending = c.sortColumn == 0 ? !ascending : true;
            for (int click = 0; click < 2; ++click) {
                clickTitle(0);
                EXPECT_EQ(arrow(), (std::pair{0, expectAscending}));
                EXPECT_EQ(shownRows(), arrowOrder(0, expectAscending));
                EXPECT_EQ(searched(prefix), firstFrom(arrowOrder(0, expectAscending), prefix));
                expectAscending = !expectAscending;
            }
            if (!c.saved) Grab(dialog, "reserved_extensions_sorted");
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(seen);
    }
}

TEST_F(console_programSystemGroups, GroupsAreEditedThroughTheirDialogsAndReachTheUnit) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_NE(tabs.mailboxGroups, nullptr);
    // The mailbox groups show first.
    EXPECT_EQ(page->subTabs()->GetActivePage(), tabs.mailboxGroups);
    CSystemParameters& working = page->logic().Working();
    const int mailboxGroupsBefore = working.GetMailboxGroupCount();
    const int extensionGroupsBefore = working.GetExtensionGroupCount();
    ASSERT_GT(mailboxGroupsBefore, 0);
    const std::string existing = working.GetMailboxGroup(0)->number;
    const int length = static_cast<int>(existing.size());

    // A new mailbox group: its form is checked by the dialog, a duplicate by
    // the tab; both keep the dialog open with what was typed.
    std::string number = std::to_string(std::stoi(existing) + 50);
    while (Document()->Groups().Mailboxes().FindByNumber(number) >= 0 || working.FindMailboxGroup(number) >= 0)
        number = std::to_string(std::stoi(number) + 1);
    ASSERT_EQ(static_cast<int>(number.size()), length);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->NumberLabel()->text().toStdString(),
                  schema::FormatTranslatedText("IDMessage1SystemGroupAddDlg_03", {length}));
        // The name edit holds to the unit's 32 characters, as its check
        // limits it: a 200-letter paste leaves 32, a letter typed after them
        // is not taken. The number edit takes the mailbox-number length: a
        // digit typed after them is not taken; a shorter number is refused
        // on OK with the length rule.
        EXPECT_EQ(dialog->NameEdit()->maxLength(), 32);
        QApplication::clipboard()->setText(QString(200, 'g'));
        dialog->NameEdit()->setFocus();
        QTest::keyClick(dialog->NameEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialog->NameEdit()->text(), QString(32, 'g'));
        QTest::keyClick(dialog->NameEdit(), Qt::Key_H);
        EXPECT_EQ(dialog->NameEdit()->text(), QString(32, 'g'));
        QTest::keyClicks(dialog->NumberEdit(), QString::fromStdString(number) + "1");
        EXPECT_EQ(dialog->NumberEdit()->text(), QString::fromStdString(number));
        Retype(dialog->NumberEdit(), QString::fromStdString(number.substr(0, number.size() - 1)));
        Retype(dialog->NameEdit(), "");
        OkRefused(dialog, schema::FormatTranslatedText("IDNewMessageSystemGroupAddDlg01", {length}));
        dialog->NumberEdit()->clear();
        QTest::keyClicks(dialog->NumberEdit(), "0" + QString::fromStdString(number.substr(1)));
        QTest::keyClicks(dialog->NameEdit(), "Support");
        OkRefused(dialog, schema::GetTranslatedText("IDMsgSystemGroupAddDlg_cpp3"));
        Retype(dialog->NumberEdit(), QString::fromStdString(existing));
        OkRefused(dialog, schema::FormatTranslatedText("IDMessageTabMailboxGroupPage_11", {std::stoi(existing)}));
        EXPECT_EQ(dialog->NameEdit()->text(), "Support");
        Retype(dialog->NumberEdit(), QString::fromStdString(number));
        // Cyrillic letters are not in the unit's code page: the first is
        // named in the refusal, and the name is kept as typed.
        const QString cyrillic(32, QChar(0x0416));
        // Entered as an input method does (key clicks carry Latin-1 only).
        dialog->NameEdit()->selectAll();
        dialog->NameEdit()->insert(cyrillic);
        EXPECT_EQ(dialog->NameEdit()->text(), cyrillic);
        OkRefused(dialog, controls::UnitCharacterRefusal(QChar(0x0416)));
        Grab(dialog, "system_group_name_in_code_page");
        EXPECT_EQ(dialog->NameEdit()->text(), cyrillic);
        Retype(dialog->NameEdit(), "Support");
        Grab(dialog, "system_group_add_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetMailboxGroupCount(), mailboxGroupsBefore + 1);
    tabs.mailboxGroups->Groups()->selectRow(mailboxGroupsBefore);
    // The subscriber directory: its first mailbox joins the group.
    OnNextModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "IDD_SUBSCRIBERS");
        auto* directory = w->findChild<QAbstractItemView*>("DirectoryList");
        auto* add = w->findChild<QPushButton*>("Add");
        ASSERT_TRUE(directory && add);
        ASSERT_GT(directory->model()->rowCount(), 0);
        directory->selectionModel()->select(directory->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::mouseClick(add, Qt::LeftButton);
        PressOk(w);
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(3), Qt::LeftButton);
    EXPECT_EQ(tabs.mailboxGroups->Members()->rowCount(), 1);

    // The first group renamed in the edit dialog, which carries the recorder
    // of the group's name prompt.
    tabs.mailboxGroups->Groups()->selectRow(0);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dialog->Recorder(), nullptr);
        EXPECT_EQ(dialog->NumberEdit()->text().toStdString(), existing);
        EXPECT_EQ(dialog->NumberLabel()->text().toStdString(),
                  schema::FormatTranslatedText("IDNewMessageSystemGroupDlg00", {length}));
        // The edit dialog's limits: the number edit takes the mailbox-number
        // length, a shorter number is kept as typed and refused with the
        // rule; the name edit takes at most the unit's 32 letters.
        Retype(dialog->NumberEdit(), QString::fromStdString(existing) + "1");
        EXPECT_EQ(dialog->NumberEdit()->text().toStdString(), existing);
        const std::string shorter = existing.substr(0, existing.size() - 1);
        Retype(dialog->NumberEdit(), QString::fromStdString(shorter));
        OkRefused(dialog, schema::FormatTranslatedText("IDMessage1SystemGroupDlg_02", {length}));
        EXPECT_EQ(dialog->NumberEdit()->text().toStdString(), shorter);
        Retype(dialog->NumberEdit(), QString::fromStdString(existing));
        Retype(dialog->NameEdit(), QString(33, 's'));
        EXPECT_EQ(dialog->NameEdit()->text(), QString(32, 's'));
        Retype(dialog->NameEdit(), "Sales team");
        Grab(dialog, "system_group_edit_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(2), Qt::LeftButton);
    EXPECT_EQ(std::string(working.GetMailboxGroup(0)->name), "Sales team");
    Grab(page, "system_page_mailbox_groups");

    // A new extension group with one member.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // The number edit takes five digits; one digit is refused with the
        // rule.
        QTest::keyClicks(dialog->NumberEdit(), "876543");
        QTest::keyClicks(dialog->NameEdit(), "Desk");
        EXPECT_EQ(dialog->NumberEdit()->text(), "87654");
        Retype(dialog->NumberEdit(), "1a");
        OkRefused(dialog, schema::GetTranslatedText("IDNewMessageSystemGroupAddDlg00"));
        Retype(dialog->NumberEdit(), "8");
        OkRefused(dialog, schema::GetTranslatedText("IDNewMessageSystemGroupAddDlg00"));
        // The refused number is selected for typing over.
        EXPECT_EQ(dialog->NumberEdit()->selectedText(), "8");
        Retype(dialog->NumberEdit(), "87");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetExtensionGroupCount(), extensionGroupsBefore + 1);
    tabs.extensionGroups->Groups()->selectRow(extensionGroupsBefore);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The reserved list: the mailboxes' extensions first, then the
        // groups' numbers (this one's too) and members, each with its reason.
        QTableWidget* reserved = dialog->ReservedList();
        ASSERT_GT(reserved->rowCount(), 1);
        const std::string mailboxExtension = reserved->item(0, 0)->text().toStdString();
        const std::string mailboxReason = reserved->item(0, 1)->text().toStdString();
        ASSERT_FALSE(mailboxExtension.empty());
        struct Case {
            std::string typed;
            std::string refusal;
        };
        const Case cases[] = {
            {"", schema::GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp1")},
            {"12a", schema::GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp2")},
            {"1", schema::GetTranslatedText("IDMessageExtensionGroupMemberDlgCpp00")},
            {"123456", schema::GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp4")},
            {mailboxExtension, schema::FormatTranslatedText("IDMessageExtensionGroupMemberDlgCpp04", {mailboxReason})},
            {"87", schema::FormatTranslatedText("IDMessageExtensionGroupMemberDlgCpp04",
                                                {schema::GetTranslatedText("IDMessageExtensionGroupMemberDlgCpp05")})},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            Retype(dialog->ExtensionEdit(), QString::fromStdString(c.typed));
            OkRefused(dialog, c.refusal);
            EXPECT_EQ(dialog->ExtensionEdit()->text().toStdString(), c.typed);
        }
        // The quick search selects the first row that begins so; an empty
        // search none.
        QTest::keyClicks(dialog->QuickSearchEdit(), "87");
        ASSERT_EQ(reserved->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(reserved->item(reserved->selectionModel()->selectedRows()[0].row(), 0)->text(), "87");
        Retype(dialog->QuickSearchEdit(), "");
        EXPECT_TRUE(reserved->selectionModel()->selectedRows().isEmpty());
        // Blanks around the extension are dropped.
        Retype(dialog->ExtensionEdit(), " 8801 ");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    ASSERT_EQ(tabs.extensionGroups->Members()->rowCount(), 1);
    Grab(page, "system_page_extension_groups");

    ASSERT_TRUE(Apply());
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSystemParameters), 0u);

    CSystemParameters unit;
    UnitGroups(unit);
    ASSERT_EQ(unit.GetMailboxGroupCount(), mailboxGroupsBefore + 1);
    EXPECT_EQ(std::string(unit.GetMailboxGroup(unit.FindMailboxGroup(existing))->name), "Sales team");
    const int g = unit.FindMailboxGroup(number);
    ASSERT_GE(g, 0);
    EXPECT_EQ(std::string(unit.GetMailboxGroup(g)->name), "Support");
    EXPECT_EQ(unit.GetMailboxGroup(g)->members.GetCount(), 1);
    ASSERT_EQ(unit.GetExtensionGroupCount(), extensionGroupsBefore + 1);
    const int e = unit.FindExtensionGroup("87");
    ASSERT_GE(e, 0);
    EXPECT_EQ(std::string(unit.GetExtensionGroup(e)->name), "Desk");
    ASSERT_EQ(unit.GetExtensionGroup(e)->members.GetCount(), 1);
    EXPECT_EQ(unit.GetExtensionGroup(e)->members.GetAt(0)->extension, "8801");
}

// The group's edit dialog with the unit on line for prompts: a recording of
// the group's name started in its recorder is stopped by Cancel before the
// dialog closes, and nothing is kept on the unit.
class console_programSystemGroupPrompts : public console_programSystemGroups {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override { prompts = unitsim::installPromptHandlers(unit, 8); }
    std::shared_ptr<unitsim::Prompts> prompts;
};

TEST_F(console_programSystemGroupPrompts, CancelStopsARecordingOfTheGroupsName) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_NE(tabs.mailboxGroups, nullptr);
    ASSERT_GT(tabs.mailboxGroups->Groups()->rowCount(), 0);
    tabs.mailboxGroups->Groups()->selectRow(0);
    auto activity = [this] { return prompts->with([](unitsim::PromptsState& st) { return st.activity; }); };
    bool recorded = false, closed = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        prompts::CRecordChildDialog* recorder = dialog->Recorder();
        ASSERT_NE(recorder, nullptr);
        auto* extension = recorder->findChild<QLineEdit*>("extension");
        auto* connect = recorder->findChild<QPushButton*>("connect");
        auto* record = recorder->findChild<QAbstractButton*>("record");
        ASSERT_TRUE(extension && connect && record);
        extension->clear();
        QTest::keyClicks(extension, "201");
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return recorder->Logic().State() == prompts::CallState::CallUp; }, 10000));
        QTest::mouseClick(record, Qt::LeftButton);
        recorded = WaitFor([&] { return activity() == 2; }, 10000);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        closed = !dialog->isVisible();
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(2), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(recorded) << "the unit recorded";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(WaitFor([&] { return activity() != 2; }, 10000)) << "Cancel stopped the recording";
    EXPECT_TRUE(prompts->with([](unitsim::PromptsState& st) { return st.kept.empty(); })) << "nothing kept";
}

// A member removed in the subscriber directory is reported by its slot and
// is gone from the group on the unit after Apply. The Help buttons of the
// directory, its search and the extension member dialog open their topics.
TEST_F(console_programSystemGroups, AMemberRemovedInTheDirectoryLeavesTheGroupOnTheUnit) {
    HelpRecorder help({"data/16.htm"});
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    CSystemParameters& working = page->logic().Working();
    const int row = working.FindMailboxGroup("801");
    ASSERT_GE(row, 0);
    CSystemGroup* group = working.GetMailboxGroup(row);
    std::vector<std::string> before;
    int removedSlot = -1;
    for (int m = 0; m < group->members.GetCount(); ++m) {
        before.push_back(group->members.GetAt(m)->mailboxNumber);
        if (before.back() == "103") removedSlot = group->members.GetAt(m)->slot;
    }
    ASSERT_GE(removedSlot, 0) << "mailbox 103 is a member of group 801";
    const int groupSlot = group->value1;

    tabs.mailboxGroups->Groups()->selectRow(row);
    bool done = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<mailboxes::SubscribersDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "the subscriber directory";
        controls::CAltExtListCtrl* members = dialog->membersList();
        controls::CAltExtListModel* model = members->ListModel();
        int at = -1;
        for (int r = 0; r < model->GetItemCount(); ++r)
            if (model->GetItemText(r, 0) == "103") at = r;
        ASSERT_GE(at, 0);
        members->selectionModel()->select(model->index(at, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
        EXPECT_EQ(model->GetItemCount(), static_cast<int>(before.size()) - 1);
        auto* helpButton = dialog->findChild<QPushButton*>("Help");
        ASSERT_NE(helpButton, nullptr);
        QTest::mouseClick(helpButton, Qt::LeftButton);
        OnNextModal([](QWidget* s) {
            auto* search = qobject_cast<mailboxes::SearchSubscribersDialog*>(s);
            ASSERT_NE(search, nullptr);
            auto* searchHelp = search->findChild<QPushButton*>("Help");
            ASSERT_NE(searchHelp, nullptr);
            QTest::mouseClick(searchHelp, Qt::LeftButton);
            if (!testsupport::ClickDialogButton(search, QDialogButtonBox::RejectRole)) {
                ADD_FAILURE() << "no Cancel";
                search->reject();
            }
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("SearchMembers"), Qt::LeftButton);
        Grab(dialog, "group_member_directory");
        dialog->okButton()->setFocus();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        done = true;
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(3), Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(Document()->Sets().System()->RemovedMailboxGroupMembers(groupSlot), std::vector<int32_t>{removedSlot});
    EXPECT_EQ(tabs.mailboxGroups->Members()->rowCount(), static_cast<int>(before.size()) - 1);

    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    tabs.extensionGroups->Groups()->selectRow(0);
    OnNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* helpButton = dialog->findChild<QPushButton*>("Help");
        ASSERT_NE(helpButton, nullptr);
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_F1);
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    EXPECT_EQ(help.Opened(),
              (std::vector<std::string>{"data/16.htm#pg50_200pg-te0021", "data/16.htm#pg50_200pg-te0021",
                                        "data/16.htm#pg50_200pg-te0051", "data/16.htm#pg50_200pg-te0051"}));

    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    const int g = unit.FindMailboxGroup("801");
    ASSERT_GE(g, 0);
    std::vector<std::string> after;
    for (int m = 0; m < unit.GetMailboxGroup(g)->members.GetCount(); ++m)
        after.push_back(unit.GetMailboxGroup(g)->members.GetAt(m)->mailboxNumber);
    std::vector<std::string> expected = before;
    expected.erase(std::find(expected.begin(), expected.end(), "103"));
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

// The mailbox group tab opens on its first group, selected alone with its
// members shown. Remove Members leaves the first member alone selected, so a
// second Remove takes only the member shown selected and a Remove after a
// click only the clicked one; Delete leaves the first group alone selected
// with its members shown. The unit gets the members left.
// Deleting a group says which places still send callers to it; a new
// group's voice-label recorder says why it cannot record yet.
TEST_F(console_programSystemGroups, DeletingAGroupNamesWhatSendsCallersToItAndANewGroupSaysWhyItHasNoLabel) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
    ASSERT_NE(tab, nullptr);
    CSystemParameters& working = page->logic().Working();
    int row = -1;
    for (int r = 0; r < working.GetMailboxGroupCount(); ++r)
        if (std::string(working.GetMailboxGroup(r)->number) == "801") row = r;
    ASSERT_GE(row, 0);
    const int count = working.GetMailboxGroupCount();
    const QModelIndex index = tab->Groups()->model()->index(row, 0);
    QTest::mouseClick(tab->Groups()->viewport(), Qt::LeftButton, {}, tab->Groups()->visualRect(index).center());
    std::string asked;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        asked = box->text().toStdString();
        AnswerBox(box, QMessageBox::NoRole);
    });
    QTest::mouseClick(tab->Button(1), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    const std::string expected =
        schema::GetTranslatedText("IDMsgTabMailboxGroupPage_cpp1") + "\n\n" +
        schema::FormatTranslatedText("IDMsgGroupNamedBy", {"801"}) + "\n- " +
        schema::FormatTranslatedText("IDMsgGroupNamedByDidRoute", {"5551000"}) + "\n- " +
        schema::FormatTranslatedText("IDMsgGroupNamedByService", {1, schema::GetTranslatedText("IDMessageFunctionCpp03").c_str()});
    EXPECT_EQ(asked, expected);
    EXPECT_NE(asked.find("DID routing, entry 5551000"), std::string::npos) << asked;
    EXPECT_EQ(working.GetMailboxGroupCount(), count) << "No keeps the group";

    // A group that names nothing: the question alone.
    const int other = row == 0 ? 1 : 0;
    const QModelIndex otherIndex = tab->Groups()->model()->index(other, 0);
    QTest::mouseClick(tab->Groups()->viewport(), Qt::LeftButton, {}, tab->Groups()->visualRect(otherIndex).center());
    OnModal<QMessageBox>([&](QMessageBox* box) {
        asked = box->text().toStdString();
        AnswerBox(box, QMessageBox::NoRole);
    });
    QTest::mouseClick(tab->Button(1), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(asked, schema::GetTranslatedText("IDMsgTabMailboxGroupPage_cpp1"));

    // A new group: its edit dialog's recorder is greyed, and says why.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "877");
        QTest::keyClicks(dialog->NameEdit(), "Night");
        PressOk(dialog);
    });
    QTest::mouseClick(tab->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetMailboxGroupCount(), count + 1);
    bool noted = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* note = dialog->findChild<QLabel*>("notSentNote");
        ASSERT_NE(note, nullptr);
        noted = note->isVisible() &&
                note->text().toStdString() == schema::GetTranslatedText("IDSystemGroupDlg_NotSentNote");
        auto* record = dialog->findChild<QWidget*>("record");
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->isEnabled());
        Grab(dialog, "system_group_new_group_label");
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    QTest::mouseClick(tab->Button(2), Qt::LeftButton);
    EXPECT_TRUE(noted);
}

TEST_F(console_programSystemGroups, RemovalsLeaveTheFirstRowAloneSelected) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
    ASSERT_NE(tab, nullptr);
    CSystemParameters& working = page->logic().Working();
    auto selected = [](QTableWidget* list) {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    auto members = [&](int group) {
        std::vector<std::string> numbers;
        const CSystemGroup* g = working.GetMailboxGroup(group);
        for (int m = 0; m < g->members.GetCount(); ++m) numbers.push_back(g->members.GetAt(m)->mailboxNumber);
        return numbers;
    };
    auto shown = [&] {
        std::vector<std::string> numbers;
        for (int r = 0; r < tab->Members()->rowCount(); ++r)
            numbers.push_back(tab->Members()->item(r, 0)->text().toStdString());
        return numbers;
    };
    auto click = [](QTableWidget* list, int row, Qt::KeyboardModifiers keys = {}) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualRect(index).center());
    };
    auto remove = [&](QPushButton* button) {
        // (A group's deletion may read the service settings first, under its
        // progress window.)
        OnModal<QMessageBox>([](QMessageBox* box) { AnswerBox(box, QMessageBox::YesRole); });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    };

    // The first show.
    ASSERT_GT(working.GetMailboxGroupCount(), 1);
    EXPECT_EQ(selected(tab->Groups()), std::vector<int>{0});
    EXPECT_EQ(shown(), members(0));
    if (!members(0).empty()) EXPECT_EQ(selected(tab->Members()), std::vector<int>{0});

    // A group of at least five members; two of them picked and removed.
    int group = -1;
    for (int g = 0; g < working.GetMailboxGroupCount() && group < 0; ++g)
        if (working.GetMailboxGroup(g)->members.GetCount() >= 5) group = g;
    ASSERT_GE(group, 0) << "a mailbox group of five members";
    click(tab->Groups(), group);
    ASSERT_EQ(selected(tab->Groups()), std::vector<int>{group});
    std::vector<std::string> expected = members(group);
    ASSERT_EQ(shown(), expected);
    click(tab->Members(), 1);
    click(tab->Members(), 3, Qt::ControlModifier);
    ASSERT_EQ(selected(tab->Members()), (std::vector<int>{1, 3}));
    remove(tab->Button(4));
    expected.erase(expected.begin() + 3);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(members(group), expected);
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(selected(tab->Members()), std::vector<int>{0}) << "the first member alone is selected";
    EXPECT_EQ(tab->Members()->currentIndex().row(), 0);
    Grab(page, "mailbox_group_members_removed");

    // Remove again: only the member shown selected goes.
    remove(tab->Button(4));
    expected.erase(expected.begin());
    EXPECT_EQ(members(group), expected);
    EXPECT_EQ(selected(tab->Members()), std::vector<int>{0});
    // A member clicked: that one alone goes.
    click(tab->Members(), 1);
    remove(tab->Button(4));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(members(group), expected);
    EXPECT_EQ(selected(tab->Members()), std::vector<int>{0});
    const std::string groupNumber = working.GetMailboxGroup(group)->number;

    // The last group deleted: the first group alone is selected, its members shown.
    const int last = working.GetMailboxGroupCount() - 1;
    ASSERT_NE(last, group);
    const std::string deleted = working.GetMailboxGroup(last)->number;
    click(tab->Groups(), last);
    remove(tab->Button(1));
    EXPECT_LT(working.FindMailboxGroup(deleted), 0);
    EXPECT_EQ(selected(tab->Groups()), std::vector<int>{0});
    EXPECT_EQ(shown(), members(0));

    // The simulated unit keeps no group prompts to delete: said, and answered.
    const std::string noPrompts = schema::GetTranslatedText("IDExceptRaduradDoc_cpp32");
    OnNextModalThat(
        [noPrompts](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box && box->text().toStdString() == noPrompts;
        },
        [](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    const int g = unit.FindMailboxGroup(groupNumber);
    ASSERT_GE(g, 0);
    std::vector<std::string> onUnit;
    for (int m = 0; m < unit.GetMailboxGroup(g)->members.GetCount(); ++m)
        onUnit.push_back(unit.GetMailboxGroup(g)->members.GetAt(m)->mailboxNumber);
    std::sort(onUnit.begin(), onUnit.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onUnit, expected);
    EXPECT_LT(unit.FindMailboxGroup(deleted), 0);
}

// The lists of the group tabs have the console's flat header. The mailbox
// group's members come in the order the number column's arrow shows (column 0
// ascending at first, 70/70/200/200 pixels); a click on the number's title
// turns it and the rows follow; the column and direction are kept when the
// page closes and come back when it opens again, over the document's rows.
TEST_F(console_programSystemGroups, MembersComeInTheOrderTheirArrowShowsAndKeepIt) {
    using controls::CFlatHeaderCtrl;
    radurad::CRegistryProfile(controls::kLayoutKeyPath)
        .WriteProfileBinary(controls::kLayoutSection, "MBoxMembersList", {});
    const std::string groupNumber = [&]() -> std::string {
        SystemParameterPageWidget* page = Page4();
        if (!page) return std::string();
        CSystemParameters& working = page->logic().Working();
        for (int g = 0; g < working.GetMailboxGroupCount(); ++g)
            if (working.GetMailboxGroup(g)->members.GetCount() >= 3) return working.GetMailboxGroup(g)->number;
        return std::string();
    }();
    ASSERT_FALSE(groupNumber.empty()) << "a mailbox group of three members";
    auto open = [&]() -> groups::GroupTabWidget* {
        SystemParameterPageWidget* page = Page4();
        if (!page) return nullptr;
        groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tab));
        const int row = page->logic().Working().FindMailboxGroup(groupNumber);
        const QModelIndex index = tab->Groups()->model()->index(row, 0);
        tab->Groups()->scrollTo(index);
        QTest::mouseClick(tab->Groups()->viewport(), Qt::LeftButton, {}, tab->Groups()->visualRect(index).center());
        return tab;
    };
    auto header = [](QTableWidget* list) { return qobject_cast<CFlatHeaderCtrl*>(list->horizontalHeader()); };
    auto arrow = [&](QTableWidget* list) {
        bool ascending = false;
        const int column = header(list)->GetSortColumn(&ascending);
        return std::pair{column, ascending};
    };
    auto shown = [](QTableWidget* list) {
        std::vector<unsigned long> numbers;
        for (int r = 0; r < list->rowCount(); ++r)
            numbers.push_back(std::strtoul(list->item(r, 0)->text().toUtf8().constData(), nullptr, 10));
        return numbers;
    };
    auto inOrder = [](std::vector<unsigned long> numbers, bool ascending) {
        std::sort(numbers.begin(), numbers.end());
        if (!ascending) std::reverse(numbers.begin(), numbers.end());
        return numbers;
    };
    auto clickTitle = [&](QTableWidget* list, int column) {
        CFlatHeaderCtrl* h = header(list);
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };

    groups::GroupTabWidget* tab = open();
    ASSERT_NE(tab, nullptr);
    QTableWidget* members = tab->Members();
    const groups::GroupTabs& tabs = qobject_cast<SystemParameterPageWidget*>(CurrentPageWidget())->groupTabs();
    for (QTableWidget* list : {tab->Groups(), members, tabs.extensionGroups->Groups(),
                               tabs.extensionGroups->Members(), tabs.callerNames->List()})
        ASSERT_TRUE(header(list)) << "a list of the group tabs has Qt's own header";
    ASSERT_GE(members->rowCount(), 3);
    // The default widths, each grown to show its title whole.
    auto* membersHeader = qobject_cast<controls::CFlatHeaderCtrl*>(members->horizontalHeader());
    EXPECT_EQ(members->columnWidth(0), std::max(70, membersHeader->TitleWidth(0)));
    EXPECT_EQ(members->columnWidth(1), std::max(70, membersHeader->TitleWidth(1)));
    EXPECT_EQ(members->columnWidth(2), std::max(200, membersHeader->TitleWidth(2)));
    EXPECT_GE(members->columnWidth(3), 200) << "the last column fills the list";
    EXPECT_EQ(arrow(members), (std::pair{0, true}));
    EXPECT_EQ(shown(members), inOrder(shown(members), true));

    // The number's title turns the order, the other titles change nothing.
    clickTitle(members, 0);
    EXPECT_EQ(arrow(members), (std::pair{0, false}));
    EXPECT_EQ(shown(members), inOrder(shown(members), false));
    clickTitle(members, 0);
    EXPECT_EQ(arrow(members), (std::pair{0, true}));
    EXPECT_EQ(shown(members), inOrder(shown(members), true));
    clickTitle(members, 0);
    const std::vector<unsigned long> descending = shown(members);
    EXPECT_EQ(descending, inOrder(descending, false));
    EXPECT_NE(descending, inOrder(descending, true));
    clickTitle(members, 2);
    EXPECT_EQ(arrow(members), (std::pair{0, false}));
    EXPECT_EQ(shown(members), descending);
    Grab(members, "mailbox_group_members_descending");

    // Closed (its edits dropped) and opened again: the document's members
    // come in the saved direction.
    const QPointer<groups::GroupTabWidget> alive(tab);
    OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [](QWidget* w) { AnswerBox(w, QMessageBox::YesRole); });
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 5000)) << "the page stayed";
    DropModalHandlers();
    controls::CListColumnSettings saved;
    ASSERT_TRUE(saved.Load(controls::kLayoutSection, "MBoxMembersList"));
    EXPECT_EQ(saved.m_sortTitle, "IDMessagememberslistctrlCpp01");
    EXPECT_FALSE(saved.m_sortAscending);

    tab = open();
    ASSERT_NE(tab, nullptr);
    members = tab->Members();
    EXPECT_EQ(arrow(members), (std::pair{0, false}));
    EXPECT_EQ(shown(members), descending);
    // A click still turns it.
    clickTitle(members, 0);
    EXPECT_EQ(arrow(members), (std::pair{0, true}));
    EXPECT_EQ(shown(members), inOrder(descending, true));
}

// With the members shown by number descending from the saved layout, a
// member added through the directory goes to the unit where the list shows
// it, and the others in the shown order too.
TEST_F(console_programSystemGroups, AMemberAddedGoesToTheUnitInTheShownOrder) {
    groups::GroupTabWidget* tab = nullptr;
    auto open = [&] {
        SystemParameterPageWidget* page = Page4();
        ASSERT_NE(page, nullptr);
        tab = page->groupTabs().mailboxGroups;
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tab));
        const int row = page->logic().Working().FindMailboxGroup("801");
        ASSERT_GE(row, 0);
        const QModelIndex index = tab->Groups()->model()->index(row, 0);
        QTest::mouseClick(tab->Groups()->viewport(), Qt::LeftButton, {}, tab->Groups()->visualRect(index).center());
    };
    // The number's title clicked to descending, the page closed: the layout
    // keeps the direction, the document its members as the unit has them.
    open();
    ASSERT_NE(tab, nullptr);
    {
        auto* h = qobject_cast<controls::CFlatHeaderCtrl*>(tab->Members()->horizontalHeader());
        ASSERT_NE(h, nullptr);
        bool ascending = false;
        for (int i = 0; i < 3 && (h->GetSortColumn(&ascending) != 0 || ascending); ++i)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
        ASSERT_EQ(h->GetSortColumn(&ascending), 0);
        ASSERT_FALSE(ascending);
        const QPointer<groups::GroupTabWidget> alive(tab);
        OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                        [](QWidget* w) { AnswerBox(w, QMessageBox::YesRole); });
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 5000)) << "the page stayed";
        DropModalHandlers();
    }
    open();
    ASSERT_NE(tab, nullptr);
    auto shown = [&] {
        std::vector<std::string> numbers;
        for (int r = 0; r < tab->Members()->rowCount(); ++r)
            numbers.push_back(tab->Members()->item(r, 0)->text().toStdString());
        return numbers;
    };
    const std::vector<std::string> before = shown();
    ASSERT_GE(before.size(), 2u);
    ASSERT_GT(std::stoul(before.front()), std::stoul(before.back())) << "the saved descending order";

    bool done = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<mailboxes::SubscribersDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "the subscriber directory";
        controls::CAltExtListCtrl* directory = dialog->directoryList();
        controls::CAltExtListModel* model = directory->ListModel();
        int at = -1;
        for (int r = 0; r < model->GetItemCount(); ++r)
            if (model->GetItemText(r, 0) == "110") at = r;
        ASSERT_GE(at, 0) << "mailbox 110 in the directory";
        directory->selectionModel()->select(model->index(at, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        done = true;
    });
    QTest::mouseClick(tab->Button(3), Qt::LeftButton);
    ASSERT_TRUE(done);
    const std::vector<std::string> after = shown();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.front(), "110");

    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    const int g = unit.FindMailboxGroup("801");
    ASSERT_GE(g, 0);
    std::vector<std::string> written;
    for (int m = 0; m < unit.GetMailboxGroup(g)->members.GetCount(); ++m)
        written.push_back(unit.GetMailboxGroup(g)->members.GetAt(m)->mailboxNumber);
    EXPECT_EQ(written, after);
}

// A mailbox renamed on the Mailboxes page and applied shows its new name in
// the members list of the System Parameters page that stayed open.
// The lines go off line for a mailbox write.
class console_programSystemGroupsMailboxWrites : public console_programSystemGroups {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programSystemGroups::PrepareUnit(unit);
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
    }
    std::shared_ptr<void> m_maintenance;
};

TEST_F(console_programSystemGroupsMailboxWrites, AMailboxRenamedAndAppliedShowsItsNewNameInTheOpenMembersList) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const QPointer<QWidget> alive(page);
    groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tab));
    QTableWidget* members = tab->Members();
    ASSERT_GT(members->rowCount(), 0);
    const std::string number = members->item(0, 0)->text().toStdString();
    const std::string before = members->item(0, 2)->text().toStdString();
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(ShowPage(0));
    auto* grid = CurrentPageWidget()->findChild<controls::CGridListCtrl*>();
    ASSERT_NE(grid, nullptr);
    controls::CGridModel& model = *grid->Grid();
    int row = -1, lastName = -1;
    for (int r = 0; r < model.GetItemCount() && row < 0; ++r)
        if (model.GetCellText(r, model.ModelColumnOfDisplay(0)) == number) row = r;
    ASSERT_GE(row, 0);
    for (int m = 1; m < model.GetColumnCount() && lastName < 0; ++m)
        if (model.GetCellText(row, m) == before) lastName = m;
    ASSERT_GE(lastName, 0);
    TypeIntoGrid(grid, row, lastName, "Quill");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(UnitMailboxNames()[number][CMailboxList::kLastName], "Quill");

    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    ASSERT_FALSE(alive.isNull()) << "the page was closed";
    ASSERT_EQ(CurrentPageWidget(), page) << "another page opened";
    // The list as it shows.
    Grab(members, "mailbox_group_member_renamed");
    ASSERT_GT(members->rowCount(), 0);
    EXPECT_EQ(members->item(0, 0)->text().toStdString(), number);
    EXPECT_EQ(members->item(0, 2)->text().toStdString(), "Quill");
}

TEST_F(console_programSystemGroups, ACallerNameIsAddedThroughItsDialogAndReachesTheUnit) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_NE(tabs.callerNames, nullptr);
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.callerNames));
    CSystemParameters& working = page->logic().Working();
    const int before = working.GetCallerNameCount();

    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // Both fields hold to the unit's 20 characters.
        QTest::keyClicks(dialog->NameEdit(), QString(25, 'c'));
        EXPECT_EQ(dialog->NameEdit()->text(), QString(20, 'c'));
        QTest::keyClicks(dialog->NumberEdit(), QString(25, '5'));
        EXPECT_EQ(dialog->NumberEdit()->text(), QString(20, '5'));
        dialog->NameEdit()->clear();
        dialog->NumberEdit()->clear();
        QTest::keyClicks(dialog->NumberEdit(), "555*0177");
        QTest::keyClicks(dialog->NameEdit(), "Courier");
        OkRefused(dialog, schema::GetTranslatedText("IDMsgSysCallerNameAddDlg_cpp1"));
        Retype(dialog->NumberEdit(), "5550177");
        Retype(dialog->NameEdit(), "Cou\\rier");
        OkRefused(dialog, schema::GetTranslatedText("IDS_SysCallerNameAddDlg_cpp_Err_1"));
        EXPECT_EQ(dialog->focusWidget(), dialog->NameEdit());
        Retype(dialog->NameEdit(), "Courier");
        Grab(dialog, "caller_name_add_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetCallerNameCount(), before + 1);
    // A second entry: the number of the first is refused, another taken.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "5550177");
        QTest::keyClicks(dialog->NameEdit(), "Front");
        OkRefused(dialog, schema::GetTranslatedText("IDMsgSysCallerNameAddDlg_cpp2"));
        Retype(dialog->NumberEdit(), "5550178");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetCallerNameCount(), before + 2);
    ASSERT_GE(working.FindCallerNameAnnouncement("5550178"), 0);
    // The row that shows a number, clicked.
    auto clickNumber = [&](const char* number) {
        QTableWidget* list = tabs.callerNames->List();
        const QList<QTableWidgetItem*> found = list->findItems(number, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << number;
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    };
    // Its edit dialog refuses the first entry's number.
    clickNumber("5550178");
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Retype(dialog->NumberEdit(), "5550177");
        OkRefused(dialog, schema::GetTranslatedText("IDMsgSysCallerNameDlg_cpp2"));
        Retype(dialog->NumberEdit(), "5550178");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(2), Qt::LeftButton);

    // The edit dialog of the new entry: its own number is no duplicate, and
    // its announcement cannot be recorded before the entry is on the unit.
    clickNumber("5550177");
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->Recorder(), nullptr);
        EXPECT_TRUE(dialog->Recorder()->Logic().AllDisabled());
        Retype(dialog->NameEdit(), "Courier desk");
        Grab(dialog, "caller_name_edit_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(2), Qt::LeftButton);
    Grab(page, "system_page_caller_names");

    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    ASSERT_EQ(unit.GetCallerNameCount(), before + 2);
    EXPECT_GE(unit.FindCallerNameAnnouncement("5550178"), 0);
    const int i = unit.FindCallerNameAnnouncement("5550177");
    ASSERT_GE(i, 0);
    EXPECT_EQ(std::string(unit.GetCallerName(i)->name), "Courier desk");
    // The unit's table 9 holds each entry at 2 + 60 x its slot.
    std::optional<unitsim::Bytes> scna = Unit().table(radurad::unit_table::kCallerNames);
    ASSERT_TRUE(scna && scna->size() == 12002);
    for (const char* number : {"5550177", "5550178"}) {
        SCOPED_TRACE(number);
        const int at = unit.FindCallerNameAnnouncement(number);
        ASSERT_GE(at, 0);
        const int slot = unit.GetCallerName(at)->slot;
        ASSERT_TRUE(slot >= 0 && slot < 200);
        char digits[21] = {};
        BCDToString(digits, scna->data() + 2 + 60 * slot, 10);
        EXPECT_STREQ(digits, number);
    }
}

// The four parts of the document that a PBX change rewrites, as bytes.
std::vector<uint8_t> DocumentImage(radurad::CRaduradDoc& doc) {
    CMemoryStream m(true);
    doc.Sets().System()->Serialize(m.GetStream(), 1);
    doc.Groups().ServiceSettings().Save(m.GetStream());
    doc.Sets().Hardware()->Save(m.GetStream());
    std::vector<uint8_t> out = m.GetContent();
    out.insert(out.end(), doc.AdminTable().begin(), doc.AdminTable().end());
    return out;
}

// A PBX type of the document's unit model with defaults, other than the one
// the page shows; empty when there is none.
std::string OtherPbxWithDefaults(SystemParameterPageWidget* page, int systemType) {
    const QModelIndex item = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPBXType");
    if (!item.isValid()) return {};
    const std::string current = item.siblingAtColumn(1).data().toString().toStdString();
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string error;
    if (!radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), rows, error))
        return {};
    const CParameterDescriptor* pbxNode = page->treeModel()->GetItemNode(item)->GetParameterDescriptor();
    for (const auto& row : rows) {
        if (row.unitModel != systemType || row.integrationMode != 0) continue;
        for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable) {
            if (static_cast<int>(cell.id) != row.pbxType || current == cell.name) continue;
            for (int e = 0; e < pbxNode->GetEnumCount(); ++e)
                if (pbxNode->GetEnumAsStringAt(e).str() == cell.name) return cell.name;
        }
    }
    return {};
}

std::vector<uint8_t> ServiceImage(CServiceSettings& settings) {
    CMemoryStream m(true);
    settings.Save(m.GetStream());
    return m.GetContent();
}

// The caller names show in the order their arrow says, open on their first
// row, and their Delete and Edit follow the selection.
TEST_F(console_programSystemGroups, CallerNamesSortByTheirTitlesAndTheirButtonsFollowTheSelection) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    groups::CallerNamesTabWidget* tab = page->groupTabs().callerNames;
    ASSERT_NE(tab, nullptr);
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tab));
    QTableWidget* list = tab->List();
    auto shown = [&](int column) {
        std::vector<std::string> rows;
        for (int r = 0; r < list->rowCount(); ++r) rows.push_back(list->item(r, column)->text().toStdString());
        return rows;
    };
    auto sorted = [](std::vector<std::string> rows, bool ascending) {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const std::string& a, const std::string& b) {
            const int order = QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
            return ascending ? order < 0 : order > 0;
        });
        return rows;
    };
    auto selected = [&] {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    auto click = [&](int row, Qt::KeyboardModifiers keys = {}) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualRect(index).center());
    };
    auto clickTitle = [&](int column) {
        QHeaderView* h = list->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    auto add = [&](const char* number, const char* name) {
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<groups::CSysCallerNameAddDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->NumberEdit(), number);
            QTest::keyClicks(dialog->NameEdit(), name);
            PressOk(dialog);
        });
        QTest::mouseClick(tab->Button(0), Qt::LeftButton);
    };
    // Added out of order, they show by number; the new one is selected alone.
    add("5550300", "alpha");
    add("5550100", "Charlie");
    add("5550200", "bravo");
    ASSERT_GE(list->rowCount(), 3);
    EXPECT_EQ(shown(0), sorted(shown(0), true));
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(list->item(selected().front(), 0)->text().toStdString(), "5550200");

    // A title sorts by its column; again, the other way. The selected entry
    // stays selected.
    clickTitle(1);
    EXPECT_EQ(shown(1), sorted(shown(1), true));
    clickTitle(1);
    EXPECT_EQ(shown(1), sorted(shown(1), false));
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(list->item(selected().front(), 0)->text().toStdString(), "5550200");
    clickTitle(0);
    EXPECT_EQ(shown(0), sorted(shown(0), true));

    // Delete with one row or more, Edit with exactly one.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool del, edit;
    };
    const Case cases[] = {
        {"one row", [&] { click(0); }, true, true},
        {"two rows", [&] { click(1, Qt::ControlModifier); }, true, false},
        {"none", [&] {
             click(1, Qt::ControlModifier);
             click(0, Qt::ControlModifier);
         }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(tab->Button(1)->isEnabled(), c.del);
        EXPECT_EQ(tab->Button(2)->isEnabled(), c.edit);
    }

    // Applied, closed and opened again: the entries from the unit come in
    // the saved order, the first row selected.
    clickTitle(0);
    ASSERT_TRUE(Apply());
    const QPointer<groups::CallerNamesTabWidget> alive(tab);
    OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [](QWidget* w) { AnswerBox(w, QMessageBox::YesRole); });
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 5000)) << "the page stayed";
    DropModalHandlers();
    page = Page4();
    ASSERT_NE(page, nullptr);
    tab = page->groupTabs().callerNames;
    list = tab->List();
    EXPECT_EQ(shown(0), sorted(shown(0), false));
    EXPECT_EQ(selected(), std::vector<int>{0});
    EXPECT_TRUE(tab->Button(2)->isEnabled());
}

TEST_F(console_programSystemGroups, ACancelledPbxChangeRollsTheDocumentBackAndLeavesNoSnapshot) {
    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPBXType");
    ASSERT_TRUE(item.isValid());
    const std::string current = item.siblingAtColumn(1).data().toString().toStdString();

    // A PBX type of this unit model with defaults, other than the one set.
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string error;
    ASSERT_TRUE(radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), rows, error))
        << error;
    const CParameterDescriptor* pbxNode = page->treeModel()->GetItemNode(item)->GetParameterDescriptor();
    std::string name;
    for (const auto& row : rows) {
        if (row.unitModel != Document()->GetSystemType() || row.integrationMode != 0) continue;
        for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable) {
            if (static_cast<int>(cell.id) != row.pbxType || current == cell.name) continue;
            for (int e = 0; e < pbxNode->GetEnumCount(); ++e)
                if (pbxNode->GetEnumAsStringAt(e).str() == cell.name) name = cell.name;
        }
        if (!name.empty()) break;
    }
    ASSERT_FALSE(name.empty()) << "no other PBX type with defaults for unit model " << Document()->GetSystemType();

    const std::string snapshot = radurad::GetDataFilePath(services::kRelativeParametersFile);
    ASSERT_FALSE(platform::fileExists(snapshot));
    const std::vector<uint8_t> before = DocumentImage(*Document());

    ASSERT_TRUE(page->treeModel()->setData(item.siblingAtColumn(1), QString::fromStdString(name), Qt::EditRole));
    ASSERT_TRUE(WaitFor([&] { return !page->logic().SnapshotPending() && page->logic().PbxChanged(); }, 10000));
    // The snapshot holds passwords: only its owner reads it.
    struct stat st {};
    ASSERT_EQ(::stat(snapshot.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(DocumentImage(*Document()), before);
    // The integration modes offered are the new PBX type's.
    const QModelIndex mode = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDIntegrationMode");
    ASSERT_TRUE(mode.isValid());
    EXPECT_GT(page->treeModel()->GetItemNode(mode)->GetParameterDescriptor()->GetEnumCount(), 0);
    Grab(page, "system_page_pbx_changed");

    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(View()->logic().FindTabPage(radurad::page::kSystemParameters), nullptr);
    EXPECT_TRUE(DocumentImage(*Document()) == before);
    EXPECT_FALSE(platform::fileExists(snapshot));
}

// The open service settings page takes the defaults a PBX change brings, and
// the values of the snapshot again when the change is cancelled.
TEST_F(console_programSystemGroups, AnOpenServiceSettingsPageFollowsThePbxChangeAndItsCancel) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    radurad::ITabPage* open = View()->logic().FindTabPage(radurad::page::kServiceSettings);
    auto* services = dynamic_cast<settingspages::CTabServiceSettingsPage*>(radurad::CTabPageAdapter::LogicOf(open));
    ASSERT_NE(services, nullptr);
    const std::vector<uint8_t> before = ServiceImage(services->Working());
    ASSERT_EQ(before, ServiceImage(Document()->Groups().ServiceSettings()));

    SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const std::string name = OtherPbxWithDefaults(page, Document()->GetSystemType());
    ASSERT_FALSE(name.empty());
    const QModelIndex item = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPBXType");
    ASSERT_TRUE(page->treeModel()->setData(item.siblingAtColumn(1), QString::fromStdString(name), Qt::EditRole));
    ASSERT_TRUE(WaitFor([&] { return page->logic().PbxChanged(); }, 10000));
    // The page's copy holds what the document now holds.
    EXPECT_EQ(ServiceImage(services->Working()), ServiceImage(Document()->Groups().ServiceSettings()));

    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(ServiceImage(Document()->Groups().ServiceSettings()), before);
    EXPECT_EQ(ServiceImage(services->Working()), before);
    // Closing the service settings page now asks nothing: it holds no change.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
}

// The buttons of both group tabs follow the selections: Delete with a group
// selected, Edit and Members with exactly one, Delete members with one group
// and a member; a disabled button does nothing when clicked. An extension
// group's members show by extension as numbers, ascending at first, and a
// click on the title turns them; the unit gets every member typed.
TEST_F(console_programSystemGroups, GroupButtonsFollowTheSelectionAndExtensionMembersShowInOrder) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    CSystemParameters& working = page->logic().Working();
    auto click = [](QTableWidget* list, int row, Qt::KeyboardModifiers keys = {}) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualRect(index).center());
    };
    auto states = [](groups::GroupTabWidget* tab) {
        std::vector<bool> on;
        for (int b = 1; b <= 4; ++b) on.push_back(tab->Button(b)->isEnabled());
        return on;
    };
    auto shown = [](QTableWidget* list) {
        std::vector<std::string> rows;
        for (int r = 0; r < list->rowCount(); ++r) rows.push_back(list->item(r, 0)->text().toStdString());
        return rows;
    };

    // A second extension group, so that two can be selected.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "87");
        QTest::keyClicks(dialog->NameEdit(), "Desk");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    const int desk = working.FindExtensionGroup("87");
    ASSERT_GE(desk, 0);
    // Its members typed out of order.
    for (const char* extension : {"8803", "8801", "8810", "8802"}) {
        click(tabs.extensionGroups->Groups(), desk);
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->ExtensionEdit(), extension);
            PressOk(dialog);
        });
        QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    }
    QTableWidget* members = tabs.extensionGroups->Members();
    EXPECT_EQ(shown(members), (std::vector<std::string>{"8801", "8802", "8803", "8810"}));
    auto* header = qobject_cast<controls::CFlatHeaderCtrl*>(members->horizontalHeader());
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
    EXPECT_EQ(shown(members), (std::vector<std::string>{"8810", "8803", "8802", "8801"}));
    // The member clicked is the one removed, whatever the order shown.
    click(members, 1);
    OnModal<QMessageBox>([](QMessageBox* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(tabs.extensionGroups->Button(4), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    DropModalHandlers();
    EXPECT_EQ(shown(members), (std::vector<std::string>{"8810", "8802", "8801"}));

    struct Case {
        const char* name;
        groups::GroupTabWidget* tab;
    };
    for (const Case& c : {Case{"mailbox groups", tabs.mailboxGroups}, Case{"extension groups", tabs.extensionGroups}}) {
        SCOPED_TRACE(c.name);
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(c.tab));
        QTableWidget* groupList = c.tab->Groups();
        ASSERT_GE(groupList->rowCount(), 2);
        click(groupList, 0);
        ASSERT_GT(c.tab->Members()->rowCount(), 0);
        EXPECT_EQ(states(c.tab), (std::vector<bool>{true, true, true, true})) << "one group and its first member";
        click(c.tab->Members(), 0, Qt::ControlModifier);
        EXPECT_EQ(states(c.tab), (std::vector<bool>{true, true, true, false})) << "no member selected";
        click(groupList, 1, Qt::ControlModifier);
        EXPECT_EQ(states(c.tab), (std::vector<bool>{true, false, false, false})) << "two groups";
        click(groupList, 0, Qt::ControlModifier);
        click(groupList, 1, Qt::ControlModifier);
        ASSERT_TRUE(groupList->selectionModel()->selectedRows().isEmpty());
        EXPECT_EQ(states(c.tab), (std::vector<bool>{false, false, false, false})) << "no group";
        // A click on a disabled button opens nothing and changes nothing.
        const int groupsBefore = c.tab->Logic().Count();
        const size_t boxesBefore = Boxes().size();
        for (int b = 1; b <= 4; ++b) QTest::mouseClick(c.tab->Button(b), Qt::LeftButton);
        EXPECT_EQ(c.tab->Logic().Count(), groupsBefore);
        EXPECT_EQ(Boxes().size(), boxesBefore);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    const int e = unit.FindExtensionGroup("87");
    ASSERT_GE(e, 0);
    std::vector<std::string> onUnit;
    for (int m = 0; m < unit.GetExtensionGroup(e)->members.GetCount(); ++m)
        onUnit.push_back(unit.GetExtensionGroup(e)->members.GetAt(m)->extension);
    std::sort(onUnit.begin(), onUnit.end());
    EXPECT_EQ(onUnit, (std::vector<std::string>{"8801", "8802", "8810"}));
}

// The group lists show their groups sorted by the column whose title was
// clicked (the number at first, ascending; mailbox group numbers as numbers,
// extension group numbers and names as texts); a second click turns the
// order. The buttons act on the group of the row clicked, and an extension
// group whose number is edited takes its place in the order.
TEST_F(console_programSystemGroups, GroupListsSortByTheClickedTitle) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    auto shown = [](QTableWidget* list, int column) {
        std::vector<std::string> rows;
        for (int r = 0; r < list->rowCount(); ++r) rows.push_back(list->item(r, column)->text().toStdString());
        return rows;
    };
    auto clickTitle = [](QTableWidget* list, int column) {
        QHeaderView* h = list->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    auto click = [](QTableWidget* list, int row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    };

    // Extension groups 811 Reception, 812 Warehouse and a new 9 Desk.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    QTableWidget* ext = tabs.extensionGroups->Groups();
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "90");
        QTest::keyClicks(dialog->NameEdit(), "Desk");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    EXPECT_EQ(shown(ext, 0), (std::vector<std::string>{"811", "812", "90"}));
    clickTitle(ext, 0);
    EXPECT_EQ(shown(ext, 0), (std::vector<std::string>{"90", "812", "811"}));
    clickTitle(ext, 1);
    EXPECT_EQ(shown(ext, 1), (std::vector<std::string>{"Desk", "Reception", "Warehouse"}));
    clickTitle(ext, 1);
    EXPECT_EQ(shown(ext, 1), (std::vector<std::string>{"Warehouse", "Reception", "Desk"}));

    // Members… on the last row opens the member dialog of Desk.
    click(ext, 2);
    std::string caption;
    OnNextModal([&](QWidget* w) {
        caption = w->windowTitle().toStdString();
        if (!testsupport::ClickDialogButton(w, QDialogButtonBox::RejectRole)) w->close();
    });
    QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(caption, schema::FormatTranslatedText("IDMessageExtensionGroupMemberDlgCpp01", {std::string("Desk")}));

    // Desk renumbered 810: by number ascending it comes first.
    clickTitle(ext, 0);
    EXPECT_EQ(shown(ext, 0), (std::vector<std::string>{"811", "812", "90"}));
    click(ext, 2);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Retype(dialog->NumberEdit(), "810");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(2), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(shown(ext, 0), (std::vector<std::string>{"810", "811", "812"}));
    ASSERT_EQ(ext->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(ext->selectionModel()->selectedRows()[0].row(), 0) << "the edited group stays selected";

    // Mailbox groups 801 and 802: the number's title turns them.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.mailboxGroups));
    QTableWidget* mbx = tabs.mailboxGroups->Groups();
    EXPECT_EQ(shown(mbx, 0), (std::vector<std::string>{"801", "802"}));
    clickTitle(mbx, 0);
    EXPECT_EQ(shown(mbx, 0), (std::vector<std::string>{"802", "801"}));
    click(mbx, 0);
    EXPECT_EQ(shown(tabs.mailboxGroups->Members(), 0).front(), "106") << "the members of 802 show";
}

// A search of the directory selects the rows found and brings the last of
// them into view, however small the dialog.
TEST_F(console_programSystemGroups, ADirectorySearchShowsTheLastRowFound) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    const int row = page->logic().Working().FindMailboxGroup("801");
    ASSERT_GE(row, 0);
    const QModelIndex index = tabs.mailboxGroups->Groups()->model()->index(row, 0);
    QTest::mouseClick(tabs.mailboxGroups->Groups()->viewport(), Qt::LeftButton, {},
                      tabs.mailboxGroups->Groups()->visualRect(index).center());
    std::vector<int> found;
    bool inView = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<mailboxes::SubscribersDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "the subscriber directory";
        dialog->resize(dialog->minimumSizeHint().width(), dialog->minimumSizeHint().height());
        QApplication::processEvents();
        controls::CAltExtListCtrl* directory = dialog->directoryList();
        ASSERT_GT(directory->ListModel()->GetItemCount(), 4);
        // The last row's first name, searched with its box.
        const int last = directory->ListModel()->GetItemCount() - 1;
        const std::string name = directory->ListModel()->GetItemText(last, 3);
        ASSERT_FALSE(name.empty());
        const QRect lastRect = directory->visualRect(directory->model()->index(last, 0));
        ASSERT_FALSE(directory->viewport()->rect().contains(lastRect)) << "the dialog shows every row";
        OnNextModal([&](QWidget* s) {
            auto* search = qobject_cast<mailboxes::SearchSubscribersDialog*>(s);
            ASSERT_NE(search, nullptr);
            auto* edit = search->findChild<QLineEdit*>("editFirstName");
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, QString::fromStdString(name));
            PressOk(search);
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("SearchDirectory"), Qt::LeftButton);
        for (const QModelIndex& i : directory->selectionModel()->selectedRows()) found.push_back(i.row());
        std::sort(found.begin(), found.end());
        QApplication::processEvents();
        inView = !found.empty() && directory->viewport()->rect().intersects(
                                       directory->visualRect(directory->model()->index(found.back(), 0)));
        EXPECT_TRUE(!found.empty() && found.back() == last);
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) dialog->reject();
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(3), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(found.empty());
    EXPECT_TRUE(inView) << "the last row found is out of view";
}

// An extension group may not take operator 1's day extension (200) or an
// alternate extension of the automated attendant (2001, 2002) as its number,
// nor the day extension as a member, also before the service settings were
// ever read.
TEST_F(console_programSystemGroups, ExtensionGroupsRefuseTheOperatorsAndTheAlternateExtensions) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(Document()->GroupRead(radurad::group::kServiceSettings));
    const groups::GroupTabs& tabs = page->groupTabs();
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NameEdit(), "Desk");
        const std::pair<const char*, std::string> refused[] = {
            {"200", schema::FormatTranslatedText("IDMEssageTabExtnGroupPage_16", {200})},
            {"2002", schema::FormatTranslatedText("IDMEssageTabExtnGroupPage_06", {std::string("2002")})},
        };
        for (const auto& [number, text] : refused) {
            SCOPED_TRACE(number);
            Retype(dialog->NumberEdit(), number);
            OkRefused(dialog, text);
        }
        Retype(dialog->NumberEdit(), "90");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    ASSERT_GE(page->logic().Working().FindExtensionGroup("90"), 0);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        Retype(dialog->ExtensionEdit(), "200");
        OkRefused(dialog, schema::FormatTranslatedText(
                              "IDMessageExtensionGroupMemberDlgCpp04",
                              {schema::GetSectionTranslatedText("GROUPPAGES", "IDMessageraduraddoc2Cpp11")}));
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) dialog->reject();
    });
    QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
}

}  // namespace

// A group added takes a new last row, selected alone; the rows already there
// keep their places, and so the label numbers Play gives them, until a title
// click sorts the list again. Play is on only for one selected group that is
// on the unit, after an add, a sort and a deletion as after a click.
TEST_F(console_programSystemGroups, AnAddedGroupTakesTheLastRowAndPlayFollowsTheSelectedGroup) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    auto shown = [](QTableWidget* list) {
        std::vector<std::string> rows;
        for (int r = 0; r < list->rowCount(); ++r) rows.push_back(list->item(r, 0)->text().toStdString());
        return rows;
    };
    auto selected = [](QTableWidget* list) {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    auto click = [](QTableWidget* list, int row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    };
    auto clickTitle = [](QTableWidget* list, int column) {
        QHeaderView* h = list->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    struct Case {
        groups::GroupTabWidget* tab;
        const char* number;  // sorts before every group of the unit
        int kind;            // the label's prompt kind
    };
    const Case cases[] = {{tabs.mailboxGroups, "800", 5}, {tabs.extensionGroups, "80", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_NE(c.tab, nullptr);
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(c.tab));
        QTableWidget* list = c.tab->Groups();
        QPushButton* play = c.tab->PlayButton();
        const std::vector<std::string> before = shown(list);
        ASSERT_GE(before.size(), 2u);
        auto playOpens = [&](int number) {
            int opened = -1;
            OnModal<prompts::CPlayPromptGeneralDlg>([&](prompts::CPlayPromptGeneralDlg* dialog) {
                ASSERT_NE(dialog->Child(), nullptr);
                EXPECT_EQ(dialog->Child()->Logic().m_promptKind, c.kind);
                opened = dialog->Child()->Logic().m_promptNumber;
                EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
            });
            QTest::mouseClick(play, Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return opened >= 0; }, 10000));
            EXPECT_EQ(opened, number);
        };

        // The first group of the unit selected, then a new group added.
        click(list, 0);
        EXPECT_TRUE(play->isEnabled());
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->NumberEdit(), c.number);
            QTest::keyClicks(dialog->NameEdit(), "Alpha");
            PressOk(dialog);
        });
        QTest::mouseClick(c.tab->Button(0), Qt::LeftButton);
        std::vector<std::string> added = before;
        added.push_back(c.number);
        ASSERT_EQ(shown(list), added);
        EXPECT_EQ(selected(list), std::vector<int>{static_cast<int>(before.size())});
        EXPECT_FALSE(play->isEnabled()) << "the new group has no label on the unit";
        // The last group of the unit keeps its row and its label's number.
        const int last = static_cast<int>(before.size()) - 1;
        click(list, last);
        ASSERT_TRUE(play->isEnabled());
        playOpens(last);

        // Sorted again by two clicks on the number's title (the other way,
        // then back): the new group comes first, the others a row down.
        clickTitle(list, 0);
        clickTitle(list, 0);
        std::vector<std::string> sorted = {c.number};
        sorted.insert(sorted.end(), before.begin(), before.end());
        ASSERT_EQ(shown(list), sorted);
        EXPECT_EQ(selected(list), std::vector<int>{last + 1}) << "the selected group stays selected";
        EXPECT_GT(c.tab->Members()->rowCount(), 0) << "its members show, not the new group's none";
        EXPECT_TRUE(play->isEnabled());
        click(list, 0);
        EXPECT_FALSE(play->isEnabled());

        // The new group deleted: the first group of the unit shows in the
        // first row, selected, and plays its label.
        OnModal<QMessageBox>([](QMessageBox* box) { AnswerBox(box, QMessageBox::YesRole); });
        QTest::mouseClick(c.tab->Button(1), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(shown(list), before);
        EXPECT_EQ(selected(list), std::vector<int>{0});
        EXPECT_TRUE(play->isEnabled()) << "the group selected is on the unit";
        playOpens(0);
    }
}


namespace {

// The ways a user closes the play dialog.
enum class PlayDialogClose { Ok, Cancel, Escape };
struct PlayDialogCloseCase {
    PlayDialogClose how;
    const char* name;
};
void PrintTo(const PlayDialogCloseCase& c, std::ostream* os) {
    *os << c.name;
}
const PlayDialogCloseCase kPlayDialogCloses[] = {
    {PlayDialogClose::Ok, "Ok"}, {PlayDialogClose::Cancel, "Cancel"}, {PlayDialogClose::Escape, "Escape"}};

class console_programPlayDialogClose : public console_programSystemGroupPrompts,
                                       public ::testing::WithParamInterface<PlayDialogCloseCase> {};

}  // namespace

// A group's label playing when the user closes the play dialog: the unit is
// told to stop and its answer is taken before the dialog goes, so that the
// service settings the user opens next are read (the answer left behind was
// once taken for the first table's and the read failed). The call stays up
// for the next dialog.
TEST_P(console_programPlayDialogClose, ClosingWhileALabelPlaysStopsItAndLaterReadsWork) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
    ASSERT_NE(tab, nullptr);
    QTableWidget* list = tab->Groups();
    ASSERT_GT(list->rowCount(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(tab->PlayButton()->isEnabled());
    auto activity = [this] { return prompts->with([](unitsim::PromptsState& st) { return st.activity; }); };
    auto stops = [this] {
        return Unit().countTranscript([](const unitsim::TranscriptEntry& e) {
            return e.type == unitsim::kCommand && e.code() == unitsim::pa::Stop;
        });
    };
    bool played = false, closed = false;
    OnModal<prompts::CPlayPromptGeneralDlg>([&](prompts::CPlayPromptGeneralDlg* dialog) {
        auto* extension = dialog->findChild<QLineEdit*>("extension");
        auto* connect = dialog->findChild<QPushButton*>("connect");
        auto* play = dialog->findChild<QAbstractButton*>("play");
        ASSERT_TRUE(extension && connect && play);
        QTest::keyClicks(extension, "201");
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == prompts::CallState::CallUp; }, 10000));
        QTest::mouseClick(play, Qt::LeftButton);
        played = WaitFor([&] { return activity() == 1; }, 10000);
        switch (GetParam().how) {
            case PlayDialogClose::Ok:
                EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
                break;
            case PlayDialogClose::Cancel:
                EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
                break;
            case PlayDialogClose::Escape:
                // The key goes to the dialog's control that has the focus.
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
                break;
        }
        closed = !dialog->isVisible();
    });
    QTest::mouseClick(tab->PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(played) << "the unit played the label";
    EXPECT_TRUE(closed);
    EXPECT_EQ(stops(), 1u) << "the unit was told to stop";
    EXPECT_EQ(activity(), 0);
    EXPECT_TRUE(prompts->with([](unitsim::PromptsState& st) { return st.callUp; })) << "the call stays up";

    const size_t boxes = Boxes().size();
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes().size(), boxes) << Boxes().back();
    EXPECT_TRUE(Document()->GroupRead(radurad::group::kServiceSettings));
}

INSTANTIATE_TEST_SUITE_P(Ways, console_programPlayDialogClose, ::testing::ValuesIn(kPlayDialogCloses),
                         [](const ::testing::TestParamInfo<PlayDialogCloseCase>& info) { return info.param.name; });

namespace {

// Every row of the group tabs carries its picture, a mailbox group's, an
// extension group's and a caller name's each another, and each tab the group
// icon at its top left, above its list. The screenshots show them.
TEST_F(console_programSystemGroups, GroupRowsCarryTheirPictureAndThePageItsIcon) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    struct Shown {
        QWidget* tab;
        QTableWidget* list;
        QPushButton* firstButton;
        const char* name;
    };
    const Shown shown[] = {
        {tabs.mailboxGroups, tabs.mailboxGroups->Groups(), tabs.mailboxGroups->Button(0), "mailbox_groups_with_icons"},
        {tabs.extensionGroups, tabs.extensionGroups->Groups(), tabs.extensionGroups->Button(0),
         "extension_groups_with_icons"},
        {tabs.callerNames, tabs.callerNames->List(), tabs.callerNames->Button(0), "caller_names_with_icons"},
    };
    // The unit holds no caller names: one is added as the user does.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.callerNames));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "5550177");
        QTest::keyClicks(dialog->NameEdit(), "Courier");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    std::vector<QImage> pictures;
    for (const Shown& t : shown) {
        SCOPED_TRACE(t.name);
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(t.tab));
        QCoreApplication::processEvents();
        ASSERT_GT(t.list->rowCount(), 0);
        for (int r = 0; r < t.list->rowCount(); ++r) {
            const QIcon icon = t.list->model()->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
            ASSERT_FALSE(icon.isNull()) << "row " << r;
            const QImage image = icon.pixmap(16, 16).toImage();
            if (r == 0) pictures.push_back(image);
            EXPECT_EQ(image, pictures.back()) << "row " << r;
        }
        EXPECT_FALSE(t.list->model()->index(0, 1).data(Qt::DecorationRole).isValid());
        auto* icon = t.tab->findChild<QLabel*>("PageIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_FALSE(icon->pixmap().isNull());
        const QRect at(icon->mapTo(t.tab, QPoint(0, 0)), icon->size());
        EXPECT_LT(at.left(), t.firstButton->mapTo(t.tab, QPoint(0, 0)).x());
        EXPECT_LE(at.bottom(), t.list->mapTo(t.tab, QPoint(0, 0)).y());
        Grab(page, t.name);
    }
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
}

// A group refused before apply is shown on its tab, the page brought into
// view first, before the refusal is said: the box is up over the extension
// groups with the empty group selected, whether the apply came from another
// page (File Save takes every open page) or from the page's parameter tab.
TEST_F(console_programSystemGroups, ARefusalBeforeApplyShowsItsTabBeforeItSaysWhy) {
    enum class From { OtherPageSave, ParameterTabApply };
    const std::pair<From, const char*> cases[] = {{From::OtherPageSave, "File Save on the mailbox page"},
                                                  {From::ParameterTabApply, "Apply on the parameter tab"}};
    // Off line (Disconnect, nothing edited yet), where File Save takes every
    // open page's edits into the file.
    InProcessConsole::AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.extensionGroups));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "91");
        QTest::keyClicks(dialog->NameEdit(), "Empty");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    ASSERT_GE(page->logic().Working().FindExtensionGroup("91"), 0);
    const std::string refusal = schema::FormatTranslatedText("IDMEssageTabExtnGroupPage_07", {91});
    for (const auto& [from, name] : cases) {
        SCOPED_TRACE(name);
        int pageShown = -1;
        QWidget* tabShown = nullptr;
        bool tabVisible = false;
        QString rowSelected;
        OnNextModal([&](QWidget* box) {
            pageShown = View()->logic().GetCurrentPageId();
            tabShown = page->subTabs()->GetActivePage();
            tabVisible = tabs.extensionGroups->isVisible();
            const QModelIndexList rows = tabs.extensionGroups->Groups()->selectionModel()->selectedRows();
            if (rows.size() == 1) rowSelected = rows.front().data().toString();
            Grab(&Window(), "extension_group_refused_before_apply");
            AnswerBox(box, QMessageBox::AcceptRole);
        });
        const size_t before = Boxes().size();
        if (from == From::OtherPageSave) {
            ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
            ASSERT_TRUE(PickMenuItem(radurad::cmd::kFileSave));
        } else {
            page->subTabs()->ActivateTab(page->subTabs()->IndexOf(page->tree()->parentWidget()));
            tabs.extensionGroups->Groups()->selectRow(0);
            ASSERT_TRUE(Apply());
        }
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), refusal);
        EXPECT_EQ(pageShown, radurad::page::kSystemParameters);
        EXPECT_EQ(tabShown, tabs.extensionGroups);
        EXPECT_TRUE(tabVisible);
        EXPECT_EQ(rowSelected, "91");
    }
}

}  // namespace

// A group deletion cancelled with the page: the kept group's recorded label
// stays on the unit when the page's next Apply writes the groups.
TEST_F(console_programSystemGroupPrompts, ACancelledDeletionKeepsTheGroupsLabelAtTheNextWrite) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    auto rowOf = [](SystemParameterPageWidget* p, const char* number) {
        CSystemParameters& working = p->logic().Working();
        for (int r = 0; r < working.GetMailboxGroupCount(); ++r)
            if (std::string(working.GetMailboxGroup(r)->number) == number) return r;
        return -1;
    };
    auto clickRow = [](groups::GroupTabWidget* tab, int row) {
        const QModelIndex index = tab->Groups()->model()->index(row, 0);
        QTest::mouseClick(tab->Groups()->viewport(), Qt::LeftButton, {}, tab->Groups()->visualRect(index).center());
    };
    int row = rowOf(page, "802");
    ASSERT_GE(row, 0);
    const int32_t slot = page->logic().Working().GetMailboxGroup(row)->value1;
    // The unit holds a recorded label for 802.
    const size_t at = *unitsim::promptSizeOffset(5, static_cast<uint32_t>(slot));
    prompts->with([&](unitsim::PromptsState& st) { st.block[at] = 0x40; });

    groups::GroupTabWidget* tab = page->groupTabs().mailboxGroups;
    clickRow(tab, row);
    OnModal<QMessageBox>([&](QMessageBox* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(tab->Button(1), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_LT(rowOf(page, "802"), 0) << "Yes deletes 802 on the page";
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());

    page = Page4();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(rowOf(page, "802"), 0) << "Cancel keeps 802";
    tab = page->groupTabs().mailboxGroups;
    clickRow(tab, rowOf(page, "801"));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Retype(dialog->NameEdit(), "Sales");
        PressOk(dialog);
    });
    QTest::mouseClick(tab->Button(2), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Apply());

    const auto deletions = prompts->with([](unitsim::PromptsState& st) { return st.deletions; });
    EXPECT_EQ(std::count(deletions.begin(), deletions.end(), std::pair<uint32_t, uint32_t>(5, slot)), 0);
    EXPECT_EQ(prompts->with([&](unitsim::PromptsState& st) { return st.block[at]; }), 0x40) << "802's label stays";
    CSystemParameters unit;
    UnitGroups(unit);
    std::vector<std::string> numbers, names;
    for (int i = 0; i < unit.GetMailboxGroupCount(); ++i) {
        numbers.emplace_back(unit.GetMailboxGroup(i)->number);
        if (numbers.back() == "801") names.emplace_back(unit.GetMailboxGroup(i)->name);
    }
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), "802"), numbers.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sales"}));
}

// A group and a caller name added and applied are on the unit: with their
// rows still selected, Play offers their labels at once.
TEST_F(console_programSystemGroups, PlayIsOfferedForWhatApplyJustSent) {
    SystemParameterPageWidget* page = Page4();
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_TRUE(tabs.mailboxGroups && tabs.callerNames);

    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSystemGroupAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "877");
        QTest::keyClicks(dialog->NameEdit(), "Night");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(0), Qt::LeftButton);
    QTableWidget* groupList = tabs.mailboxGroups->Groups();
    const QList<QTableWidgetItem*> added = groupList->findItems("877", Qt::MatchExactly);
    ASSERT_EQ(added.size(), 1);
    ASSERT_TRUE(added.front()->isSelected());
    EXPECT_FALSE(tabs.mailboxGroups->PlayButton()->isEnabled()) << "a new group has no label yet";
    // The directory's first mailbox joins it.
    OnNextModal([&](QWidget* w) {
        auto* directory = w->findChild<QAbstractItemView*>("DirectoryList");
        auto* add = w->findChild<QPushButton*>("Add");
        ASSERT_TRUE(directory && add);
        ASSERT_GT(directory->model()->rowCount(), 0);
        QTest::mouseClick(directory->viewport(), Qt::LeftButton, {},
                          directory->visualRect(directory->model()->index(0, 0)).center());
        QTest::mouseClick(add, Qt::LeftButton);
        PressOk(w);
    });
    QTest::mouseClick(tabs.mailboxGroups->Button(3), Qt::LeftButton);
    ASSERT_EQ(tabs.mailboxGroups->Members()->rowCount(), 1);

    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.callerNames));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::CSysCallerNameAddDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "5550177");
        QTest::keyClicks(dialog->NameEdit(), "Courier");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    QTableWidget* nameList = tabs.callerNames->List();
    const QList<QTableWidgetItem*> name = nameList->findItems("5550177", Qt::MatchExactly);
    ASSERT_EQ(name.size(), 1);
    QTest::mouseClick(nameList->viewport(), Qt::LeftButton, {}, nameList->visualItemRect(name.front()).center());
    ASSERT_TRUE(name.front()->isSelected());
    EXPECT_FALSE(tabs.callerNames->PlayButton()->isEnabled()) << "a new caller name has no label yet";

    ASSERT_TRUE(Apply());
    CSystemParameters unit;
    UnitGroups(unit);
    EXPECT_GE(unit.FindCallerNameAnnouncement("5550177"), 0);
    EXPECT_TRUE(tabs.callerNames->PlayButton()->isEnabled()) << "the caller name is on the unit";
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(tabs.mailboxGroups));
    const QList<QTableWidgetItem*> sent = groupList->findItems("877", Qt::MatchExactly);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front()->isSelected());
    EXPECT_TRUE(tabs.mailboxGroups->PlayButton()->isEnabled()) << "the group is on the unit";
}
