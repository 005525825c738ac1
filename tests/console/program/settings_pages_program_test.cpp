// The class-of-service page, the service settings page and the group tabs in
// the real console against the simulated unit: edits made with the pages'
// controls, applied, and read back from the unit's tables.

#include "tests/console/program/inprocess_console.h"

#include <QApplication>
#include <QDateTime>
#include <QComboBox>
#include <QAbstractItemView>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <cstring>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/groups/qt/system_group_dialogs.h"
#include "console/editors/services/holidays.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/schema/system_parameters.h"
#include "console/shell/registry_profile.h"
#include "core/codec/encoderdecoder.h"
#include "outside/templates/memstream.h"

namespace {

using settingspages::ServiceSettingsPageWidget;
constexpr size_t kCosRecordSize = 64;  // one class of service in table 2

class console_programSettingsPages : public programtest::InProcessConsole {
protected:
    // Presses a dialog's OK button.
    static void PressOk(QWidget* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Clicks the box's button of a role (the console's boxes carry translated buttons).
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
    std::vector<uint8_t> ServiceStream() {
        CMemoryStream m(true);
        Document()->Groups().ServiceSettings().Save(m.GetStream());
        return m.GetContent();
    }
    // The unit's routing table of a kind, decoded.
    std::vector<std::string> UnitRoutes(int kind) {
        const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kCallerIdRouting + kind);
        EXPECT_TRUE(table.has_value());
        std::vector<std::string> numbers;
        if (!table) return numbers;
        CCallRouting routing;
        routing.SelectKind(kind);
        const uint32_t count = (*table)[0] | ((*table)[1] << 8);
        routing.Decode(&Document()->Groups().Codec(), table->data() + 2, count);
        for (int i = 0; i < routing.GetEntryCount(kind); ++i)
            numbers.push_back(settingspages::EntryValue(routing.GetEntry(i, kind)->tree, 0));
        return numbers;
    }
    // The unit's administration table decoded into service settings.
    bool UnitServices(CServiceSettings& out) {
        const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kAdministration);
        if (!table) return false;
        auto admi = std::make_unique<_ADMIEX>();
        std::memcpy(admi->image, table->data(), std::min(table->size(), sizeof admi->image));
        admi->version = 10;
        return out.DecodeTree(&Document()->Groups().Codec(), admi.get()) == 1;
    }
};

TEST_F(console_programSettingsPages, ServiceSettingsRoutingHolidayAndParameter) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> didBefore = UnitRoutes(1);
    CServiceSettings before;
    ASSERT_TRUE(UnitServices(before));
    const int holidaysBefore = before.GetHolidays().GetCount();

    // DID routing: add 7001, then a second 7001 is refused.
    page->ModeCombo()->setCurrentIndex(1);
    Q_EMIT page->ModeCombo()->activated(1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->SetRootChildValue(0, "7001"));
        dialog->SetRootChildValue(1, "Lobby");
        Grab(dialog, "routing_entry_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_EQ(page->RoutingGrid(1)->rowCount(), static_cast<int>(didBefore.size()) + 1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetRootChildValue(0, "7001");
        OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
        PressOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("DID"), std::string::npos);
    EXPECT_EQ(page->RoutingGrid(1)->rowCount(), static_cast<int>(didBefore.size()) + 1);
    Grab(page, "service_settings_routing");

    // A holiday.
    page->SubTabs()->setCurrentIndex(1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetRootChildValue(0, "Founders day");
        // A holiday has its start (date and time) or its end.
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        const QDateTime start(QDate(2027, 7, 4), QTime(9, 0));
        for (int child : {1, 2})
            EXPECT_TRUE(model->setData(model->index(child, 1, model->index(0, 0)), start, Qt::EditRole)) << child;
        PressOk(dialog);
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    EXPECT_EQ(page->HolidayGrid()->rowCount(), holidaysBefore + 1);
    Grab(page, "service_settings_holidays");

    // An automated-attendant setting: the wait for the first digit.
    page->SubTabs()->setCurrentIndex(2);
    controls::CParametersTreeModel* model = page->ParameterTree()->TreeModel();
    const QModelIndex attendant = model->index(0, 0);
    const QModelIndex wait = model->index(0, 1, attendant);
    ASSERT_TRUE(model->setData(wait, QString("9")));
    Grab(page, "service_settings_parameters");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    std::vector<std::string> expected = didBefore;
    expected.push_back("7001");
    EXPECT_EQ(UnitRoutes(1), expected);
    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    ASSERT_EQ(after.GetHolidays().GetCount(), holidaysBefore + 1);
    CSTR::CString waitText;
    after.GetTree().GetValueAsStringByID("IDAutAttendant|IDAutomatedAttendantWaitForFirstDigit", waitText);
    EXPECT_EQ(waitText.str(), "9");
}

TEST_F(console_programSettingsPages, CancelLeavesTheDocumentAsItWas) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> before = ServiceStream();
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetRootChildValue(0, "5559");
        PressOk(dialog);
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    page->RoutingGrid(0)->selectRow(0);
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(page->RoutingButton(1), Qt::LeftButton);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ServiceStream(), before);
}

TEST_F(console_programSettingsPages, ClassOfServiceCellEdit) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    QTableWidget* grid = page->Grid();
    ASSERT_EQ(grid->rowCount(), 64);
    const std::optional<unitsim::Bytes> tableBefore = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(tableBefore.has_value());

    // Type a new name into class 5's name cell.
    grid->setCurrentCell(4, 1);
    grid->editItem(grid->item(4, 1));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Sales");
    // The delegate commits the editor's text from a queued call.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return grid->item(4, 1)->text() == "Sales"; }, 5000));
    for (const std::string& b : Boxes()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(grid->item(4, 1)->text(), "Sales");
    page->ColumnGroups()->setCurrentIndex(1);
    Grab(page, "class_of_service");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), tableBefore->size());
    // Only class 5's record changed, and it holds the name.
    for (size_t i = 0; i < table->size(); i += kCosRecordSize) {
        const bool same = std::equal(table->begin() + i, table->begin() + i + kCosRecordSize, tableBefore->begin() + i);
        EXPECT_EQ(same, i != 4 * kCosRecordSize) << "class " << i / kCosRecordSize + 1;
    }
    const std::string record(table->begin() + 4 * kCosRecordSize, table->begin() + 5 * kCosRecordSize);
    EXPECT_NE(record.find("Sales"), std::string::npos);
}

// The class-of-service titles show whole in every column group on the first
// visit (none is cut at both ends); a width the user then gives a column is
// the one the saved layout keeps.
TEST_F(console_programSettingsPages, ClassOfServiceTitlesShowWholeAndTheUsersWidthIsKept) {
    // No layout saved yet (an empty value is none).
    radurad::CRegistryProfile(controls::kLayoutKeyPath)
        .WriteProfileBinary(controls::kLayoutSection, "COSEditorList", {});
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    QTableWidget* grid = page->Grid();
    QHeaderView* header = grid->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int longest = -1;
    for (int g = 0; g < page->ColumnGroups()->count(); ++g) {
        page->ColumnGroups()->setCurrentIndex(g);
        QApplication::processEvents();
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->isColumnHidden(c) || !grid->horizontalHeaderItem(c)) continue;
            const QString title = grid->horizontalHeaderItem(c)->text();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title) + margins)
                << "group " << g << " column " << c << " '" << title.toStdString() << "'";
            if (g == 0 && (longest < 0 || title.size() > grid->horizontalHeaderItem(longest)->text().size()))
                longest = c;
        }
    }
    Grab(page, "class_of_service_titles");
    // The user narrows a column (as a drag of its divider does).
    page->ColumnGroups()->setCurrentIndex(0);
    QApplication::processEvents();
    ASSERT_GE(longest, 0);
    header->resizeSection(longest, 60);
    const std::string title = controls::FromDisplayText(grid->horizontalHeaderItem(longest)->text());
    auto savedWidth = [&] {
        controls::CListColumnSettings saved;
        if (!saved.Load(controls::kLayoutSection, "COSEditorList")) return -1;
        const int c = saved.FindColumn(title);
        return c < 0 ? -1 : saved.m_columns[static_cast<size_t>(c)].width;
    };
    EXPECT_TRUE(WaitFor([&] { return savedWidth() == 60; }, 5000)) << savedWidth();
    EXPECT_EQ(header->sectionSize(longest), 60);
}

TEST_F(console_programSettingsPages, GroupTabsAddGroupsMembersAndCallerNames) {
    radurad::CRaduradDoc* doc = Document();
    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    CSystemParameters* system = doc->Sets().System();
    ASSERT_NE(system, nullptr);
    // The system parameter page's working copy, as that page keeps it.
    CSystemParameters working;
    working.Assign(*system);
    QWidget host;
    host.resize(700, 400);
    groups::GroupTabs tabs = groups::MakeGroupTabs(&host, *doc, working, View()->messages());
    QTabWidget tabWidget(&host);
    tabWidget.addTab(tabs.mailboxGroups, "mailbox groups");
    tabWidget.addTab(tabs.extensionGroups, "extension groups");
    tabWidget.addTab(tabs.callerNames, "caller names");
    tabWidget.resize(700, 400);
    host.show();

    const int mailboxGroupsBefore = working.GetMailboxGroupCount();
    const std::string firstMailbox = doc->Groups().Mailboxes().GetFieldText(0, CMailboxList::kNumber);
    ASSERT_FALSE(firstMailbox.empty());
    // A mailbox group numbered one above the highest mailbox.
    std::string groupNumber = std::to_string(std::stoi(firstMailbox) + 90);
    while (doc->Groups().Mailboxes().FindByNumber(groupNumber) >= 0 || working.FindMailboxGroup(groupNumber) >= 0)
        groupNumber = std::to_string(std::stoi(groupNumber) + 1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::NumberNameDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), QString::fromStdString(groupNumber));
        QTest::keyClicks(dialog->NameEdit(), "Sales");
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
    Grab(&tabWidget, "mailbox_groups");

    // An extension group with two members, one removed again.
    tabWidget.setCurrentIndex(1);
    const int extensionGroupsBefore = working.GetExtensionGroupCount();
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::NumberNameDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "87");
        QTest::keyClicks(dialog->NameEdit(), "Desk");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.extensionGroups->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetExtensionGroupCount(), extensionGroupsBefore + 1);
    tabs.extensionGroups->Groups()->selectRow(extensionGroupsBefore);
    for (const char* extension : {"8801", "8802"}) {
        OnNextModal([&, extension](QWidget* w) {
            auto* dialog = qobject_cast<groups::ExtensionMemberDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->ExtensionEdit(), extension);
            if (std::string(extension) == "8802") {
                QTest::keyClicks(dialog->QuickSearchEdit(), "880");
                EXPECT_EQ(dialog->ReservedList()->selectionModel()->selectedRows().size(), 1);
                Grab(dialog, "extension_member_dialog");
            }
            PressOk(dialog);
        });
        QTest::mouseClick(tabs.extensionGroups->Button(3), Qt::LeftButton);
    }
    ASSERT_EQ(tabs.extensionGroups->Members()->rowCount(), 2);
    tabs.extensionGroups->Members()->selectRow(0);
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(tabs.extensionGroups->Button(4), Qt::LeftButton);
    ASSERT_EQ(tabs.extensionGroups->Members()->rowCount(), 1);
    Grab(&tabWidget, "extension_groups");

    // A caller name announcement.
    tabWidget.setCurrentIndex(2);
    const int callerNamesBefore = working.GetCallerNameCount();
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::NumberNameDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "5550177");
        QTest::keyClicks(dialog->NameEdit(), "Courier");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetCallerNameCount(), callerNamesBefore + 1);
    Grab(&tabWidget, "caller_names");

    // The host page's apply: checks, the copy back, the group-4 write.
    ASSERT_TRUE(tabs.mailboxGroups->ValidateBeforeApply());
    // (The extension groups' check is the host page's: the simulated unit's
    // own groups hold members that are mailbox extensions, which it refuses.)
    system->Assign(working);
    EXPECT_EQ(doc->WriteChangedGroup(radurad::group::kSystemParameters), 1);
    ASSERT_TRUE(WaitIdle());

    // Read back: the unit's tables decode to exactly those groups.
    CSystemParameters unit;
    CEncoderDecoder& codec = doc->Groups().Codec();
    std::optional<unitsim::Bytes> mbx = Unit().table(radurad::unit_table::kMailboxGroups);
    std::optional<unitsim::Bytes> ext = Unit().table(radurad::unit_table::kExtensionGroups);
    std::optional<unitsim::Bytes> scna = Unit().table(radurad::unit_table::kCallerNames);
    ASSERT_TRUE(mbx && ext && scna);
    ASSERT_EQ(unit.DecodeMailboxGroups(codec, TMailboxGroupTable(mbx->data(), 10)), 1);
    ASSERT_EQ(unit.DecodeExtensionGroups(codec, reinterpret_cast<ext_grp_lst_inf*>(ext->data())), 1);
    ASSERT_EQ(unit.DecodeCallerNameAnnouncements(codec, reinterpret_cast<sys_cid_name_inf*>(scna->data())), 1);
    ASSERT_EQ(unit.GetMailboxGroupCount(), mailboxGroupsBefore + 1);
    const int g = unit.FindMailboxGroup(groupNumber);
    ASSERT_GE(g, 0);
    ASSERT_EQ(unit.GetMailboxGroup(g)->members.GetCount(), 1);
    ASSERT_EQ(unit.GetExtensionGroupCount(), extensionGroupsBefore + 1);
    const int e = unit.FindExtensionGroup("87");
    ASSERT_GE(e, 0);
    ASSERT_EQ(unit.GetExtensionGroup(e)->members.GetCount(), 1);
    EXPECT_EQ(unit.GetExtensionGroup(e)->members.GetAt(0)->extension, "8802");
    EXPECT_EQ(unit.GetCallerNameCount(), callerNamesBefore + 1);
    EXPECT_GE(unit.FindCallerNameAnnouncement("5550177"), 0);
}

}  // namespace
