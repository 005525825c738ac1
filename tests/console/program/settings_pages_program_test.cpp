// The class-of-service page, the service settings page and the group tabs in
// the real console against the simulated unit: edits made with the pages'
// controls, applied, and read back from the unit's tables.

#include "console/controls/qt/out_bar_ctrl.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"
#include "console/shell/qt/view_widget.h"
#include "tests/console/program/context_menu_choice.h"
#include "tests/console/program/help_recorder.h"
#include "tests/console/program/tree_keys.h"
#include "console/text/multilanguage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDateTimeEdit>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QAbstractItemView>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QAction>

#include <algorithm>
#include <sstream>
#include <fstream>
#include <filesystem>
#include <optional>
#include <cstring>
#include <map>
#include <set>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/list_model.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/models/value_dates.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/models/column_settings.h"
#include "console/document/group_operations.h"
#include "core/codec/cos.h"
#include "core/foundation/bcd.h"
#include "console/document/table_groups.h"
#include "console/document/validation_host.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/groups/qt/system_group_dialogs.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/groups/group_pages.h"
#include "console/tables/holidays.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/common/shell_text.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/shell/commands.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/sheet_placement.h"
#include "console/common/registry_profile.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/bcd.h"
#include "outside/templates/memstream.h"

namespace {

using settingspages::ServiceSettingsPageWidget;
// Drives the console's settings pages with clicks and keys, then checks what the simulated unit
// holds. A test opens a page, edits through its grid, tree or dialog, presses Apply or Cancel,
// waits until the console is idle and reads the unit's tables back, as raw bytes or decoded with
// the document's codec. Modal windows block the click that opens them, so the handler that answers
// one is registered before that click. Two derived fixtures plant special bytes in the unit's
// administration table. CosCells wraps the class-of-service grid, where a class keeps its index
// while its row follows the sorting.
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
    // Whether the Edit menu offers a command: the menu opened by a click on
    // its title, read while it shows, closed by Escape.
    bool MenuEnabled(uint32_t id) {
        const std::optional<bool> enabled = testsupport::MenuBarItemEnabled(Window().menuBar(), Window().action(id));
        if (!enabled) ADD_FAILURE() << "the menu of " << id << " did not open";
        return enabled.value_or(false);
    }
    // The Edit menu's command picked by clicks on the title and the item.
    void Menu(uint32_t id) { ASSERT_TRUE(PickMenuItem(id)) << id; }
    // Ctrl and a key where the focus is, as a user presses them in the grid.
    void CtrlKey(QWidget* grid, Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && grid->isAncestorOf(focus) ? focus : grid, key, Qt::ControlModifier);
    }
    // The unit's class-of-service record of a class (0-based), as text.
    std::string UnitClass(int index) {
        const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kClassesOfService);
        EXPECT_TRUE(table.has_value());
        if (!table || table->size() < (index + 1) * kCosRecordSize) return {};
        return std::string(table->begin() + index * kCosRecordSize, table->begin() + (index + 1) * kCosRecordSize);
    }
    // Adds a routing entry or a holiday through the page's Add button and dialog.
    void AddRoute(ServiceSettingsPageWidget* page, const std::string& number, const std::string& description) {
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->SetRootChildValue(0, number));
            dialog->SetRootChildValue(1, description);
            PressOk(dialog);
        });
        QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    }
    void AddHoliday(ServiceSettingsPageWidget* page, const std::string& name, const QDateTime& start,
                    const std::string& ports = {}) {
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            ExpectNewHoliday(dialog);
            dialog->SetRootChildValue(0, name);
            if (!ports.empty()) EXPECT_TRUE(dialog->SetRootChildValue(8, ports));
            controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
            for (int child : {1, 2})
                EXPECT_TRUE(model->setData(model->index(child, 1, model->index(0, 0)), start, Qt::EditRole)) << child;
            PressOk(dialog);
        });
        QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    }
    // A new holiday as its dialog shows it: the automated attendant is its
    // service, every port and trunk is affected, and the interview mailbox
    // takes as many digits as the unit's mailbox numbers have.
    void ExpectNewHoliday(settingspages::TreeEditDialog* dialog) {
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        const QModelIndex root = model->index(0, 0);
        ASSERT_EQ(model->rowCount(root), 10);
        const QModelIndex service = model->index(holidays::kServiceGroup, 0, root);
        ASSERT_EQ(model->rowCount(service), 4);
        for (int option = 0; option < 4; ++option)
            EXPECT_EQ(model->GetItemCheck(model->index(option, 0, service)), option == 1 ? 1 : 0) << option;
        EXPECT_EQ(model->index(8, 1, root).data().toString().toStdString(), "1-24");
        EXPECT_EQ(model->index(9, 1, root).data().toString().toStdString(), "1-64");
        CParametersNode* interview = model->GetItemNode(model->index(2, 0, service));
        ASSERT_TRUE(interview && interview->GetParameterDescriptor());
        radurad::CDocumentValidationHost host([this] { return Document(); });
        EXPECT_EQ(interview->GetParameterDescriptor()->GetMaxTextLen(), host.GetMailboxNumberLength());
    }
    // The row of a service settings grid that shows a text in a column, -1 for none.
    static int GridRow(controls::CGridListCtrl* grid, int column, const std::string& text) {
        for (int r = 0; r < grid->Grid()->GetItemCount(); ++r)
            if (GridText(grid, r, column) == text) return r;
        return -1;
    }
    // What a grid cell shows.
    static std::string GridText(controls::CGridListCtrl* grid, int row, int column) {
        return controls::FromDisplayText(grid->Grid()->index(row, column).data().toString());
    }
    static void ClickGridCell(controls::CGridListCtrl* grid, int row, int column,
                              Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex cell = grid->Grid()->index(row, column);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(cell).center());
    }
    // The unit's routing table of a kind, decoded.
    std::vector<std::string> UnitRoutes(int kind, int node = 0) {
        const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kCallerIdRouting + kind);
        EXPECT_TRUE(table.has_value());
        std::vector<std::string> numbers;
        if (!table) return numbers;
        CCallRouting routing;
        routing.SelectKind(kind);
        const uint32_t count = (*table)[0] | ((*table)[1] << 8);
        routing.Decode(&Document()->Groups().Codec(), table->data() + 2, count);
        for (int i = 0; i < routing.GetEntryCount(kind); ++i)
            numbers.push_back(settingspages::EntryValue(routing.GetEntry(i, kind)->tree, node));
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

// A unit that holds the day operator service and the hold recall mode as 2
// and the night operator service as 3, where the console writes 0 or 1: bit
// 0 of an operator service's byte is its switch, and the hold recall mode is
// its first choice only for 1.
class console_programStoredBytes : public console_programSettingsPages {
protected:
    // The automated attendant record of the administration table, its
    // operator service from byte 4 on.
    static constexpr size_t kAttendant = 1676, kHoldRecall = kAttendant + 3, kDayOperators = kAttendant + 4,
                            kNightOperators = kDayOperators + 31;
    void PrepareUnit(unitsim::Simulator& unit) override {
        unitsim::Bytes admin = unit.table(radurad::unit_table::kAdministration).value_or(unitsim::Bytes{});
        ASSERT_GT(admin.size(), kDayOperators);
        admin[kHoldRecall] = 2;
        admin[kDayOperators] = 2;
        admin[kNightOperators] = 3;
        unit.setTable(radurad::unit_table::kAdministration, admin);
    }
};

// The day service shows off, the night service on, the hold recall mode its
// second choice, and an Apply of another value of the page leaves the three
// bytes as the unit holds them.
TEST_F(console_programStoredBytes, OperatorServicesAndHoldRecallShowTheirStoredBytesAndAnApplyKeepsThem) {
    treekeys::WriteLog log;
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    QTabBar* bar = page->SubTabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    ASSERT_TRUE(WaitIdle());
    controls::CParametersTreeCtrl* tree = nullptr;
    for (controls::CParametersTreeCtrl* t : page->findChildren<controls::CParametersTreeCtrl*>())
        if (t->isVisible()) tree = t;
    ASSERT_NE(tree, nullptr);
    controls::CParametersTreeModel* model = tree->TreeModel();
    const QModelIndex day = model->FindItemByPath("IDAutAttendant|IDOperatorService|IDOperatorServDay");
    ASSERT_TRUE(day.isValid());
    EXPECT_EQ(model->GetItemCheck(day), 0) << "the day operator service shows on";
    EXPECT_EQ(model->GetItemCheck(day.sibling(day.row() + 1, 0)), 1) << "the night operator service shows off";
    const QModelIndex recall = model->FindItemByPath("IDAutAttendant|IDHoldRecallMode");
    ASSERT_TRUE(recall.isValid());
    EXPECT_EQ(recall.siblingAtColumn(1).data().toString().toStdString(), CParametersTree::GetEnumTextByID(58).str());

    // Another value typed and applied.
    const QModelIndex wait = model->FindItemByPath("IDAutAttendant|IDAutomatedAttendantWaitForFirstDigit");
    ASSERT_TRUE(wait.isValid());
    const QString typed = wait.siblingAtColumn(1).data().toString() == "5" ? "6" : "5";
    treekeys::Type(tree, wait, typed);
    ASSERT_EQ(wait.siblingAtColumn(1).data().toString(), typed);
    log.Take();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    EXPECT_EQ(log.Take().count({radurad::unit_table::kAdministration, 6}), 1u)
        << "the attendant record was not written";

    const unitsim::Bytes admin = Unit().table(radurad::unit_table::kAdministration).value_or(unitsim::Bytes{});
    ASSERT_GT(admin.size(), kDayOperators);
    EXPECT_EQ(admin[kAttendant], typed.toInt());
    EXPECT_EQ(admin[kDayOperators], 2);
    EXPECT_EQ(admin[kNightOperators], 3);
    EXPECT_EQ(admin[kHoldRecall], 2);
}

// A unit whose day service's first operator has mailbox 101's extension.
class console_programTakenOperatorExtension : public console_programSettingsPages {
protected:
    // Byte 1680 is the day service's switch and the first operator's extension follows it
    // directly: 1676 + 4 + 1 = 1681. The extension takes four bytes.
    static constexpr size_t kAttendant = 1676, kDayOperator1Extension = kAttendant + 4 + 1;
    void PrepareUnit(unitsim::Simulator& unit) override {
        unitsim::Bytes admin = unit.table(radurad::unit_table::kAdministration).value_or(unitsim::Bytes{});
        ASSERT_GT(admin.size(), kDayOperator1Extension + 4);
        // Two digits to a byte, the first in the high half, with F as filling: 1, 0 gives 0x10,
        // then 1 and a filler give 0x1F, and the remaining two bytes are filler throughout. The
        // test asserts that the tree shows this as "101".
        const unsigned char bcd101[] = {0x10, 0x1F, 0xFF, 0xFF};
        std::copy(std::begin(bcd101), std::end(bcd101), admin.begin() + kDayOperator1Extension);
        unit.setTable(radurad::unit_table::kAdministration, admin);
    }
};

// The first day operator's extension is checked on Apply although nobody
// edited it: the Parameters tab comes forward with the item selected, the
// refusal is shown and nothing reaches the unit.
TEST_F(console_programTakenOperatorExtension, AnApplyRefusesTheUneditedDayOperatorExtensionOfAMailbox) {
    // Started before the page is opened. The log is emptied shortly before Apply, after which a
    // single entry in it would mean that part of the page had been sent in spite of the refusal.
    treekeys::WriteLog log;
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    QTabBar* bar = page->SubTabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    ASSERT_TRUE(WaitIdle());
    controls::CParametersTreeCtrl* tree = page->ParameterTree();
    controls::CParametersTreeModel* model = tree->TreeModel();
    constexpr const char* kDayExtension =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
    // The whole test rests on this value being in the tree, so it is asserted before anything else
    // is done. It also shows that the planted bytes were decoded as intended.
    ASSERT_EQ(model->FindItemByPath(kDayExtension).siblingAtColumn(1).data().toString(), "101");
    // Another value edited, then the routing tab shown.
    const QModelIndex wait = model->FindItemByPath("IDAutAttendant|IDAutomatedAttendantWaitForFirstDigit");
    ASSERT_TRUE(wait.isValid());
    // An unrelated item is changed so that the page has something to apply. The extension itself
    // stays untouched, since the point is that it is checked although it was not edited.
    treekeys::Type(tree, wait, wait.siblingAtColumn(1).data().toString() == "5" ? "6" : "5");
    // The Parameters tab is left on purpose. Tab 2 being active again after Apply can then be put
    // down to the refusal bringing it forward.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_EQ(page->SubTabs()->GetActiveTab(), 0);
    const std::optional<unitsim::Bytes> before = Unit().table(radurad::unit_table::kAdministration);
    log.Take();

    // The answer has to be waiting before Apply is pressed, because the refusal is a modal box.
    // DropModalHandlers afterwards removes an answer that was not used, so it cannot act on a
    // later box.
    InProcessConsole::AnswerBox(schema::GetTranslatedText("IDLastErrValidateParams_cpp26"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    DropModalHandlers();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find(schema::GetTranslatedText("IDLastErrValidateParams_cpp26")), std::string::npos)
        << Boxes().back();
    EXPECT_EQ(page->SubTabs()->GetActiveTab(), 2);
    // Both sides are compared in column 0, as the current index may stand in the value column of
    // the row.
    EXPECT_EQ(tree->currentIndex().siblingAtColumn(0), model->FindItemByPath(kDayExtension));
    EXPECT_TRUE(log.Take().empty()) << "something reached the unit";
    // The log shows that nothing was sent, and this shows that the table is as it was. The copy
    // was taken after the page had been opened and edited, so it is the state just before Apply.
    EXPECT_EQ(Unit().table(radurad::unit_table::kAdministration), before);
}

// The service settings page with its routing and holiday tabs and the class
// of service page take their description lines and buttons' texts from their
// pages' sections of the language file.
TEST_F(console_programSettingsPages, ServiceAndClassOfServicePagesTakeTheirTextsFromTheirSections) {
    std::string text;
    {
        std::ifstream in(text::LanguageSourceDir() + "/English.txt", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    for (const char* section : {"[DIALOGS.IDD_TAB_CALLER_ID_DIP_PIN_ROUTING]", "[DIALOGS.IDD_TAB_HOLIDAY_SETTINGS]"}) {
        const size_t at = text.find(std::string("\n") + section + "\n");
        ASSERT_NE(at, std::string::npos) << section;
        const size_t body = at + 1 + std::strlen(section) + 1;
        const size_t end = text.find("\n\n", body);
        ASSERT_NE(end, std::string::npos);
        const std::string mark = std::string(section).find("HOLIDAY") != std::string::npos ? "Holiday " : "Route ";
        text.replace(body, end + 1 - body,
                     "IDC_ADD\t" + mark + "add\nIDC_DEL\t" + mark + "delete\nIDC_EDIT\t" + mark + "edit\n");
    }
    {
        const std::string section = "[DIALOGS.IDD_TAB_COS]";
        const size_t at = text.find("\n" + section + "\n");
        ASSERT_NE(at, std::string::npos) << section;
        const size_t body = at + 1 + section.size() + 1;
        const size_t end = text.find("\n\n", body);
        ASSERT_NE(end, std::string::npos);
        text.replace(body, end + 1 - body, "IDC_STATIC_TITLE\tClass title\nIDC_EDIT\tClass edit\n");
    }
    {
        const std::string section = "[DIALOGS.IDD_TAB_CUSTOM_SERVICE]";
        const size_t at = text.find("\n" + section + "\n");
        ASSERT_NE(at, std::string::npos) << section;
        const size_t body = at + 1 + section.size() + 1;
        const size_t end = text.find("\n\n", body);
        ASSERT_NE(end, std::string::npos);
        text.replace(body, end + 1 - body, "IDC_STATIC4\tFlow kinds\nIDC_STATIC2\tFlow search\nIDC_BUTTON_EDIT\tFlow edit\n");
    }
    {
        const std::string section = "[DIALOGS.IDD_TAB_SERVICE_SETTINGS]";
        const size_t at = text.find("\n" + section + "\n");
        ASSERT_NE(at, std::string::npos) << section;
        const size_t body = at + 1 + section.size() + 1;
        const size_t end = text.find("\n\n", body);
        ASSERT_NE(end, std::string::npos);
        text.replace(body, end + 1 - body, "IDC_STATIC_TITLE\tService title\n");
    }
    const std::filesystem::path folder = std::filesystem::path(CaseFolder()) / "lang";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "English.txt", std::ios::binary) << text;
    ::setenv("VP_LANG_DIR", folder.string().c_str(), 1);
    RestartConsole();

    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* cosEdit = CurrentPageWidget()->findChild<QPushButton*>("CosEditButton");
    ASSERT_NE(cosEdit, nullptr);
    EXPECT_EQ(cosEdit->text().toStdString(), "Class edit");
    auto* cosTitle = CurrentPageWidget()->findChild<QWidget*>("description");
    ASSERT_NE(cosTitle, nullptr);
    EXPECT_TRUE(cosTitle->isVisible());
    EXPECT_EQ(cosTitle->property("text").toString().toStdString(), "Class title");

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto* title = page->findChild<QWidget*>("description", Qt::FindDirectChildrenOnly);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->property("text").toString().toStdString(), "Service title");
    const char* actions[] = {"add", "delete", "edit"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page->RoutingButton(i)->text().toStdString(), std::string("Route ") + actions[i]);
        EXPECT_EQ(page->HolidayButton(i)->text().toStdString(), std::string("Holiday ") + actions[i]);
    }
    // The call-flow tab: the label above the kinds, the quick search's label
    // and the Edit button.
    auto* flows = page->findChild<QWidget*>("IDD_TAB_CUSTOM_SERVICE");
    ASSERT_NE(flows, nullptr);
    QStringList labels;
    for (const QLabel* label : flows->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Flow kinds")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Flow search")) << labels.join('|').toStdString();
    auto* flowEdit = flows->findChild<QPushButton*>("1082");
    ASSERT_NE(flowEdit, nullptr);
    EXPECT_EQ(flowEdit->text().toStdString(), "Flow edit");
}

TEST_F(console_programSettingsPages, ServiceSettingsRoutingHolidayAndParameter) {
    programtest::HelpRecorder help({"data/15.htm"});
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> didBefore = UnitRoutes(1);
    CServiceSettings before;
    ASSERT_TRUE(UnitServices(before));
    const int holidaysBefore = before.GetHolidays().GetCount();

    // DID routing: add 7001, then a second 7001 is refused.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 1));
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The dialog keeps its own caption, not the routing kind's.
        EXPECT_EQ(dialog->windowTitle().toStdString(), radurad::TS("DIALOGS.IDD_EDIT_PARAMETERS", "CAPTION"));
        // Help and F1 open the routing entry's help page.
        QTest::mouseClick(dialog->findChild<QPushButton*>("Help"), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->SetRootChildValue(0, "7001"));
        dialog->SetRootChildValue(1, "Lobby");
        Grab(dialog, "routing_entry_dialog");
        PressOk(dialog);
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_EQ(page->RoutingGrid(1)->Grid()->GetItemCount(), static_cast<int>(didBefore.size()) + 1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SetRootChildValue(0, "7001");
        OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
        PressOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole)) {
            ADD_FAILURE() << "no Cancel";
            dialog->reject();
        }
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("DID"), std::string::npos);
    EXPECT_EQ(page->RoutingGrid(1)->Grid()->GetItemCount(), static_cast<int>(didBefore.size()) + 1);
    Grab(page, "service_settings_routing");

    // A holiday.
    page->SubTabs()->ActivateTab(1);
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), radurad::TS("DIALOGS.IDD_EDIT_PARAMETERS", "CAPTION"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("Help"), Qt::LeftButton);
        dialog->SetRootChildValue(0, "Founders day");
        // A holiday has its start (date and time) or its end.
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        const QDateTime start(QDate(2027, 7, 4), QTime(9, 0));
        for (int child : {1, 2})
            EXPECT_TRUE(model->setData(model->index(child, 1, model->index(0, 0)), start, Qt::EditRole)) << child;
        PressOk(dialog);
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    EXPECT_EQ(page->HolidayGrid()->Grid()->GetItemCount(), holidaysBefore + 1);
    Grab(page, "service_settings_holidays");
    EXPECT_EQ(help.Opened(), (std::vector<std::string>{"data/15.htm#pg50_200pg-te0087", "data/15.htm#pg50_200pg-te0087",
                                                       "data/15.htm#pg50_200pg-te0088"}));

    // An automated-attendant setting: the wait for the first digit.
    page->SubTabs()->ActivateTab(2);
    controls::CParametersTreeCtrl* tree = page->ParameterTree();
    controls::CParametersTreeModel* model = tree->TreeModel();
    const QModelIndex attendant = model->index(0, 0);
    const QModelIndex wait = model->index(0, 1, attendant);
    ASSERT_TRUE(model->setData(wait, QString("9")));

    // The service tree in the unit's record order: the attendant, the
    // rotary telephone service, name entry and the toll saver; each rotary
    // coverage group has its four options, one of them chosen.
    ASSERT_EQ(model->rowCount(), 4);
    const char* parts[] = {"IDAutAttendant", "IDRotTelService", "IDNameEntry", "IDTollSaver"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model->index(i, 0).data().toString().toStdString(), schema::GetTranslatedText(parts[i])) << i;
    const QModelIndex rotary = model->index(1, 0);
    ASSERT_EQ(model->rowCount(rotary), 4);
    for (int g = 0; g < 4; ++g) {
        const QModelIndex group = model->index(g, 0, rotary);
        ASSERT_EQ(model->rowCount(group), 4) << g;
        int chosen = 0;
        for (int option = 0; option < 4; ++option) chosen += model->GetItemCheck(model->index(option, 0, group)) == 1;
        EXPECT_EQ(chosen, 1) << "group " << g << " has one option chosen";
    }
    // The day coverage's "Mbx" option chosen with the mouse and its mailbox
    // typed: a number of one digit is refused with the rule, a mailbox of
    // the unit is taken.
    CMailboxList mailboxes;
    ASSERT_TRUE(ReadUnitMailboxes(mailboxes));
    ASSERT_GT(mailboxes.GetCount(), 0);
    const std::string mailbox = mailboxes.GetFieldText(0, CMailboxList::kNumber);
    const QModelIndex day = model->index(0, 0, rotary);
    const QModelIndex mbx = model->index(2, 0, day);
    tree->expand(rotary);
    tree->expand(day);
    tree->scrollTo(mbx);
    QApplication::processEvents();
    const QRect box = tree->visualRect(mbx);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    QTest::keyClick(tree->OpenEditor() ? tree->OpenEditor() : static_cast<QWidget*>(tree), Qt::Key_Escape);
    ASSERT_EQ(tree->OpenEditor(), nullptr);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(model->GetItemCheck(mbx), 1);
    EXPECT_EQ(model->GetItemCheck(model->index(0, 0, day)), 0);
    auto typeMailbox = [&](const std::string& text) {
        QTest::keyClick(tree, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromStdString(text));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    auto refusal = std::make_shared<std::string>();
    OnModal<QMessageBox>([refusal](QMessageBox* b) {
        *refusal = b->text().toStdString();
        EXPECT_TRUE(testsupport::ClickDialogButton(b, QDialogButtonBox::AcceptRole));
    });
    typeMailbox("7");
    ASSERT_TRUE(WaitFor([&] { return !refusal->empty(); }, 10000));
    radurad::CDocumentValidationHost host([this] { return Document(); });
    const std::string rule =
        schema::FormatTranslatedText("IDLastErrorValidateParamsCpp27", {host.GetMailboxNumberLength()});
    EXPECT_NE(refusal->find(rule), std::string::npos) << *refusal;
    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_NE(mbx.siblingAtColumn(1).data().toString().toStdString(), "7");
    typeMailbox(mailbox);
    EXPECT_EQ(mbx.siblingAtColumn(1).data().toString().toStdString(), mailbox);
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
    // The unit's rotary record (administration key 7) holds the day
    // coverage's "Mbx" option and its mailbox.
    std::optional<unitsim::Bytes> rotaryRecord = Unit().table(radurad::unit_table::kAdministration, 7);
    if (!rotaryRecord) {
        const std::optional<unitsim::Bytes> admin = Unit().table(radurad::unit_table::kAdministration);
        ASSERT_TRUE(admin && admin->size() >= 1939 + 20);
        rotaryRecord = unitsim::Bytes(admin->begin() + 1939, admin->begin() + 1939 + 20);
    }
    ASSERT_GE(rotaryRecord->size(), 8u);
    EXPECT_EQ((*rotaryRecord)[0], 2) << "the day coverage's option";
    unsigned char bcd[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    StringToBCD(bcd, mailbox.c_str(), 4);
    EXPECT_TRUE(std::equal(bcd, bcd + 4, rotaryRecord->begin() + 4)) << "the day coverage's mailbox";
}

// The alternate extensions as a user edits them: added with the tool bar into
// the sorted list (as text: "100" before "20"), a header click turning the
// order, no sixth digit typed and one digit refused, a row moved up, which
// ends the sorting. The unit holds the rows in the order shown, and the next
// run shows them so, unsorted.
TEST_F(console_programSettingsPages, AlternateExtensionsSortMoveAndReachTheUnitInTheirOrder) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(2);
    controls::CParametersTreeCtrl& tree = *page->ParameterTree();
    const QModelIndex item = tree.TreeModel()->FindItemByPath("IDAutAttendant|IDAlternateExtension");
    ASSERT_TRUE(item.isValid());
    // The item can be scrolled to and clicked only while its parent is open, so the parent is
    // expanded before the double click further down.
    tree.expand(item.parent());
    auto rowsOf = [](QTreeWidget* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        return rows;
    };
    // Finds the tool bar's button for an action and clicks that, so the test also covers the
    // button being present and enabled; triggering the action directly would skip both.
    auto click = [](mailboxes::CAlternateExtensionsDialog* dialog, const char* action) {
        auto* a = dialog->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        auto* bar = dialog->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->widgetForAction(a);
        ASSERT_NE(button, nullptr) << action;
        ASSERT_TRUE(button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // Adding opens a second dialog on top of the list's dialog. The flag is set inside its
    // handler, so a button that opens nothing is reported with the extension that was to be added.
    auto add = [&](mailboxes::CAlternateExtensionsDialog* dialog, const std::string& extension) {
        bool typed = false;
        OnModal<mailboxes::CEditExtensionDialog>([&](mailboxes::CEditExtensionDialog* edit) {
            typed = true;
            QTest::keyClicks(edit->Edit(), QString::fromStdString(extension));
            PressOk(edit);
        });
        click(dialog, "Add");
        EXPECT_TRUE(typed) << extension;
    };
    auto selectRow = [](QTreeWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    };
    // Clicks the middle of the first column's heading, away from its edges, where a press could be
    // taken as the start of a width change.
    auto headerClick = [](QTreeWidget* list) {
        QHeaderView* header = list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
    };
    // The order expected at the end, used three times: in the dialog after the move, in the unit
    // after Apply, and when the dialog is opened again.
    const std::vector<std::string> moved = {"100", "25", "20", "30"};
    bool done = false;
    // The whole editing session runs inside this handler, which starts when the double click below
    // opens the dialog. The flag set at its end tells the test that the session got through, as a
    // failed assertion leaves the handler early.
    OnModal<mailboxes::CAlternateExtensionsDialog>([&](mailboxes::CAlternateExtensionsDialog* dialog) {
        QTreeWidget* list = dialog->List();
        // The rows the unit had go first.
        if (list->topLevelItemCount() > 0) {
            list->setFocus();
            // A row is clicked first to give the list its selection and focus, then Ctrl+A takes
            // them all. The answer to the confirmation is registered before Delete is pressed.
            // With no rows to begin with, the block is skipped, since there would be nothing to
            // delete.
            selectRow(list, 0);
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            programtest::InProcessConsole::AnswerBox(schema::GetTranslatedText("IDMessageAlternateExtensionsDlgCpp01"),
                                                     "IDYES");
            click(dialog, "Delete");
        }
        ASSERT_EQ(list->topLevelItemCount(), 0);
        // Entered in an order that is neither ascending nor descending as text, so the expected
        // list can only come from sorting. Text order compares character by character, which puts
        // "100" before "20".
        for (const char* e : {"30", "20", "100"}) add(dialog, e);
        EXPECT_EQ(rowsOf(list), (std::vector<std::string>{"100", "20", "30"}));
        add(dialog, "25");
        EXPECT_EQ(rowsOf(list), (std::vector<std::string>{"100", "20", "25", "30"}));
        // The console's header, its arrow showing the rows' order.
        auto* flat = qobject_cast<controls::CFlatHeaderCtrl*>(list->header());
        ASSERT_NE(flat, nullptr) << "the list has Qt's own header";
        bool ascending = false;
        // The sort column is returned and the direction comes back through the pointer. The flag
        // starts as false, so the check for true shows that it was really written.
        EXPECT_EQ(flat->GetSortColumn(&ascending), 0);
        EXPECT_TRUE(ascending);
        headerClick(list);
        EXPECT_EQ(rowsOf(list), (std::vector<std::string>{"30", "25", "20", "100"}));
        EXPECT_EQ(flat->GetSortColumn(&ascending), 0);
        EXPECT_FALSE(ascending);
        headerClick(list);
        EXPECT_EQ(rowsOf(list), (std::vector<std::string>{"100", "20", "25", "30"}));
        EXPECT_EQ(flat->GetSortColumn(&ascending), 0);
        EXPECT_TRUE(ascending);
        // No sixth character can be typed; one digit is refused by the
        // validator and the edit gets back what it held before OK.
        bool refused = false;
        OnModal<mailboxes::CEditExtensionDialog>([&](mailboxes::CEditExtensionDialog* edit) {
            // Seven digits are sent and the first five stay, so the limit acts while typing and
            // not when OK is pressed.
            QTest::keyClicks(edit->Edit(), "1234567");
            EXPECT_EQ(edit->Edit()->text(), "12345");
            edit->Edit()->selectAll();
            QTest::keyClicks(edit->Edit(), "7");
            const size_t before = Boxes().size();
            OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
            PressOk(edit);
            // Four things must hold together: the dialog is still open, exactly one box was shown,
            // its text is not the one of IDMessageAddMailboxRangeDlgCpp11, and the edit is empty.
            // They are joined into one flag that is checked after the dialog has been closed.
            refused = edit->isVisible() && Boxes().size() == before + 1 &&
                      Boxes().back().find(schema::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp11")) ==
                          std::string::npos &&
                      edit->Edit()->text().isEmpty();
            if (!testsupport::ClickDialogButton(edit, QDialogButtonBox::RejectRole)) {
                ADD_FAILURE() << "no Cancel";
                edit->reject();
            }
        });
        click(dialog, "Add");
        EXPECT_TRUE(refused) << (Boxes().empty() ? std::string() : Boxes().back());
        EXPECT_EQ(list->topLevelItemCount(), 4);
        // "25" moved up: the rows keep that order and the sort mark goes.
        selectRow(list, 2);
        // Row 2 holds "25" in the list 100, 20, 25, 30, and one step up swaps it with "20". The
        // result is no longer in any sorted order, so both Qt's sort mark and the header's own
        // arrow have to disappear.
        click(dialog, "MoveUp");
        EXPECT_EQ(rowsOf(list), moved);
        EXPECT_FALSE(list->header()->isSortIndicatorShown());
        EXPECT_EQ(flat->GetSortColumn(), -1) << "an arrow over rows in no sorted order";
        Grab(dialog, "alternate_extensions_moved");
        PressOk(dialog);
        done = true;
    });
    tree.scrollTo(item);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item).center());
    // Waits for the end of the session, because the dialog need not have been worked through when
    // the double click returns.
    ASSERT_TRUE(WaitFor([&] { return done; }, 10000));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    const unitsim::Bytes table = Unit().table(radurad::unit_table::kAdministration).value_or(unitsim::Bytes{});
    auto admi = std::make_unique<_ADMIEX>();
    // Cleared first, so that the parts of the structure that the table does not reach are zero
    // when the tree is decoded.
    std::memset(admi.get(), 0, sizeof(_ADMIEX));
    std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
    admi->version = 10;
    CServiceSettings unit;
    ASSERT_EQ(unit.DecodeTree(&Document()->Groups().Codec(), admi.get()), 1);
    std::vector<std::string> extensions;
    // The extensions are read from the tree that was decoded out of the unit. The order matters
    // here and the lists are compared without sorting.
    ASSERT_TRUE(groups::ReadAlternateExtensions(&unit.GetTree(), extensions));
    EXPECT_EQ(extensions, moved);

    // The next run keeps the order it is given, unsorted.
    bool again = false;
    // A second opening after Apply. The dialog has to show the stored order and no sort mark, and
    // is left with Cancel so that this look changes nothing.
    OnModal<mailboxes::CAlternateExtensionsDialog>([&](mailboxes::CAlternateExtensionsDialog* dialog) {
        again = true;
        EXPECT_EQ(rowsOf(dialog->List()), moved);
        EXPECT_FALSE(dialog->List()->header()->isSortIndicatorShown());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    tree.scrollTo(item);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item).center());
    ASSERT_TRUE(WaitFor([&] { return again; }, 10000));
    ASSERT_TRUE(WaitIdle());
}

// Adds a route and deletes a row, then leaves the page with Cancel. The service settings are
// serialized before and after, and the two streams must be equal to the byte, so both an added and
// a removed entry have to be taken back.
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
    // Delete and Edit take the current row (the one with the focus mark).
    ClickGridCell(page->RoutingGrid(0), 0, 1);
    // Clicking the description cell is enough to enable Delete and Edit. The click on the number
    // afterwards must keep Delete available, so the buttons do not depend on which column was hit.
    EXPECT_TRUE(page->RoutingButton(1)->isEnabled());
    EXPECT_TRUE(page->RoutingButton(2)->isEnabled());
    ClickGridCell(page->RoutingGrid(0), 0, 0);
    EXPECT_TRUE(page->RoutingButton(1)->isEnabled());
    // Deleting asks for confirmation in a modal box, so the Yes is registered before the button is
    // clicked.
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(page->RoutingButton(1), Qt::LeftButton);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ServiceStream(), before);
}

// The holiday dialog's start date, worked with the keys and the mouse.
// Walking the tree with the arrows changes nothing; once its editor is
// opened (F2, a click on the value) the date field takes typed dates of
// every kind, steps with the arrow keys and its spin buttons, and refuses a
// date that does not exist with a message. The date last taken reaches the
// unit; the grid's selected row shows its dates readable.
TEST_F(console_programSettingsPages, HolidayDateFieldTakesDatesAndRefusesOnesThatDoNotExist) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    const int holidaysBefore = page->HolidayGrid()->Grid()->GetItemCount();
    bool driven = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        controls::CParametersTreeCtrl* tree = dialog->TreeControl();
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex root = model->index(0, 0);
        const QModelIndex startDate = model->index(1, 0, root), startTime = model->index(2, 0, root);
        auto values = [&] {
            std::vector<QString> out;
            for (int r = 0; r < model->rowCount(root); ++r) out.push_back(model->index(r, 1, root).data().toString());
            return out;
        };
        auto click = [&](const QModelIndex& item, int column) {
            tree->scrollTo(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualRect(item.siblingAtColumn(column)).center());
            QApplication::processEvents();
        };
        auto dateEditor = [&] { return qobject_cast<controls::CInpDateTimeEdit*>(tree->OpenEditor()); };
        ASSERT_TRUE(dialog->SetRootChildValue(0, "Year end"));

        // Walking down over the dates and times and back changes nothing
        // (the list row below them opens its list on Down).
        const std::vector<QString> before = values();
        click(model->index(0, 0, root), 0);
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(tree->currentIndex().siblingAtColumn(0), model->index(4, 0, root));
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(tree->currentIndex().siblingAtColumn(0), model->index(0, 0, root));
        EXPECT_EQ(values(), before);

        // The start date's editor, opened with F2 on its row.
        click(startDate, 0);
        ASSERT_NE(dateEditor(), nullptr) << "the row's editor opens with the row";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(tree->OpenEditor(), nullptr);
        QTest::keyClick(tree, Qt::Key_F2);
        controls::CInpDateTimeEdit* editor = dateEditor();
        ASSERT_NE(editor, nullptr) << "F2 opens the editor again";
        if (editor->Check() && !editor->Check()->isChecked()) QTest::mouseClick(editor->Check(), Qt::LeftButton);
        controls::CInpDateField* field = editor->DateField();
        ASSERT_NE(field, nullptr);

        // The day and month typed; the date is the one with them within a
        // year from today.
        auto nextComing = [](int day, int month) {
            const QDate today = QDate::currentDate();
            QDate d(today.year(), month, day);
            return d < today ? QDate(today.year() + 1, month, day) : d;
        };
        struct Typed {
            const char* keys;
            const char* shown;
            QDate date;  // null: refused
        };
        const std::vector<Typed> table = {
            {"3002", "30 Feb", QDate()},                   // no 30 February
            {"31apr", "31 Apr", QDate()},                  // nor 31 April
            {"3012", "30 Dec", nextComing(30, 12)},        // 30 December, typed over a February
            {"15 mar", "15 Mar", nextComing(15, 3)},       // the month by its name
            {"3012", "30 Dec", nextComing(30, 12)},        // and back
        };
        for (const Typed& t : table) {
            if (!tree->OpenEditor()) click(startDate, 1);  // a click on the value opens it again
            editor = dateEditor();
            ASSERT_NE(editor, nullptr) << t.keys;
            // Still unset after a refusal: the value box ticked again.
            if (editor->Check() && !editor->Check()->isChecked()) QTest::mouseClick(editor->Check(), Qt::LeftButton);
            field = editor->DateField();
            const QString shownBefore = model->index(1, 1, root).data().toString();
            if (!t.date.isValid()) InProcessConsole::AnswerBox(t.shown, "IDOK");
            const std::size_t boxes = Boxes().size();
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Home);
            QTest::keyClicks(field, QString::fromLatin1(t.keys));
            EXPECT_EQ(field->Text().toStdString(), t.shown);
            QTest::keyClick(field, Qt::Key_Return);
            QApplication::processEvents();
            if (t.date.isValid()) {
                EXPECT_EQ(Boxes().size(), boxes) << t.keys;
                EXPECT_EQ(controls::FromDisplayText(model->index(1, 1, root).data().toString()),
                          controls::DayMonthText(QDateTime(t.date, QTime(0, 0))))
                    << t.keys;
                // Enter went on to the next row.
                EXPECT_EQ(tree->currentIndex().siblingAtColumn(0), startTime) << t.keys;
                click(startDate, 0);
            } else {
                ASSERT_EQ(Boxes().size(), boxes + 1) << t.keys << " is not refused";
                EXPECT_NE(Boxes().back().find(t.shown), std::string::npos) << Boxes().back();
                EXPECT_EQ(model->index(1, 1, root).data().toString(), shownBefore) << t.keys;
                ASSERT_NE(dateEditor(), nullptr) << "the editor stays open";
                QTest::keyClick(dateEditor()->DateField(), Qt::Key_Escape);
            }
        }

        // Opened with a click on its value from another row, the arrows and
        // the spin buttons step the part chosen; the editor stays.
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        click(startTime, 0);
        click(startDate, 1);
        editor = dateEditor();
        ASSERT_NE(editor, nullptr);
        field = editor->DateField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        // The stored day and month, in the year of their next coming.
        auto dayMonth = [&] { return field->Text().toStdString(); };
        EXPECT_EQ(dayMonth(), "30 Dec");
        QTest::keyClick(field, Qt::Key_Up);
        EXPECT_EQ(dayMonth(), "31 Dec");
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Down);
        EXPECT_EQ(dayMonth(), "31 Nov");  // held as typed, refused if taken
        const QPoint up(field->width() - 4, field->height() / 4), down(field->width() - 4, field->height() * 3 / 4);
        QTest::mouseClick(field, Qt::LeftButton, {}, up);
        EXPECT_EQ(dayMonth(), "31 Dec");
        ASSERT_EQ(dateEditor(), editor) << "the spin button closed the editor";
        QTest::mouseClick(field, Qt::LeftButton, {}, down);
        QTest::mouseClick(field, Qt::LeftButton, {}, up);
        EXPECT_EQ(dayMonth(), "31 Dec");
        ASSERT_EQ(dateEditor(), editor);
        // Escape drops the stepping: 30 December stays.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(controls::FromDisplayText(model->index(1, 1, root).data().toString()),
                  controls::DayMonthText(QDateTime(nextComing(30, 12), QTime(0, 0))));

        // The start time, typed in its editor.
        click(startTime, 0);
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_F2);
        auto* time = dateEditor();
        ASSERT_NE(time, nullptr);
        if (time->Check() && !time->Check()->isChecked()) QTest::mouseClick(time->Check(), Qt::LeftButton);
        ASSERT_NE(time->TimeField(), nullptr);
        time->TimeField()->setFocus();
        time->TimeField()->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(time->TimeField(), "0900");
        QTest::keyClick(time->TimeField(), Qt::Key_Return);
        Grab(dialog, "holiday_dates");
        driven = true;
        PressOk(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the holiday was not taken";
            dialog->reject();
        }
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    ASSERT_TRUE(driven);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    ASSERT_EQ(grid->Grid()->GetItemCount(), holidaysBefore + 1);
    const int row = GridRow(grid, 0, "Year end");
    ASSERT_GE(row, 0);
    // The row selected: its name in the highlight's text colour, its dates
    // (read-only in the grid) grey in every state.
    ClickGridCell(grid, row, 0);
    const QModelIndex dateCell = grid->Grid()->index(row, 1);
    EXPECT_EQ(dateCell.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    Grab(page, "holiday_selected_row");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    bool found = false;
    for (int i = 0; i < after.GetHolidays().GetCount(); ++i) {
        CParametersTree* tree = after.GetHolidays().GetTree(i);
        CParametersNode* root = tree ? tree->GetRootItem() : nullptr;
        CParametersNode* name = root ? tree->GetChild(root, 0) : nullptr;
        if (!name || !name->GetParameterDescriptor() || (*name)->GetValueAsString().str() != "Year end") continue;
        found = true;
        CParametersNode* start = tree->GetChild(root, 1);
        ASSERT_NE(start, nullptr);
        const QDateTime stored = controls::FromAutomationDate((*start)->GetValue().GetDate());
        EXPECT_EQ(stored.date().day(), 30);
        EXPECT_EQ(stored.date().month(), 12);
    }
    EXPECT_TRUE(found) << "the holiday did not reach the unit";
}

// The class-of-service grid as the user works it: a class's cell is brought
// into view and clicked; Enter opens the grid's own editor there.
class CosCells {
public:
    // Keeps just a pointer to the page, so an object of this class is usable as long as that page
    // exists. A test that opens the page again makes a new one.
    explicit CosCells(settingspages::CosPageWidget* page) : m_page(page) {}
    controls::CGridListCtrl* View() const { return m_page->Grid(); }
    controls::CGridModel& Model() const { return m_page->logic().Grid(); }
    // The rows follow the sorting by name, so a class's index, counted from 0, is no row number.
    // The page's logic does the mapping, and the other functions here go through it.
    int Row(int index) const { return m_page->logic().RowOfClass(index); }
    std::string Text(int index, int column) const { return m_page->logic().ClassText(index, column); }
    // The two calls count columns differently. MakeCellVisible takes the column of the model,
    // while the index for visualRect needs its place on the screen, which changes with the column
    // group shown; DisplayColumnOfModel converts between them. The cell is brought into view first
    // so that its rectangle lies inside the viewport.
    QPoint Center(int index, int column) const {
        View()->MakeCellVisible(Row(index), column);
        return View()->visualRect(Model().index(Row(index), Model().DisplayColumnOfModel(column))).center();
    }
    void Click(int index, int column) const {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Center(index, column));
    }
    // Returns null when the grid opens no editor, and tests use that for cells that must refuse
    // editing. The caller casts the result to the kind of editor it expects, a line edit or a
    // combo box.
    QWidget* OpenEditor(int index, int column) const {
        Click(index, column);
        QTest::keyClick(View(), Qt::Key_Return);
        return View()->OpenEditor();
    }
    // Takes the column as displayed, unlike the functions above, which take the model's column.
    std::string Title(int display) const {
        return controls::FromDisplayText(Model().headerData(display, Qt::Horizontal).toString());
    }

private:
    settingspages::CosPageWidget* m_page;
};

// Edits one class's name in the grid, tries the managers' classes, which must refuse it, and
// applies. The table is compared record by record with its earlier copy, so an unwanted rewrite of
// any class is found, including the class with codes that its tree cannot show.
TEST_F(console_programSettingsPages, ClassOfServiceCellEdit) {
    // Class 10 holds codes its tree cannot show: untouched, it goes back as the
    // unit holds it.
    std::optional<unitsim::Bytes> odd = Unit().table(radurad::unit_table::kClassesOfService);
    // Index 9 is class 10, whose record starts at byte 576. The three codes are planted in the
    // unit before the page is opened, so the page reads them like any other stored value.
    ASSERT_TRUE(odd.has_value());
    (*odd)[9 * kCosRecordSize + vpcodec::cos::kEnvelope] = 9;
    (*odd)[9 * kCosRecordSize + vpcodec::cos::kNewAnnouncement] = 7;
    (*odd)[9 * kCosRecordSize + vpcodec::cos::kRetrievalOrder] = 0xFF;
    Unit().setTable(radurad::unit_table::kClassesOfService, *odd);
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    // Copied after the odd codes were planted, so these count as the state that has to be
    // preserved.
    const std::optional<unitsim::Bytes> tableBefore = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(tableBefore.has_value());

    // Type a new name into class 5's name cell: Enter opens the grid's
    // editor, Enter takes the name.
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(4, 1));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Sales");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return cells.Text(4, 1) == "Sales"; }, 5000));
    // No box is expected for a name that is free, so each one shown is reported with its text.
    for (const std::string& b : Boxes()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(cells.Text(4, 1), "Sales");
    // The managers' classes 63 and 64 keep their fixed names: Enter on
    // their name cells opens no editor.
    for (int index : {62, 63}) {
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(cells.Text(index, 1), schema::GetTranslatedText(index == 62 ? "IDNewMessagecosparameters00"
                                                                               : "IDNewMessagecosparameters01"));
        EXPECT_EQ(cells.OpenEditor(index, 1), nullptr);
        if (QWidget* open = cells.View()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    }
    // Class 64's window: its name is blue and takes no typing; the settings
    // the managers' class keeps fixed are greyed and take no choice.
    {
        const QPoint at = cells.Center(63, 1);
        // A double click reaches a widget as a press and then the double click, so a single click
        // goes first; it also makes the cell current.
        QTest::mouseClick(cells.View()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(cells.View()->viewport(), Qt::LeftButton, {}, at);
        radurad::CVMPropertySheet* sheet = page->OpenSheet(63);
        ASSERT_NE(sheet, nullptr);
        auto* cosPage = qobject_cast<mailboxes::CosParametersPage*>(sheet->GetPage(0));
        ASSERT_NE(cosPage, nullptr);
        controls::CParametersTreeModel* model = cosPage->model();
        // The sheet's tree is filled after the sheet has been opened, so the test waits for its
        // items before it takes any index from the model.
        ASSERT_TRUE(WaitFor([&] { return model->ItemCount() > 0; }, 5000));
        auto* tree = cosPage->findChild<controls::CParametersTreeCtrl*>();
        ASSERT_NE(tree, nullptr);
        const QModelIndex name = model->index(0, 0, model->index(0, 0));
        EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
        tree->scrollTo(name);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(name.siblingAtColumn(1)).center());
        QTest::keyClick(tree, Qt::Key_F2);
        // An editor may open or not; both are allowed. If one opens, a new name is typed and
        // confirmed, and the check below asks only that the fixed name is still shown.
        if (auto* nameEditor = qobject_cast<QLineEdit*>(tree->OpenEditor())) {
            nameEditor->selectAll();
            QTest::keyClicks(nameEditor, "Renamed");
            QTest::keyClick(nameEditor, Qt::Key_Return);
        }
        EXPECT_EQ(name.siblingAtColumn(1).data().toString().toStdString(),
                  schema::GetTranslatedText("IDNewMessagecosparameters01"));
        for (const char* path : {"IDCOSPersOptions|IDCOSRemCallFwdCO", "IDCOS|IDCOSIntercomPagingGroup"}) {
            const QModelIndex fixed = model->FindItemByPath(path);
            ASSERT_TRUE(fixed.isValid()) << path;
            EXPECT_TRUE(model->IsItemCheckLocked(fixed)) << path;
        }
        // Closed before Apply is pressed, since the page cannot be applied while a class's window
        // is open.
        sheet->close();
    }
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
        // The offset 4 x 64 = 256 is class 5's record. The comparison works in both directions:
        // this record has to differ and each of the others has to be unchanged.
        EXPECT_EQ(same, i != 4 * kCosRecordSize) << "class " << i / kCosRecordSize + 1;
    }
    const std::string record(table->begin() + 4 * kCosRecordSize, table->begin() + 5 * kCosRecordSize);
    EXPECT_NE(record.find("Sales"), std::string::npos);
    // The unit keeps no name for the managers' classes.
    for (size_t index : {62u, 63u})
        EXPECT_TRUE(std::all_of(table->begin() + index * kCosRecordSize, table->begin() + index * kCosRecordSize + 32,
                                [](uint8_t b) { return b == 0xFF; }))
            << "class " << index + 1;
}

// Class 1's row copied onto class 10 with Ctrl+C and Ctrl+V: class 10 takes
// every setting of class 1 but keeps its own name, on the unit too. Class
// 10's window then shows its settings' names and values whole, and the line
// under the tree names the item clicked, with its range.
TEST_F(console_programSettingsPages, ClassOfServicePasteKeepsTheTargetsNameAndItsWindowShowsTheSettingsWhole) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::string name10 = cells.Text(9, 1);
    ASSERT_FALSE(name10.empty());
    const std::string name1 = cells.Text(0, 1);
    ASSERT_NE(name10, name1);
    // Class 1's name typed into class 10 is refused: it is taken.
    auto* typed = qobject_cast<QLineEdit*>(cells.OpenEditor(9, 1));
    ASSERT_NE(typed, nullptr);
    typed->selectAll();
    QTest::keyClicks(typed, QString::fromStdString(name1));
    const std::string taken = schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {name1.c_str(), 1});
    InProcessConsole::AnswerBox(taken, "IDOK");
    QTest::keyClick(typed, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 5000));
    EXPECT_NE(Boxes().back().find(taken), std::string::npos) << Boxes().back();
    if (QWidget* open = cells.View()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_EQ(cells.Text(9, 1), name10);
    const std::size_t boxesBefore = Boxes().size();
    // Class 1 gets a setting of its own first, so the paste shows.
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(0, 2));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    const std::string greeting = cells.Text(0, 2) == "45" ? "44" : "45";
    QTest::keyClicks(editor, QString::fromStdString(greeting));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(0, 2) == greeting; }, 5000));

    cells.Click(0, 0);  // the row header selects the row
    QTest::keyClick(cells.View(), Qt::Key_C, Qt::ControlModifier);
    cells.Click(9, 0);
    QTest::keyClick(cells.View(), Qt::Key_V, Qt::ControlModifier);
    for (std::size_t i = boxesBefore; i < Boxes().size(); ++i) ADD_FAILURE() << "box: " << Boxes()[i];
    EXPECT_EQ(cells.Text(9, 2), greeting);
    EXPECT_EQ(cells.Text(9, 1), name10);

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    // Read back: class 10's record is class 1's but for the name, which is class 10's.
    const std::string first = UnitClass(0), tenth = UnitClass(9);
    ASSERT_EQ(tenth.size(), kCosRecordSize);
    const std::size_t name = tenth.find(name10);
    ASSERT_NE(name, std::string::npos) << "class 10 lost its name";
    EXPECT_EQ(first.find(name10), std::string::npos);
    constexpr std::size_t kNameField = 24;
    bool settingsSame = true;
    for (std::size_t i = 0; i < kCosRecordSize; ++i)
        if ((i < name || i >= name + kNameField) && first[i] != tenth[i]) settingsSame = false;
    EXPECT_TRUE(settingsSame);
    for (int c = 0; c < 64; ++c)
        if (c != 9) EXPECT_EQ(UnitClass(c).find(name10), std::string::npos) << "class " << c + 1;

    // Class 10's window.
    QWidget* viewport = cells.View()->viewport();
    const QPoint at = cells.Center(9, 1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    radurad::CVMPropertySheet* sheet = page->OpenSheet(9);
    ASSERT_NE(sheet, nullptr);
    auto* cosPage = qobject_cast<mailboxes::CosParametersPage*>(sheet->GetPage(0));
    ASSERT_NE(cosPage, nullptr);
    controls::CParametersTreeCtrl* tree = cosPage->treeCtrl();
    ASSERT_TRUE(WaitFor([&] { return cosPage->model()->ItemCount() > 0 && tree->isVisible(); }, 5000));
    QApplication::processEvents();
    // As wide as the names and values need, or as the screen lets it be.
    const int screen = sheet->screen()->availableGeometry().width() * 9 / 10;
    if (tree->WidthShowingAll() <= screen) {
        EXPECT_GE(tree->columnWidth(0), tree->ColumnNeed(0));
        EXPECT_GE(tree->columnWidth(1), tree->ColumnNeed(1));
    } else {
        EXPECT_GE(tree->width(), screen);
    }
    Grab(sheet, "class_of_service_sheet_whole");
    // The personal greeting length's name, with its range, shows whole in
    // its column; the line under the tree has no details for it.
    const QModelIndex item = cosPage->model()->index(1, 0, cosPage->model()->index(0, 0));
    ASSERT_TRUE(item.isValid());
    tree->scrollTo(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    auto* details = cosPage->findChild<controls::CHyperLink*>();
    ASSERT_NE(details, nullptr);
    const std::string itemName = controls::FromDisplayText(item.data().toString());
    EXPECT_NE(itemName.find('('), std::string::npos) << itemName;  // the name carries its range
    if (tree->WidthShowingAll() <= screen) EXPECT_GE(tree->columnWidth(0), tree->ColumnNeed(0)) << itemName;
    EXPECT_EQ(controls::FromDisplayText(details->text()), schema::GetTranslatedText("IDMessageCOSParametersPageCpp04"));
    EXPECT_FALSE(details->IsLinkEnabled());
    // Switched off as a link: the pointer's hand over a switched-off link is
    // shown on the pages' links (page_links_program_test.cpp).
    EXPECT_TRUE(details->isEnabled());
    // File > Exit while the class's window is open: the page says why the
    // console stays, and it stays.
    const size_t shown = Boxes().size();
    programtest::InProcessConsole::AnswerBox(radurad::T("IDMsgTabCOSPage_cpp1"), "IDOK");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kAppExit));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back(), radurad::T("IDMsgTabCOSPage_cpp1"));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
}

// Ctrl+Tab in the grid shows the next column group (its tab follows) and
// takes the current cell back to the name; an option of that group chosen in
// the cell's list reaches the unit.
TEST_F(console_programSettingsPages, ClassOfServiceCtrlTabShowsTheNextGroupWhoseOptionReachesTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    const std::optional<unitsim::Bytes> tableBefore = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(tableBefore.has_value());
    QTabBar* tabs = page->ColumnGroups();
    ASSERT_EQ(tabs->currentIndex(), 0);
    // A cell away from the name is made current, so that the return to the name column can be seen
    // after the first Ctrl+Tab.
    cells.Click(2, 5);
    // Tells whether the grid shows exactly the columns of a group. Model columns 0 and 1 belong to
    // every group, the others from the group's first to its last column. A hidden column has a
    // negative display place, so both a missing and a surplus column make this false.
    auto shows = [&](int group) {
        for (int m = 0; m < cells.Model().GetColumnCount(); ++m) {
            const bool shown = m <= 1 || (m >= settingspages::CTabCOSPage::kGroupFirst[group] &&
                                          m <= settingspages::CTabCOSPage::kGroupLast[group]);
            if ((cells.Model().DisplayColumnOfModel(m) >= 0) != shown) return false;
        }
        return true;
    };
    ASSERT_TRUE(shows(0));
    // Three presses for two steps: from group 0 to 1, to 2, and then 2 again, since the last group
    // is not followed by the first. The current cell stays in class 3's row and goes to display
    // column 1, the name.
    for (int group : {1, 2, 2}) {
        QTest::keyClick(cells.View(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), group);
        EXPECT_EQ(page->logic().CurrentColumnGroup(), group);
        EXPECT_TRUE(shows(group)) << group;
        int row = -1, display = -1;
        cells.Model().GetCurrentCell(&row, &display);
        EXPECT_EQ(row, cells.Row(2));
        EXPECT_EQ(display, 1);
    }
    // Back on the options: class 3's voice-mail menu takes its other choice.
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(shows(1));
    // Column 15 belongs to the second group, which is why that group is shown again before the
    // cell is opened.
    const std::string before = cells.Text(2, 15);
    auto* list = qobject_cast<QComboBox*>(cells.OpenEditor(2, 15));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 2);
    // Takes an entry that is not the present one, the second if the first is chosen and otherwise
    // the first, so that the choice is a change.
    const int other = list->currentIndex() == 0 ? 1 : 0;
    ASSERT_TRUE(testsupport::ChooseComboItem(list, other));
    EXPECT_EQ(cells.Text(2, 15), controls::FromDisplayText(list->itemText(other)));
    EXPECT_NE(cells.Text(2, 15), before);
    for (const std::string& b : Boxes()) ADD_FAILURE() << "box: " << b;

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    const std::optional<unitsim::Bytes> table = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), tableBefore->size());
    // Class 3 has index 2, so the record at byte 128 must differ and the other 63 must be the same
    // as before.
    for (size_t i = 0; i < table->size(); i += kCosRecordSize) {
        const bool same = std::equal(table->begin() + i, table->begin() + i + kCosRecordSize, tableBefore->begin() + i);
        EXPECT_EQ(same, i != 2 * kCosRecordSize) << "class " << i / kCosRecordSize + 1;
    }
}

// The classes sort by name with their numbers in order ("Class of Service 2"
// before "Class of Service 10"), both ways by a click on the Name heading,
// and every name shows whole in its column.
TEST_F(console_programSettingsPages, ClassOfServiceNamesSortByTheirNumbersAndShowWhole) {
    // Empties the saved layout before the page is opened, so a sorting or a column width left by
    // an earlier run does not decide the result.
    radurad::CRegistryProfile(controls::kLayoutKeyPath)
        .WriteProfileBinary(controls::kLayoutSection, "COSEditorList", {});
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    QApplication::processEvents();
    controls::CGridModel& grid = cells.Model();
    const int name = grid.DisplayColumnOfModel(settingspages::CTabCOSPage::kNameColumn);
    ASSERT_GE(name, 0);
    // Collects the numbers at the ends of the names in the order shown. In "Class of Service 10"
    // the last character that is no digit is the space at place 16, so the number is read from
    // place 17 on. A name that ends without a digit is left out.
    auto shownNumbers = [&] {
        std::vector<int> numbers;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const std::string text = grid.data(grid.index(r, name)).toString().toStdString();
            const size_t digits = text.find_last_not_of("0123456789");
            // The two manager classes have names without a number.
            if (digits + 1 < text.size()) numbers.push_back(std::atoi(text.c_str() + digits + 1));
        }
        return numbers;
    };
    std::vector<int> numbers = shownNumbers();
    // 64 classes less the two managers' classes. The count is asserted before single elements are
    // read.
    ASSERT_EQ(numbers.size(), 62u);
    // This tells the two orders apart: sorted as plain text, "Class of Service 10" would come
    // right after "Class of Service 1", and the second number would be 10.
    EXPECT_EQ(numbers[1], 2) << "the second class by name";
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    QHeaderView* header = cells.View()->horizontalHeader();
    const QFontMetrics fm(cells.View()->font());
    for (int r = 0; r < grid.rowCount(); ++r) {
        const QString text = grid.data(grid.index(r, name)).toString();
        // Each name is measured in the grid's font and the column must be at least that wide, so
        // no name is cut.
        EXPECT_GE(header->sectionSize(name), fm.horizontalAdvance(text)) << text.toStdString();
    }
    Grab(page, "class_of_service_names");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2,
                             header->height() / 2));
    numbers = shownNumbers();
    // The list is read again after the click and checked from its end, which makes an ascending
    // check serve for the descending order.
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend())) << "a click sorts them the other way";
    EXPECT_EQ(numbers.front(), 62);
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
    const CosCells cells(page);
    QHeaderView* header = cells.View()->horizontalHeader();
    // The style draws a title with a margin on either side, so both are added to the text's width
    // when the column is checked.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int longest = -1;
    for (int g = 0; g < page->ColumnGroups()->count(); ++g) {
        page->ColumnGroups()->setCurrentIndex(g);
        QApplication::processEvents();
        for (int s = 0; s < header->count(); ++s) {
            // Sections of the other column groups are hidden and have no width to check; they get
            // their turn when their group is shown.
            if (header->isSectionHidden(s)) continue;
            const QString title = QString::fromStdString(cells.Title(s));
            EXPECT_FALSE(title.isEmpty()) << s;
            EXPECT_GE(header->sectionSize(s), header->fontMetrics().horizontalAdvance(title) + margins)
                << "group " << g << " column " << s << " '" << title.toStdString() << "'";
            // Remembers the column with the longest title of the first group. Narrowing that one
            // to 60 pixels goes against the width that its title asks for, which makes it the best
            // test of the user's width being kept.
            if (g == 0 && (longest < 0 || cells.Title(s).size() > cells.Title(longest).size())) longest = s;
        }
    }
    Grab(page, "class_of_service_titles");
    // The user narrows a column (as a drag of its divider does).
    page->ColumnGroups()->setCurrentIndex(0);
    QApplication::processEvents();
    ASSERT_GE(longest, 0);
    header->resizeSection(longest, 60);
    const std::string title = cells.Title(longest);
    // Looks into the saved layout by the column's title. It returns -1 both when no layout is
    // stored and when the column is not in it, and the wait below goes on in either case.
    auto savedWidth = [&] {
        controls::CListColumnSettings saved;
        if (!saved.Load(controls::kLayoutSection, "COSEditorList")) return -1;
        const int c = saved.FindColumn(title);
        return c < 0 ? -1 : saved.m_columns[static_cast<size_t>(c)].width;
    };
    // The layout may be saved some time after the change, so the stored width is waited for. The
    // column itself must still be 60 pixels afterwards and not have gone back to the title's
    // width.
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
    // The new group's row (the list sorts by number).
    for (int r = 0; r < tabs.mailboxGroups->Groups()->rowCount(); ++r)
        if (tabs.mailboxGroups->Groups()->item(r, 0)->text().toStdString() == groupNumber)
            tabs.mailboxGroups->Groups()->selectRow(r);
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
    // A second one takes the next slot, whose entry lies 60 bytes further on.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<groups::NumberNameDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NumberEdit(), "5550188");
        QTest::keyClicks(dialog->NameEdit(), "Porter");
        PressOk(dialog);
    });
    QTest::mouseClick(tabs.callerNames->Button(0), Qt::LeftButton);
    ASSERT_EQ(working.GetCallerNameCount(), callerNamesBefore + 2);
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
    EXPECT_EQ(unit.GetCallerNameCount(), callerNamesBefore + 2);
    // The unit's table 9 holds each entry at 2 + 60 x its slot: the number in
    // BCD, then the name.
    for (const auto& [number, name] : {std::pair{"5550177", "Courier"}, std::pair{"5550188", "Porter"}}) {
        SCOPED_TRACE(number);
        const int at = unit.FindCallerNameAnnouncement(number);
        ASSERT_GE(at, 0);
        const int slot = unit.GetCallerName(at)->slot;
        ASSERT_GE(slot, 0);
        const unsigned char* entry = scna->data() + 2 + 60 * slot;
        char digits[21] = {};
        BCDToString(digits, entry, 10);
        EXPECT_STREQ(digits, number);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 10), std::strlen(name)), name);
    }
}

// Follows one class's window through its life: opened by a double click, raised again by the
// button and the context menu, blocking the grid and the page's Apply while open, and closed with
// OK. A second part reopens the page and cancels it with a window still open. The table is read at
// each stage to see when the unit changes.
TEST_F(console_programSettingsPages, ClassOfServiceSheetOpensOnceAndItsApplyReachesTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::optional<unitsim::Bytes> tableBefore = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(tableBefore.has_value());

    // A name typed into class 7's row is what its sheet starts from.
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(6, 1));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Typed");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(6, 1) == "Typed"; }, 5000));
    // A click on class 7, then a double click opens its sheet (and no editor).
    const QPoint at = cells.Center(6, 1);
    QWidget* viewport = cells.View()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    radurad::CVMPropertySheet* sheet = page->OpenSheet(6);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Not modal, so control comes back to the test with the window open and the page behind it can
    // still be worked. The rules checked below exist because of that.
    EXPECT_FALSE(sheet->isModal());
    // The window's title counts classes from 1, so index 6 gives the number 7.
    EXPECT_EQ(sheet->windowTitle().toStdString(), schema::FormatTranslatedText("IDMessageTabCOSPage_38", {7}));
    EXPECT_EQ(cells.View()->OpenEditor(), nullptr);
    auto* cosPage = qobject_cast<mailboxes::CosParametersPage*>(sheet->GetPage(0));
    ASSERT_NE(cosPage, nullptr);
    controls::CParametersTreeModel* model = cosPage->model();
    ASSERT_TRUE(WaitFor([&] { return model->ItemCount() > 0; }, 5000));
    EXPECT_EQ(model->index(0, 1, model->index(0, 0)).data().toString().toStdString(), "Typed");
    // The Edit button and the context menu's command raise the same sheet.
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    // The first argument raises the menu by sending the viewport a context menu event, the second
    // names the command to choose. The result describes the menu as it was shown: its name, its
    // commands in order, their texts and whether they were enabled.
    const programtest::TrackedMenu shown = programtest::ChooseFromContextMenu(
        [&] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &e);
        },
        settingspages::kCmdEditClassOfService);
    ASSERT_TRUE(shown.tracked) << "the grid's menu is not tracked";
    EXPECT_EQ(shown.name, "CosContextMenu");
    namespace cmd = radurad::cmd;
    const std::vector<int> order = {cmd::kEditUndo,      cmd::kEditCut,
                                    cmd::kEditCopy,      cmd::kEditPaste,
                                    cmd::kEditSelectAll, static_cast<int>(settingspages::kCmdEditClassOfService),
                                    cmd::kEditDelete};
    ASSERT_EQ(shown.commands, order);
    // The texts are looked up by position, 0 to 6, in the menu's section of the language file.
    // That makes the order of the commands part of the check.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(shown.texts.at(order[i]).toStdString(), radurad::TS("MENU.IDR_MENU2", std::to_string(i))) << i;
    ASSERT_TRUE(shown.enabled.at(settingspages::kCmdEditClassOfService));
    // One window exists and it is the one opened first, so neither the button nor the menu command
    // made another.
    EXPECT_EQ(page->findChildren<radurad::CVMPropertySheet*>().size(), 1u);
    EXPECT_EQ(page->OpenSheet(6), sheet);
    // The class's cells open no editor while its sheet is open: the sheet
    // comes back instead.
    sheet->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return sheet->isMinimized(); }, 5000));
    // Trying to edit the minimized window's class brings the window back. The name cell and the
    // cell in column 3 are both tried, so the block is not limited to the name.
    EXPECT_EQ(cells.OpenEditor(6, 1), nullptr);
    EXPECT_FALSE(sheet->isMinimized());
    EXPECT_EQ(cells.OpenEditor(6, 3), nullptr);
    // Nor may the page be applied.
    InProcessConsole::AnswerBox(schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    // The refused Apply has left the table as it was, including the name typed into the grid
    // earlier, and the page is still the current one.
    EXPECT_EQ(Unit().table(radurad::unit_table::kClassesOfService), tableBefore);
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kClassesOfService);

    // The class's name in its sheet, OK, then the page's apply.
    ASSERT_TRUE(model->setData(model->index(0, 1, model->index(0, 0)), QString("Nights")));
    Grab(sheet, "class_of_service_sheet");
    QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(6) == nullptr; }, 5000));
    // OK in the window puts the name into the grid's row. The unit gets it with the page's Apply
    // that follows, so these are two separate steps.
    EXPECT_EQ(cells.Text(6, 1), "Nights");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(UnitClass(6).find("Nights"), std::string::npos);
    // Classes 6 and 8 lie on either side of class 7 in the table, where a wrong offset would be
    // noticed first.
    for (int c : {5, 7}) EXPECT_EQ(UnitClass(c).find("Nights"), std::string::npos) << c;

    // Closing the page closes an open sheet without applying it.
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    // The page is fetched again after it was applied and shown anew, and a new CosCells is made
    // for it; the earlier pointer belongs to the previous visit.
    page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells again(page);
    again.Click(8, 1);
    ASSERT_TRUE(MenuEnabled(radurad::cmd::kEditCopy));
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    // A QPointer becomes null when its object is deleted, so the test can wait for the window to
    // be gone without touching a deleted object.
    QPointer<radurad::CVMPropertySheet> left = page->OpenSheet(8);
    ASSERT_FALSE(left.isNull());
    cosPage = qobject_cast<mailboxes::CosParametersPage*>(left->GetPage(0));
    ASSERT_NE(cosPage, nullptr);
    ASSERT_TRUE(
        cosPage->model()->setData(cosPage->model()->index(0, 1, cosPage->model()->index(0, 0)), QString("Unsaved")));
    // Taken right before Cancel, so the comparison covers just the closing of the page with a
    // changed window still open.
    const std::optional<unitsim::Bytes> applied = Unit().table(radurad::unit_table::kClassesOfService);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(WaitFor([&] { return left.isNull(); }, 5000));
    EXPECT_EQ(Unit().table(radurad::unit_table::kClassesOfService), applied);
    EXPECT_EQ(UnitClass(8).find("Unsaved"), std::string::npos);
}

// The line under a class's settings names what the selected item's details
// open and links to them; an item without details, and any item the class
// keeps locked (the system manager's class), shows the plain line with the
// link disabled, and a click on it opens nothing.
TEST_F(console_programSettingsPages, ClassOfServiceDetailsLineFollowsTheItemClicked) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::string none = schema::GetTranslatedText("IDMessageCOSParametersPageCpp04");
    struct Case {
        int id;
        const char* key;  // null: the plain line, link disabled
    };
    const struct {
        int index;
        std::vector<Case> cases;
    } classes[] = {
        {6,
         {{113, nullptr},
          {119, "IDMessageCOSParametersPageCpp03"},
          {124, nullptr},
          {615, "IDMessageCOSParametersPageCpp01"},
          {616, "IDMessageCOSParametersPageCpp02"},
          {129, nullptr}}},
        {63, {{119, nullptr}, {615, nullptr}, {616, nullptr}, {131, nullptr}}},
    };
    for (const auto& c : classes) {
        cells.Click(c.index, 1);
        QTest::mouseClick(page->EditButton(), Qt::LeftButton);
        QPointer<radurad::CVMPropertySheet> sheet = page->OpenSheet(c.index);
        ASSERT_FALSE(sheet.isNull()) << c.index;
        auto* cosPage = qobject_cast<mailboxes::CosParametersPage*>(sheet->GetPage(0));
        ASSERT_NE(cosPage, nullptr);
        controls::CParametersTreeModel* model = cosPage->model();
        ASSERT_TRUE(WaitFor([&] { return model->ItemCount() > 0; }, 5000));
        auto* link = cosPage->findChild<controls::CHyperLink*>("details");
        ASSERT_NE(link, nullptr);
        controls::CParametersTreeCtrl* tree = cosPage->treeCtrl();
        for (const Case& k : c.cases) {
            QModelIndex item;
            model->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* node) {
                if (node && node->GetParameterDescriptor() && (*node)->GetID() == k.id) item = i;
                return !item.isValid();
            });
            ASSERT_TRUE(item.isValid()) << k.id;
            tree->scrollTo(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
            const std::string want = k.key ? schema::GetTranslatedText(k.key) : none;
            EXPECT_TRUE(WaitFor([&] { return link->text().toStdString() == want; }, 3000))
                << "class " << c.index + 1 << " item " << k.id << ": " << link->text().toStdString();
            EXPECT_EQ(link->IsLinkEnabled(), k.key != nullptr) << "class " << c.index + 1 << " item " << k.id;
            if (k.key) continue;
            // The disabled line opens nothing when clicked.
            QTest::mouseClick(link, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << k.id;
        }
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(c.index) == nullptr; }, 5000));
    }
}

// While a class's window is open, a click on another page's tab is refused
// and the tab bar stays on the Class of Service tab; every class has its own
// window, and a class already open brings its window forward.
TEST_F(console_programSettingsPages, AnOpenClassWindowKeepsTheTabAndEachClassHasItsOwn) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    cells.Click(6, 1);
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    QPointer<radurad::CVMPropertySheet> sheet = page->OpenSheet(6);
    ASSERT_FALSE(sheet.isNull());

    QTabBar* tabs = View()->tabBar();
    const int cosTab = tabs->currentIndex();
    int mailboxTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (i != cosTab) mailboxTab = i;
    ASSERT_GE(mailboxTab, 0);
    // While the refusal is on the screen, too, the strip shows the page's tab.
    int tabUnderTheBox = -1;
    std::string refusal;
    OnNextModal([&](QWidget* box) {
        tabUnderTheBox = tabs->currentIndex();
        if (auto* m = qobject_cast<QMessageBox*>(box)) refusal = m->text().toStdString();
        box->close();
    });
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(mailboxTab).center());
    ASSERT_TRUE(WaitIdle());
    QApplication::processEvents();
    EXPECT_EQ(refusal, schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"));
    EXPECT_EQ(tabUnderTheBox, cosTab) << "the tab bar showed the refused tab over the page";
    EXPECT_EQ(tabs->currentIndex(), cosTab) << "the tab bar shows the page that is shown";
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kClassesOfService);
    EXPECT_EQ(CurrentPageWidget(), page);

    // The selection bar's keys are refused alike, and the bar goes back to
    // the page shown: its header clicked, Down picks the next item.
    InProcessConsole::AnswerBox(schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"), "IDOK");
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    ASSERT_EQ(bar->GetSelectedItem(), radurad::page::kClassesOfService);
    // Keys go to the active window, made so as the user's click on it does.
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().FolderRect(0).center());
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(QApplication::focusWidget(), bar) << "the click gives the bar the focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(WaitIdle());
    QApplication::processEvents();
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kClassesOfService);
    EXPECT_EQ(bar->GetSelectedItem(), radurad::page::kClassesOfService) << "the bar shows another page than the one shown";

    // Another class opens a window of its own; the first class's Edit
    // brings its open window forward and opens no third.
    cells.Click(8, 1);
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    QPointer<radurad::CVMPropertySheet> second = page->OpenSheet(8);
    ASSERT_FALSE(second.isNull()) << "a second class opens its own window";
    EXPECT_NE(second.data(), sheet.data());
    EXPECT_EQ(page->findChildren<radurad::CVMPropertySheet*>().size(), 2u);
    cells.Click(6, 1);
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(page->OpenSheet(6), sheet.data());
    EXPECT_EQ(page->findChildren<radurad::CVMPropertySheet*>().size(), 2u);
    // Each window closes alone.
    QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(6) == nullptr; }, 5000));
    EXPECT_EQ(page->OpenSheet(8), second.data());
    QTest::mouseClick(second->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(8) == nullptr; }, 5000));
}

// A class's window refuses a name another class has, as the grid does: typed
// into the window, and on OK when the grid gave the name to another class
// after it was typed there. The unit never holds two classes of one name.
TEST_F(console_programSettingsPages, AClassWindowRefusesANameAnotherClassHas) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::string name5 = cells.Text(4, 1), name7 = cells.Text(6, 1);
    ASSERT_FALSE(name7.empty());
    // Classes 3 and 5 open in their windows from the Edit button.
    auto open = [&](int index) -> mailboxes::CosParametersPage* {
        cells.Click(index, 1);
        QTest::mouseClick(page->EditButton(), Qt::LeftButton);
        radurad::CVMPropertySheet* sheet = page->OpenSheet(index);
        if (!sheet) return nullptr;
        auto* classPage = qobject_cast<mailboxes::CosParametersPage*>(sheet->GetPage(0));
        if (classPage) WaitFor([&] { return classPage->model()->ItemCount() > 0; }, 5000);
        return classPage;
    };
    auto nameItem = [](mailboxes::CosParametersPage* p) { return p->model()->index(0, 0, p->model()->index(0, 0)); };
    auto shownName = [&](mailboxes::CosParametersPage* p) {
        return nameItem(p).siblingAtColumn(1).data().toString().toStdString();
    };
    mailboxes::CosParametersPage* third = open(2);
    mailboxes::CosParametersPage* fifth = open(4);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(fifth, nullptr);

    // Class 7's name typed in class 5's window: refused with the grid's text.
    const std::string taken7 = schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {name7.c_str(), 7});
    size_t boxes = Boxes().size();
    InProcessConsole::AnswerBox(taken7, "IDOK");
    treekeys::Type(fifth->treeCtrl(), nameItem(fifth), QString::fromStdString(name7));
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() > boxes; }, 5000));
    EXPECT_NE(Boxes().back().find(taken7), std::string::npos) << Boxes().back();
    EXPECT_EQ(shownName(fifth), name5);
    QTest::mouseClick(page->OpenSheet(4)->button(radurad::sheet_button::kOk), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(4) == nullptr; }, 5000));
    EXPECT_EQ(cells.Text(4, 1), name5);

    // A name typed in class 3's window, then given to class 7 in the grid:
    // the window's OK refuses it and the window stays.
    treekeys::Type(third->treeCtrl(), nameItem(third), "Evening");
    ASSERT_EQ(shownName(third), "Evening");
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(6, 1));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Evening");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(6, 1) == "Evening"; }, 5000));
    const std::string taken3 = schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {"Evening", 7});
    boxes = Boxes().size();
    InProcessConsole::AnswerBox(taken3, "IDOK");
    QPointer<radurad::CVMPropertySheet> sheet3 = page->OpenSheet(2);
    ASSERT_FALSE(sheet3.isNull());
    QTest::mouseClick(sheet3->button(radurad::sheet_button::kOk), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() > boxes; }, 5000));
    EXPECT_NE(Boxes().back().find(taken3), std::string::npos) << Boxes().back();
    QApplication::processEvents();
    EXPECT_EQ(page->OpenSheet(2), sheet3.data());
    EXPECT_NE(cells.Text(2, 1), "Evening");
    QTest::mouseClick(sheet3->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->OpenSheet(2) == nullptr; }, 5000));

    // The unit: class 7 alone is "Evening"; class 5 kept its name.
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    for (int c = 0; c < 64; ++c) EXPECT_EQ(UnitClass(c).find("Evening") != std::string::npos, c == 6) << c + 1;
    EXPECT_NE(UnitClass(4).find(name5), std::string::npos);
    EXPECT_EQ(UnitClass(4).find(name7), std::string::npos);
}

// After a PBX change marked the page, Cancel and Yes write the classes; a
// write the unit refuses is reported by the document, the page closes all
// the same, and the document keeps the classes marked to be written.
TEST_F(console_programSettingsPages, TheClassOfServicePageClosesAfterARefusedWriteOfItsClasses) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::optional<unitsim::Bytes> before = Unit().table(radurad::unit_table::kClassesOfService);
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(4, 1));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Sales");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(4, 1) == "Sales"; }, 5000));
    // The mark the PBX parameters page sets after an integration change (on
    // line that page clears it once the user confirmed the change there).
    page->logic().SetChangedByPbx(1);
    unitsim::Faults refuse = Unit().faults();
    refuse.ngAtTableWrite = 1;
    Unit().setFaults(refuse);
    InProcessConsole::AnswerBox(schema::GetTranslatedText("IDMsgTabCOSPage_cpp3"), "IDYES");
    std::string reported;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        reported = box->text().toStdString();
        box->accept();
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    refuse.ngAtTableWrite = 0;
    Unit().setFaults(refuse);
    EXPECT_FALSE(reported.empty()) << "the refused write was not reported";
    EXPECT_EQ(View()->logic().FindTabPage(radurad::page::kClassesOfService), nullptr) << "the page stayed open";
    EXPECT_EQ(Unit().table(radurad::unit_table::kClassesOfService), before);
    EXPECT_NE(Document()->GroupDirty(radurad::group::kClassesOfService), 0u);
}

// Works the Edit menu and the context menu on the class grid: which commands are offered in which
// state, what a paste refuses and what one undo takes back. The last part selects several rows,
// where editing a class must not be offered. Apply at the end shows what was left of all these
// steps.
TEST_F(console_programSettingsPages, ClassOfServiceCopyPasteAndUndoFromTheEditMenu) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    auto* page = dynamic_cast<settingspages::CosPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const CosCells cells(page);
    ASSERT_EQ(cells.Model().GetItemCount(), 64);
    const std::string tenth = cells.Text(9, 1);
    const std::string manager = cells.Text(62, 1);

    cells.Click(1, 1);
    // Asked before the first edit and the first copy, because Undo and Paste depend on what was
    // done before and would be enabled later on.
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditUndo)) << "nothing to undo yet";
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditPaste)) << "nothing copied yet";
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditCut)) << "the grid never cuts";
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditSelectAll));
    auto* editor = qobject_cast<QLineEdit*>(cells.OpenEditor(1, 1));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Daystaff");  // typed into class 2
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(1, 1) == "Daystaff"; }, 5000));
    // Class 2's name pasted alone onto class 10 is refused: it is taken.
    cells.Click(1, 1);
    Menu(radurad::cmd::kEditCopy);
    cells.Click(9, 1);
    // The number in the message is 2, counted from 1, for the class at index 1 whose name was
    // copied.
    const std::string taken = schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {"Daystaff", 2});
    InProcessConsole::AnswerBox(taken, "IDOK");
    Menu(radurad::cmd::kEditPaste);
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 5000));
    EXPECT_EQ(Boxes().back().find(taken) != std::string::npos, true) << Boxes().back();
    EXPECT_EQ(cells.Text(9, 1), tenth);
    // The message manager's name takes no paste, and the user is told why.
    cells.Click(62, 1);
    // The copied name is still available for pasting, so the command runs and has to explain by a
    // message why this cell takes nothing.
    const std::string readOnly = schema::GetTranslatedText("IDMsgGridCellReadOnly");
    InProcessConsole::AnswerBox(readOnly, "IDOK");
    Menu(radurad::cmd::kEditPaste);
    EXPECT_EQ(cells.Text(62, 1), manager);
    ASSERT_TRUE(WaitFor([&] { return Boxes().back().find(readOnly) != std::string::npos; }, 5000)) << Boxes().back();

    // A setting copied, pasted and undone, one step at a time.
    const std::string greeting10 = cells.Text(9, 2);
    // Chosen to differ from what class 10 shows, so that both the paste and its undoing change the
    // visible text.
    const std::string greeting = greeting10 == "42" ? "41" : "42";
    editor = qobject_cast<QLineEdit*>(cells.OpenEditor(1, 2));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(greeting));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return cells.Text(1, 2) == greeting; }, 5000));
    cells.Click(1, 2);
    Menu(radurad::cmd::kEditCopy);
    cells.Click(9, 2);
    Menu(radurad::cmd::kEditPaste);
    EXPECT_EQ(cells.Text(9, 2), greeting);
    Menu(radurad::cmd::kEditUndo);
    EXPECT_EQ(cells.Text(9, 2), greeting10);
    // One Undo took back the paste in class 10. The value typed into class 2 before it is an
    // earlier step and has to stay.
    EXPECT_EQ(cells.Text(1, 2), greeting) << "one step at a time";
    const size_t told = Boxes().size();
    // The context menu offers the same commands.
    cells.Click(9, 2);
    const QPoint cell = cells.Center(9, 2);
    QWidget* viewport = cells.View()->viewport();
    // Pastes once more, now from the context menu. The commands' states are read from the same
    // menu, and the result in the cell shows that the choice was carried out.
    const programtest::TrackedMenu shown = programtest::ChooseFromContextMenu(
        [&] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, cell, viewport->mapToGlobal(cell));
            QApplication::sendEvent(viewport, &e);
        },
        radurad::cmd::kEditPaste);
    ASSERT_TRUE(shown.tracked);
    ASSERT_EQ(shown.commands.size(), 7u);
    EXPECT_FALSE(shown.enabled.at(radurad::cmd::kEditCut));
    EXPECT_FALSE(shown.enabled.at(radurad::cmd::kEditDelete));
    ASSERT_TRUE(shown.enabled.at(radurad::cmd::kEditPaste));
    EXPECT_EQ(cells.Text(9, 2), greeting);
    for (size_t i = told; i < Boxes().size(); ++i) ADD_FAILURE() << "box: " << Boxes()[i];
    // Rows selected from their numbers leave no one class to open.
    auto editEnabled = [&] {
        // A new menu is built at each call, so the answer fits the selection at that moment. The
        // unique pointer deletes it on return.
        std::unique_ptr<QMenu> menu = page->BuildContextMenu();
        for (QAction* a : menu->actions())
            if (controls::MenuCommand(a) == static_cast<int>(settingspages::kCmdEditClassOfService))
                return a->isEnabled();
        ADD_FAILURE() << "no command to edit the class";
        return false;
    };
    EXPECT_TRUE(editEnabled());
    cells.Click(3, 0);
    // A click on the row heading of one class and a Shift click on another select the range
    // between them. The row count is checked first, so that a selection that failed does not look
    // like a missing command.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cells.Center(5, 0));
    EXPECT_GT(cells.Model().GetSelectedRowCount(), 1);
    EXPECT_FALSE(editEnabled());
    cells.Click(5, 1);
    EXPECT_TRUE(editEnabled());

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(UnitClass(1).find("Daystaff"), std::string::npos);
    // Neither class 10 nor the message manager's class got the name in the unit, though it was
    // pasted onto both.
    for (int c : {9, 62}) EXPECT_EQ(UnitClass(c).find("Daystaff"), std::string::npos) << c;
    // Class 10 holds class 2's greeting length, and its own name.
    EXPECT_NE(UnitClass(9).find(tenth), std::string::npos);
}

TEST_F(console_programSettingsPages, HolidayListSortsByStartDateAndCopiesCells) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    // Added late date first.
    AddHoliday(page, "Harvest", QDateTime(QDate(2027, 11, 20), QTime(10, 30)));
    AddHoliday(page, "Candles", QDateTime(QDate(2027, 2, 3), QTime(9, 0)), "3");
    ASSERT_TRUE(WaitIdle());
    auto* header = qobject_cast<controls::CFlatHeaderCtrl*>(grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    bool ascending = false;
    EXPECT_EQ(header->GetSortColumn(&ascending), settingspages::HolidayTabLogic::kStartDateColumn);
    EXPECT_TRUE(ascending);
    int early = GridRow(grid, 0, "Candles"), late = GridRow(grid, 0, "Harvest");
    ASSERT_GE(early, 0);
    ASSERT_GE(late, 0);
    EXPECT_LT(early, late);
    for (int r = 0; r + 1 < grid->Grid()->GetItemCount(); ++r)
        EXPECT_LE(controls::CompareCellTexts(controls::kSortDayMonth, GridText(grid, r, 1), GridText(grid, r + 1, 1),
                                             schema::GetTranslatedText("IDNotSet")),
                  0)
            << r;
    // A click on the start date's title turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    EXPECT_EQ(header->GetSortColumn(&ascending), settingspages::HolidayTabLogic::kStartDateColumn);
    EXPECT_FALSE(ascending);
    early = GridRow(grid, 0, "Candles");
    late = GridRow(grid, 0, "Harvest");
    EXPECT_GT(early, late);
    // Each row still opens its own holiday.
    EXPECT_EQ(page->logic().Holidays().Cell(page->HolidayOfRow(early), 0), "Candles");

    // Candles' row onto Harvest's: the name, the dates and times (shown
    // only) and the service stay; the ports go.
    const std::string harvestTime = GridText(grid, late, 2), harvestPorts = GridText(grid, late, 8);
    const std::string candlesPorts = GridText(grid, early, 8);
    ASSERT_NE(harvestTime, GridText(grid, early, 2));
    ASSERT_NE(harvestPorts, candlesPorts);
    // The grid's own keys copy, paste and undo; the Edit menu stays off on
    // this tab whatever the grid could do.
    ClickGridCell(grid, early, 0);  // the whole row
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditCopy));
    CtrlKey(grid, Qt::Key_C);
    ClickGridCell(grid, late, 0);
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditPaste));
    CtrlKey(grid, Qt::Key_V);
    EXPECT_EQ(GridText(grid, late, 0), "Harvest") << "the name took no paste";
    EXPECT_EQ(GridText(grid, late, 2), harvestTime);
    EXPECT_EQ(GridText(grid, late, 8), candlesPorts);
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditUndo));
    CtrlKey(grid, Qt::Key_Z);
    EXPECT_EQ(GridText(grid, late, 8), harvestPorts);
    ClickGridCell(grid, late, 0);
    CtrlKey(grid, Qt::Key_V);
    EXPECT_EQ(GridText(grid, late, 8), candlesPorts);
    for (uint32_t id : {radurad::cmd::kEditCut, radurad::cmd::kEditSelectAll, radurad::cmd::kEditDelete})
        EXPECT_FALSE(MenuEnabled(id)) << id;
    Grab(page, "holiday_list_sorted");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    bool found = false;
    for (int i = 0; i < after.GetHolidays().GetCount(); ++i) {
        CParametersTree& tree = after.GetHolidays().GetEntry(i)->tree;
        CParametersNode* name = tree.GetChild(tree.GetRootItem(), 0);
        CParametersNode* time = tree.GetChild(tree.GetRootItem(), 2);
        CParametersNode* ports = tree.GetChild(tree.GetRootItem(), 8);
        if (!name || !time || !ports || (*name)->GetValueAsString().str() != "Harvest") continue;
        found = true;
        EXPECT_EQ((*time)->GetValueAsString().str(), harvestTime);
        EXPECT_EQ((*ports)->GetValueAsString().str(), candlesPorts);
    }
    EXPECT_TRUE(found);
}

// A double click on a holiday opens its dialog; what the dialog changes
// shows in the row and reaches the unit. A name typed into the grid's cell
// reaches it too.
TEST_F(console_programSettingsPages, HolidaysEditInTheirDialogAndInTheGrid) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    AddHoliday(page, "Harvest", QDateTime(QDate(2027, 11, 20), QTime(10, 30)));
    AddHoliday(page, "Candles", QDateTime(QDate(2027, 2, 3), QTime(9, 0)));
    ASSERT_TRUE(WaitIdle());
    const int harvest = GridRow(grid, 0, "Harvest");
    ASSERT_GE(harvest, 0);
    // Set inside the handler, so that a double click that opens nothing is reported by the wait
    // below and not by the missing name later.
    bool opened = false;
    std::string refusal, fullName;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        // The name typed into the holiday's tree: 32 characters are taken,
        // a tilde is refused with the rule, then the new name.
        controls::CParametersTreeCtrl* tree = dialog->TreeControl();
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex name = model->index(0, 0, model->index(0, 0));
        // Can be called repeatedly in whatever state the last call left the tree: the row is
        // clicked only if it is not current, and F2 is pressed only if no editor is open. The old
        // text is selected so that the typing replaces it.
        auto typeName = [&](const QString& text) {
            tree->scrollTo(name);
            if (tree->currentIndex().siblingAtColumn(0) != name)
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(name.siblingAtColumn(1)).center());
            if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        const QString thirtyTwo(32, QLatin1Char('h'));
        typeName(thirtyTwo);
        // Kept in a variable of the test and compared after the dialog is closed, together with
        // the text of the refusal.
        fullName = name.siblingAtColumn(1).data().toString().toStdString();
        OnModal<QMessageBox>([&refusal](QMessageBox* b) {
            refusal = b->text().toStdString();
            EXPECT_TRUE(testsupport::ClickDialogButton(b, QDialogButtonBox::AcceptRole));
        });
        // The tilde is in the middle of an otherwise ordinary name, so the character itself is
        // what is refused and not the length.
        typeName("Reap~ing");
        WaitFor([&] { return !refusal.empty(); }, 10000);
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        typeName("Reaping");
        EXPECT_EQ(name.siblingAtColumn(1).data().toString().toStdString(), "Reaping");
        PressOk(dialog);
    });
    const QModelIndex cell = grid->Grid()->index(harvest, 1);
    grid->scrollTo(cell);
    // The first click of a double click makes the cell current.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // Two conditions, since the dialog may open some time after the double click: the handler has
    // run and no modal window is left.
    ASSERT_TRUE(WaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(fullName, std::string(32, 'h'));
    EXPECT_NE(refusal.find(schema::GetTranslatedText("IDLastErrValidateParams_cpp34")), std::string::npos) << refusal;
    EXPECT_EQ(GridRow(grid, 0, "Harvest"), -1);
    const int reaping = GridRow(grid, 0, "Reaping");
    ASSERT_GE(reaping, 0);

    // The row is looked up at the time of typing, because the renaming above may have changed the
    // order of the rows.
    TypeIntoGrid(grid, GridRow(grid, 0, "Candles"), 0, "Lights");
    EXPECT_GE(GridRow(grid, 0, "Lights"), 0);

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    // The names are gathered in a set, so the checks do not depend on the holidays' order in the
    // unit. The old names must be gone, which shows that the edits renamed the entries and did not
    // add new ones.
    std::set<std::string> names;
    for (int i = 0; i < after.GetHolidays().GetCount(); ++i) {
        CParametersTree& tree = after.GetHolidays().GetEntry(i)->tree;
        if (CParametersNode* name = tree.GetChild(tree.GetRootItem(), 0))
            names.insert((*name)->GetValueAsString().str());
    }
    EXPECT_TRUE(names.count("Reaping"));
    EXPECT_TRUE(names.count("Lights"));
    EXPECT_FALSE(names.count("Harvest"));
    EXPECT_FALSE(names.count("Candles"));
}

// Holidays read from the unit and deleted on the page free their records
// there; a holiday added after them is named after the list's length and
// takes the lowest free record. Twenty is the most: the Add button then says
// so and opens no dialog.
TEST_F(console_programSettingsPages, DeletedHolidaysFreeTheirRecordsAndTwentyIsTheMost) {
    constexpr size_t kRecords = 1964, kRecordSize = 68;
    auto unitRecord = [this](int slot) {
        const std::optional<unitsim::Bytes> admin = Unit().table(radurad::unit_table::kAdministration);
        if (!admin || admin->size() < kRecords + kRecordSize * 20) return unitsim::Bytes{};
        const auto at = admin->begin() + static_cast<std::ptrdiff_t>(kRecords + kRecordSize * slot);
        return unitsim::Bytes(at, at + kRecordSize);
    };
    // The simulated unit's holidays: New Year in record 0, Leap day in 2,
    // Inventory in 5.
    const unitsim::Bytes inventory = unitRecord(5);
    ASSERT_EQ(inventory.size(), kRecordSize);
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    ASSERT_EQ(grid->Grid()->GetItemCount(), 3);
    for (const char* name : {"New Year", "Leap day"}) {
        const int row = GridRow(grid, 0, name);
        ASSERT_GE(row, 0) << name;
        ClickGridCell(grid, row, 0);
        programtest::InProcessConsole::AnswerBox(radurad::T("IDMsgTabHolidaySettingsPage_cpp2"), "IDYES");
        QTest::mouseClick(page->HolidayButton(1), Qt::LeftButton);
        EXPECT_LT(GridRow(grid, 0, name), 0) << name;
    }
    std::string title;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        title = model->index(0, 0).data().toString().toStdString();
        dialog->SetRootChildValue(0, "Picnic");
        const QDateTime start(QDate(2027, 6, 1), QTime(12, 0));
        for (int child : {1, 2})
            EXPECT_TRUE(model->setData(model->index(child, 1, model->index(0, 0)), start, Qt::EditRole)) << child;
        PressOk(dialog);
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    EXPECT_EQ(title, "Holiday 2");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    std::map<int, std::string> bySlot;
    for (int i = 0; i < after.GetHolidays().GetCount(); ++i) {
        CHolidayEntry* entry = after.GetHolidays().GetEntry(i);
        bySlot[entry->slot] = (*entry->tree.GetChild(entry->tree.GetRootItem(), 0))->GetValueAsString().str();
    }
    EXPECT_EQ(bySlot, (std::map<int, std::string>{{0, "Picnic"}, {5, "Inventory"}}));
    const unitsim::Bytes freed = unitRecord(2);
    ASSERT_EQ(freed.size(), kRecordSize);
    EXPECT_EQ(unitsim::Bytes(freed.begin() + 32, freed.begin() + 40), unitsim::Bytes(8, 0xFF));
    EXPECT_EQ(unitRecord(5), inventory);

    for (int n = 3; n <= 20; ++n)
        AddHoliday(page, "Day " + std::to_string(n), QDateTime(QDate(2027, 1, n), QTime(8, 0)));
    ASSERT_EQ(grid->Grid()->GetItemCount(), 20);
    const size_t boxes = Boxes().size();
    // What opens is answered: the box with its one button, a dialog (which
    // must not open) with Cancel.
    bool opened = false;
    OnNextModal([&opened](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (!box->buttons().isEmpty()) QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
            return;
        }
        opened = true;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    EXPECT_FALSE(opened);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), radurad::T("IDMsgTabHolidaySettingsPage_cpp1"));
    EXPECT_EQ(grid->Grid()->GetItemCount(), 20);
}

// A holiday whose start date its dialog moves takes its place in the sorted
// list with its marks: the row shown selected is the one Edit opens and
// Delete removes, and a click on another row leaves that row alone marked.
TEST_F(console_programSettingsPages, HolidayMovedByItsNewDateKeepsItsSelection) {
    CServiceSettings before;
    ASSERT_TRUE(UnitServices(before));
    auto unitHolidays = [](CServiceSettings& settings) {
        std::map<std::string, std::string> startByName;
        for (int i = 0; i < settings.GetHolidays().GetCount(); ++i) {
            CParametersTree& tree = settings.GetHolidays().GetEntry(i)->tree;
            CParametersNode* name = tree.GetChild(tree.GetRootItem(), 0);
            CParametersNode* start = tree.GetChild(tree.GetRootItem(), 1);
            if (name && start) startByName[(*name)->GetValueAsString().str()] = (*start)->GetValueAsString().str();
        }
        return startByName;
    };
    const std::map<std::string, std::string> unitBefore = unitHolidays(before);
    ASSERT_EQ(unitBefore.size(), 3u);

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    ASSERT_EQ(grid->Grid()->GetItemCount(), 3);
    // The names of the rows painted selected, top down.
    auto marked = [&] {
        std::vector<std::string> names;
        for (int r = 0; r < grid->Grid()->GetItemCount(); ++r)
            for (int c = 0; c < grid->Grid()->columnCount(); ++c)
                if (grid->Grid()->index(r, c).data(controls::CGridModel::kMarkRole).toUInt() &
                    controls::CGridCell::kSelected) {
                    names.push_back(GridText(grid, r, 0));
                    break;
                }
        return names;
    };
    auto rows = [&] {
        std::vector<std::string> names;
        for (int r = 0; r < grid->Grid()->GetItemCount(); ++r) names.push_back(GridText(grid, r, 0));
        return names;
    };
    // The holiday's row clicked, Edit, the start date typed in the dialog, OK.
    auto moveStart = [&](const std::string& name, const char* keys) {
        const int row = GridRow(grid, 0, name);
        ASSERT_GE(row, 0) << name;
        ClickGridCell(grid, row, 0);
        bool driven = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            controls::CParametersTreeCtrl* tree = dialog->TreeControl();
            controls::CParametersTreeModel* model = tree->TreeModel();
            const QModelIndex root = model->index(0, 0);
            EXPECT_EQ(controls::FromDisplayText(model->index(0, 1, root).data().toString()), name);
            const QModelIndex startDate = model->index(1, 0, root);
            tree->scrollTo(startDate);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(startDate).center());
            if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_F2);
            auto* editor = qobject_cast<controls::CInpDateTimeEdit*>(tree->OpenEditor());
            ASSERT_NE(editor, nullptr);
            if (editor->Check() && !editor->Check()->isChecked()) QTest::mouseClick(editor->Check(), Qt::LeftButton);
            controls::CInpDateField* field = editor->DateField();
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Home);
            QTest::keyClicks(field, QString::fromLatin1(keys));
            QTest::keyClick(field, Qt::Key_Return);
            driven = true;
            PressOk(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the new date was not taken";
                dialog->reject();
            }
        });
        QTest::mouseClick(page->HolidayButton(2), Qt::LeftButton);
        ASSERT_TRUE(driven) << name;
    };
    auto deleteSelected = [&] {
        programtest::InProcessConsole::AnswerBox(radurad::T("IDMsgTabHolidaySettingsPage_cpp2"), "IDYES");
        QTest::mouseClick(page->HolidayButton(1), Qt::LeftButton);
    };
    auto apply = [&] {
        EXPECT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        EXPECT_TRUE(WaitIdle());
        CServiceSettings after;
        EXPECT_TRUE(UnitServices(after));
        return unitHolidays(after);
    };

    // New Year to 1 March: past Leap day, still shown selected alone; Edit
    // opens it again (the dialog names it) and is cancelled.
    ASSERT_EQ(rows(), (std::vector<std::string>{"New Year", "Leap day", "Inventory"}));
    ASSERT_NO_FATAL_FAILURE(moveStart("New Year", "0103"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"Leap day", "New Year", "Inventory"}));
    EXPECT_EQ(marked(), std::vector<std::string>{"New Year"});
    std::string opened;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<settingspages::TreeEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        controls::CParametersTreeModel* model = dialog->TreeControl()->TreeModel();
        opened = controls::FromDisplayText(model->index(0, 1, model->index(0, 0)).data().toString());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(page->HolidayButton(2), Qt::LeftButton);
    EXPECT_EQ(opened, "New Year");
    // A click on Inventory: it alone is marked, and Delete takes it.
    ClickGridCell(grid, GridRow(grid, 0, "Inventory"), 0);
    EXPECT_EQ(marked(), std::vector<std::string>{"Inventory"});
    deleteSelected();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Leap day", "New Year"}));
    std::map<std::string, std::string> unit = apply();
    EXPECT_EQ(unit.count("Inventory"), 0u);
    ASSERT_EQ(unit.count("New Year"), 1u);
    EXPECT_NE(unit["New Year"], unitBefore.at("New Year"));
    EXPECT_EQ(unit["Leap day"], unitBefore.at("Leap day"));

    // New Year to 1 February: before Leap day again; Delete right after the
    // move takes New Year, the row shown selected, and Leap day stays.
    ASSERT_NO_FATAL_FAILURE(moveStart("New Year", "0102"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"New Year", "Leap day"}));
    EXPECT_EQ(marked(), std::vector<std::string>{"New Year"});
    deleteSelected();
    EXPECT_EQ(rows(), std::vector<std::string>{"Leap day"});
    unit = apply();
    EXPECT_EQ(unit, (std::map<std::string, std::string>{{"Leap day", unitBefore.at("Leap day")}}));
}

// Delete on the holiday list takes the rows shown selected and nothing
// else: with only a cell made current (clicked, or reached with the arrow
// keys, off the name column) no row is selected, Delete is off and a click
// on it asks nothing and deletes nothing; a click on the name selects the
// row and Delete removes it. The unit's table read back after Apply holds
// exactly the holidays the user did not delete.
TEST_F(console_programSettingsPages, HolidayDeleteIsOffUntilARowIsSelected) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    ASSERT_EQ(grid->Grid()->GetItemCount(), 3);
    QPushButton* deleteButton = page->HolidayButton(1);
    constexpr int kNameColumn = 0, kRetainColumn = 5;
    struct Case {
        const char* name;
        std::function<void()> act;
        bool deletes;
        const char* holiday;  // the holiday whose row the act makes current
    };
    const Case cases[] = {
        {"a Retain cell clicked", [&] { ClickGridCell(grid, GridRow(grid, 0, "Leap day"), kRetainColumn); }, false,
         "Leap day"},
        {"a Retain cell clicked, then Up",
         [&] {
             ClickGridCell(grid, GridRow(grid, 0, "Inventory"), kRetainColumn);
             QTest::keyClick(page->window()->focusWidget(), Qt::Key_Up);
         },
         false, "Leap day"},
        {"a name clicked", [&] { ClickGridCell(grid, GridRow(grid, 0, "Leap day"), kNameColumn); }, true,
         "Leap day"},
    };
    std::set<std::string> left = {"New Year", "Leap day", "Inventory"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The keys go to the grid: the window's focus stays there.
        ASSERT_EQ(page->window()->focusWidget(), grid);
        int row = -1;
        grid->Grid()->GetCurrentCell(&row, nullptr);
        ASSERT_EQ(GridText(grid, row, kNameColumn), c.holiday);
        EXPECT_EQ(deleteButton->isEnabled(), c.deletes);
        bool asked = false;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            EXPECT_EQ(box->text().toStdString(), radurad::T("IDMsgTabHolidaySettingsPage_cpp2"));
            AnswerBox(box, QMessageBox::YesRole);
        });
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        EXPECT_EQ(asked, c.deletes);
        DropModalHandlers();
        if (c.deletes) left.erase(c.holiday);
        std::set<std::string> shown;
        for (int r = 0; r < grid->Grid()->GetItemCount(); ++r) shown.insert(GridText(grid, r, kNameColumn));
        EXPECT_EQ(shown, left);
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CServiceSettings after;
    ASSERT_TRUE(UnitServices(after));
    std::set<std::string> unit;
    for (int i = 0; i < after.GetHolidays().GetCount(); ++i) {
        CParametersTree& tree = after.GetHolidays().GetEntry(i)->tree;
        if (CParametersNode* name = tree.GetChild(tree.GetRootItem(), 0))
            unit.insert((*name)->GetValueAsString().str());
    }
    EXPECT_EQ(unit, left);
}

TEST_F(console_programSettingsPages, RoutingDescriptionsCopyWithoutTheirNumbers) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 1));
    AddRoute(page, "7101", "Lobby");
    AddRoute(page, "7102", "Desk");
    controls::CGridListCtrl* grid = page->RoutingGrid(1);
    const int lobby = GridRow(grid, 0, "7101"), desk = GridRow(grid, 0, "7102");
    ASSERT_GE(lobby, 0);
    ASSERT_GE(desk, 0);
    // The whole row of 7101 onto 7102's description: only the description
    // is pasted.
    // By the grid's own keys: the Edit menu is off on this tab.
    ClickGridCell(grid, lobby, 0);
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditCopy));
    CtrlKey(grid, Qt::Key_C);
    ClickGridCell(grid, desk, 1);
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditPaste));
    CtrlKey(grid, Qt::Key_V);
    EXPECT_EQ(GridText(grid, desk, 0), "7102");
    EXPECT_EQ(GridText(grid, desk, 1), "Lobby");
    EXPECT_FALSE(MenuEnabled(radurad::cmd::kEditUndo));
    CtrlKey(grid, Qt::Key_Z);
    EXPECT_EQ(GridText(grid, desk, 1), "Desk");
    ClickGridCell(grid, desk, 1);
    CtrlKey(grid, Qt::Key_V);
    EXPECT_EQ(GridText(grid, desk, 1), "Lobby");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> numbers = UnitRoutes(1), descriptions = UnitRoutes(1, 1);
    ASSERT_EQ(numbers.size(), descriptions.size());
    const auto at = std::find(numbers.begin(), numbers.end(), "7102");
    ASSERT_NE(at, numbers.end());
    EXPECT_EQ(descriptions[static_cast<size_t>(at - numbers.begin())], "Lobby");
}

// Numbers and descriptions typed into the routing grid: a number another
// row of the kind shows is refused, one of another kind is not; what was
// taken reaches the unit.
TEST_F(console_programSettingsPages, RoutingCellsTakeTypedValuesAndRefuseADuplicateNumber) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // Added before the mode box is changed, so it goes into the caller ID list with which the page
    // opens.
    AddRoute(page, "7299", "Caller");  // caller ID
    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 1));
    AddRoute(page, "7201", "Alpha");
    AddRoute(page, "7202", "Beta");
    controls::CGridListCtrl* grid = page->RoutingGrid(1);
    const size_t boxes = Boxes().size();
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::AcceptRole); });
    // The number of row 7202 is changed to one that another DID row already shows. The refusal
    // names the kind, and the row must still be found under its old number.
    TypeIntoGrid(grid, GridRow(grid, 0, "7202"), 0, "7201");
    ASSERT_GT(Boxes().size(), boxes);
    EXPECT_NE(Boxes().back().find("DID"), std::string::npos) << Boxes().back();
    EXPECT_GE(GridRow(grid, 0, "7202"), 0);
    // The caller-ID list's number is free in the DID list.
    TypeIntoGrid(grid, GridRow(grid, 0, "7202"), 0, "7299");
    // The row is now found under its new number; the old one would give -1.
    TypeIntoGrid(grid, GridRow(grid, 0, "7299"), 1, "Gamma");
    EXPECT_EQ(GridText(grid, GridRow(grid, 0, "7299"), 1), "Gamma");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> numbers = UnitRoutes(1), descriptions = UnitRoutes(1, 1);
    const auto at = std::find(numbers.begin(), numbers.end(), "7299");
    ASSERT_NE(at, numbers.end());
    EXPECT_EQ(descriptions[static_cast<size_t>(at - numbers.begin())], "Gamma");
    // One 7201 and no 7202 are left in the unit's DID table, so the refused duplicate was not
    // stored and the accepted change replaced the old number. The caller ID table still has its
    // own 7299.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "7201"), 1);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "7202"), 0);
    const std::vector<std::string> callers = UnitRoutes(0);
    EXPECT_EQ(std::count(callers.begin(), callers.end(), "7299"), 1);
}

// Each kind keeps its own grid: switching the kind and back finds the rows,
// the selection and the sort as they were, and the commands follow the grid
// shown.
TEST_F(console_programSettingsPages, SwitchingTheRoutingKindKeepsEachKindsGrid) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // A helper for switching the kind. Its assertion returns from the lambda alone, so the checks
    // after each call are what show whether the switch took place.
    auto pick = [&](int mode) {
        ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), mode));
    };
    pick(1);
    AddRoute(page, "7401", "First");
    AddRoute(page, "7402", "Second");
    controls::CGridListCtrl* grid = page->RoutingGrid(1);
    auto* header = qobject_cast<controls::CFlatHeaderCtrl*>(grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const QPoint title(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    // The first click sorts by the number upward and the second turns the order round, which
    // leaves the grid in a state different from the one it starts in.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    ClickGridCell(grid, GridRow(grid, 0, "7401"), 0);
    EXPECT_TRUE(page->RoutingButton(1)->isEnabled());

    pick(2);
    EXPECT_TRUE(page->RoutingGrid(2)->isVisible());
    EXPECT_FALSE(grid->isVisible());
    // The DID rows must not show in the PIN grid, which would happen if the kinds shared one
    // model.
    EXPECT_EQ(GridRow(page->RoutingGrid(2), 0, "7401"), -1);
    // Nothing is selected in the PIN grid.
    EXPECT_FALSE(page->RoutingButton(1)->isEnabled());
    pick(1);
    // Starts as true so that the expected false has to come from the header.
    bool ascending = true;
    EXPECT_EQ(header->GetSortColumn(&ascending), 0);
    EXPECT_FALSE(ascending);
    EXPECT_LT(GridRow(grid, 0, "7402"), GridRow(grid, 0, "7401"));
    EXPECT_TRUE(grid->Grid()->IsSelected(GridRow(grid, 0, "7401"), 0));
    EXPECT_TRUE(page->RoutingButton(1)->isEnabled());
    // Delete takes the DID row selected before the switch.
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::YesRole); });
    // The row is deleted without being selected again, so the button has to act on the selection
    // that was kept through the switch. The other row must survive.
    QTest::mouseClick(page->RoutingButton(1), Qt::LeftButton);
    EXPECT_EQ(GridRow(grid, 0, "7401"), -1);
    EXPECT_GE(GridRow(grid, 0, "7402"), 0);
}

// Rows selected in a grid sorted by another order go, and exactly they:
// the entry of each row, whatever its place in the list.
TEST_F(console_programSettingsPages, DeletingSelectedRowsOfASortedRoutingGridRemovesExactlyThem) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 1));
    const std::vector<std::string> before = UnitRoutes(1);
    // Added out of order, so the places in the list differ from both sorted orders. Using a row
    // number as the place of an entry would then delete the wrong one.
    for (const char* number : {"7301", "7303", "7302", "7304"}) AddRoute(page, number, "Row");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    controls::CGridListCtrl* grid = page->RoutingGrid(1);
    // Sorted by the number, descending.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    ASSERT_LT(GridRow(grid, 0, "7304"), GridRow(grid, 0, "7301"));
    // The rows 7303 and 7301 are not neighbours in the descending order 7304, 7303, 7302, 7301.
    // The selection therefore has a gap, and removing one row shifts the other.
    ClickGridCell(grid, GridRow(grid, 0, "7303"), 0);
    ClickGridCell(grid, GridRow(grid, 0, "7301"), 0, Qt::ControlModifier);
    OnNextModal([](QWidget* box) { AnswerBox(box, QMessageBox::YesRole); });
    QTest::mouseClick(page->RoutingButton(1), Qt::LeftButton);
    EXPECT_EQ(GridRow(grid, 0, "7301"), -1);
    EXPECT_EQ(GridRow(grid, 0, "7303"), -1);
    // The rows left still edit their own entries.
    TypeIntoGrid(grid, GridRow(grid, 0, "7302"), 1, "Kept");
    EXPECT_EQ(GridText(grid, GridRow(grid, 0, "7302"), 1), "Kept");
    EXPECT_EQ(GridText(grid, GridRow(grid, 0, "7304"), 1), "Row");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> expected = before;
    expected.push_back("7302");
    expected.push_back("7304");
    std::vector<std::string> numbers = UnitRoutes(1);
    // Both lists are sorted before they are compared, since this test is about which entries are
    // left and not about their order.
    std::sort(expected.begin(), expected.end());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, expected);
    // Decoded again without sorting, because the place of a number has to match the place of its
    // description.
    const std::vector<std::string> all = UnitRoutes(1), descriptions = UnitRoutes(1, 1);
    const auto at = std::find(all.begin(), all.end(), "7302");
    ASSERT_NE(at, all.end());
    EXPECT_EQ(descriptions[static_cast<size_t>(at - all.begin())], "Kept");
}

// The company greeting of a holiday as the unit holds it: 0xFE is "None",
// 0xFF "System", any other byte b the greeting b + 1. The list shows the
// unit's holidays so, and a choice picked in a holiday's window reaches the
// unit as the byte that shows it again.
TEST_F(console_programSettingsPages, HolidayGreetingShowsAndStoresTheUnitsByte) {
    constexpr size_t kGreetingByte = holidays::kRecordsOffset1x + 41;
    constexpr int kGreetingRow = 6;  // the greeting's row in the holiday's tree and its column in the list
    auto unitGreeting = [this](int slot) -> int {
        const std::optional<unitsim::Bytes> admin = Unit().table(radurad::unit_table::kAdministration);
        const size_t at = kGreetingByte + holidays::kRecordSize * static_cast<size_t>(slot);
        return admin && admin->size() > at ? (*admin)[at] : -1;
    };
    // The simulated unit: New Year (record 0) 0xFE, Inventory (record 5) 0xFF.
    ASSERT_EQ(unitGreeting(0), 0xFE);
    ASSERT_EQ(unitGreeting(5), 0xFF);
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    const std::string none = radurad::T("IDCompanuGreetingNo_Enum2"), system = radurad::T("IDCompanuGreetingNo_Enum1");
    EXPECT_EQ(GridText(grid, GridRow(grid, 0, "New Year"), kGreetingRow), none);
    EXPECT_EQ(GridText(grid, GridRow(grid, 0, "Inventory"), kGreetingRow), system);

    struct Case {
        const char* choice;
        bool typed;  // typed into the row, else picked from its list
        int byte;
    };
    const Case cases[] = {{"System", false, 0xFF}, {"None", false, 0xFE}, {"5", true, 4}, {"System", false, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        const int row = GridRow(grid, 0, "Leap day");  // record 2
        ASSERT_GE(row, 0);
        ClickGridCell(grid, row, 0);
        bool opened = false;
        OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* dialog) {
            opened = true;
            controls::CParametersTreeCtrl* tree = dialog->TreeControl();
            controls::CParametersTreeModel* model = tree->TreeModel();
            const QModelIndex greeting = model->index(kGreetingRow, 0, model->index(0, 0));
            if (c.typed)
                treekeys::Type(tree, greeting, c.choice);
            else
                treekeys::Pick(tree, greeting, c.choice);
            EXPECT_EQ(greeting.siblingAtColumn(1).data().toString().toStdString(), c.choice);
            PressOk(dialog);
        });
        QTest::mouseClick(page->HolidayButton(2), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 10000));
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(unitGreeting(2), c.byte);
        EXPECT_EQ(GridText(grid, GridRow(grid, 0, "Leap day"), kGreetingRow), c.choice);
        // The others keep theirs.
        EXPECT_EQ(unitGreeting(0), 0xFE);
        EXPECT_EQ(unitGreeting(5), 0xFF);
    }
}

// A holiday's deletion answered No changes nothing, on each road a user
// takes to it: Disconnect then asks only whether to disconnect, and nothing
// is written to the unit.
TEST_F(console_programSettingsPages, ACancelledHolidayDeleteLeavesNothingToApply) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridListCtrl* grid = page->HolidayGrid();
    ASSERT_EQ(grid->Grid()->GetItemCount(), 3);
    treekeys::WriteLog writes;
    enum class Answer { kNoButton, kEscape, kKeyN, kNotAsked };
    struct Road {
        const char* name;
        std::function<void()> select;
        Answer answer;
    };
    const Road roads[] = {
        {"a row clicked, No clicked", [&] { ClickGridCell(grid, 1, 0); }, Answer::kNoButton},
        // The second click opens the name's editor.
        {"a name being edited, Escape", [&] { ClickGridCell(grid, 1, 0); ClickGridCell(grid, 1, 0); },
         Answer::kEscape},
        {"two rows, the No button's letter",
         [&] {
             ClickGridCell(grid, 0, 0);
             ClickGridCell(grid, 2, 0, Qt::ControlModifier);
         },
         Answer::kKeyN},
        // A cell of its own names no holiday: Delete is off and asks nothing.
        {"a greeting being edited, Delete off", [&] { ClickGridCell(grid, 1, 6); ClickGridCell(grid, 1, 6); },
         Answer::kNotAsked},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        road.select();
        bool asked = false;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            EXPECT_EQ(box->text().toStdString(), radurad::T("IDMsgTabHolidaySettingsPage_cpp2"));
            if (road.answer == Answer::kEscape)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (road.answer == Answer::kKeyN)
                QTest::keyClick(box, Qt::Key_N);  // the No button's letter
            else
                AnswerBox(box, QMessageBox::NoRole);
        });
        if (road.answer == Answer::kNotAsked) EXPECT_FALSE(page->HolidayButton(1)->isEnabled());
        QTest::mouseClick(page->HolidayButton(1), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(asked, road.answer != Answer::kNotAsked);
        DropModalHandlers();
        EXPECT_EQ(grid->Grid()->GetItemCount(), 3);
        if (QWidget* open = QApplication::focusWidget(); open && grid->isAncestorOf(open) && open != grid->viewport())
            QTest::keyClick(open, Qt::Key_Escape);
    }
    const size_t before = Boxes().size();
    programtest::InProcessConsole::AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDNO");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back(), radurad::T("IDMsgRaduradView_cpp14"));
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    EXPECT_TRUE(writes.Take().empty());
}

}  // namespace
