// The everyday roads of an administrator, walked in the real console on
// line with the simulated unit: connecting, the eight pages, a mailbox added
// and edited, a setting changed, a backup and its restore, a report made and
// exported, the trace and the command console, the language, a parameter
// file off line, the unit lost, the two small programs, the quick setup,
// data edited off line loaded into the unit, the unit lost during Apply, a
// call flow applied and read back, a holiday on New Year's Day, a bulk edit
// of ten mailboxes, a call flow on a routing entry, two mistakes refused
// where they are made (a bad paste into the mailbox grid, a bad address in
// the connection wizard), an XLS export compared with its preview, printing
// to a PDF file, a PCM prompt refused with its format named, and a restore
// that brings back deleted mailboxes and a changed setting. Each road
// ends at the unit or the program it changes and keeps pictures of what the
// user saw on the way.
//
// scripts/walk_roads.sh runs these tests on a virtual X server: the pictures
// are then the screen as the user sees it (every window, the dialogs over
// the main window), in the folder VP_WALK_DIR names. Under the offscreen
// platform they are the windows' own pictures, in the test output folder.
#include "schedbackup/engine/data_paths.h"
#include "schedbackup/engine/schedule_file.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include "console/backup/qt/backup_dialogs.h"
#include "console/backup/qt/backup_item_tree_widget.h"
#include "console/backup/schedule_wizard.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/tables/call_routing.h"
#include "console/editors/services/callflow_node_page.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/editors/settingspages/service_pages.h"
#include "tests/console/program/grid_keys.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/viewer/viewer_commands.h"
#include "console/shell/commands.h"
#include "console/shell/connect_wizard.h"
#include "console/shell/qt/lan_settings_dialog.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/common/registry_profile.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "console/trace/command_log.h"
#include "platform/registry.h"
#include "console/trace/qt/command_dialog.h"
#include "console/trace/qt/realtime_trace_window.h"
#include "console/controls/qt/check_column_tree.h"
#include "console/editors/prompts/qt/prompt_pages.h"
#include "console/editors/prompts/wave_check.h"
#include "console/reports/export/export_types.h"
#include "console/reports/kinds/account_reports.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/reports/qt/print_dialog.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "tests/console/reports/xls_preview.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_prompts.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_quicksetup.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_trace.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include "console/shell/qt/sec_tab_ctrl.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = radurad::cmd;
// The text of a key, as the console shows it.
std::string T(const std::string& key) {
    return ::text::GetTranslatedText(key);
}

// The windows of a road are on a real X server (the walk's pictures are of
// the screen) rather than the offscreen platform.
bool OnAnXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class WalkRoads : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The quick setup's extension selection needs the two manager mailboxes.
        unitsim::GiveManagerMailboxes(unit, 10);
        unitsim::installMaintenanceHandlers(unit);
        // What the quick setup's automatic configuration finds on the PBX.
        unitsim::installQuickSetupHandlers(unit)->with([](unitsim::QuickSetupState& st) {
            st.extensions = unitsim::autoConfigRecord("201", "Smith");
            std::vector<std::string> ports;
            for (int p = 0; p < 24; ++p) ports.push_back(std::to_string(301 + p));
            st.vpsPorts = unitsim::vpsPortBlock(ports);
        });
        ops = unitsim::installUnitOpsHandlers(unit);
        traces = unitsim::installTraceHandlers(unit);
        backups = unitsim::installBackupHandlers(unit, {101, 102});
        unitsim::installPromptHandlers(unit, 8);
        std::vector<uint32_t> mailboxes;
        for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n)
            mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        unitsim::installReportHandlers(unit, mailboxes);
    }
    void SetUp() override {
        // The Reports page's stored kind of an earlier run would choose another.
        platform::RegKey::deleteKey(
            platform::RegRoot::CurrentUser,
            std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\GUI");
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"ReadyDelay", "RestoreEndPause", "RestoreLastPacketPause"})
            radurad::AppProfile().WriteProfileString("Settings\\Backup", name, "0");
        // A folder of the case's own: the roads run side by side.
        work = fs::path(CaseFolder()) / "work";
        fs::remove_all(work);
        fs::create_directories(work);
    }

    // A picture of what the user sees now: the screen on an X server, else
    // the window (the main window when none is given). Named after the road.
    void Shot(const std::string& name, QWidget* window = nullptr) {
        QWidget* w = window ? window : &Window();
        w->raise();
        w->activateWindow();
        QTest::qWait(OnAnXServer() ? 400 : 50);
        if (!OnAnXServer() || !std::getenv("VP_WALK_DIR")) {
            Grab(w, name);
            return;
        }
        ShotOfTheScreen(name);
    }
    // The screen as it is, no window of the console brought forward (on an
    // X server with a picture folder only).
    void ShotOfTheScreen(const std::string& name) {
        const char* folder = std::getenv("VP_WALK_DIR");
        if (!OnAnXServer() || !folder) return;
        fs::create_directories(folder);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_FALSE(screen.isNull());
        const QString path = QString::fromStdString((fs::path(folder) / (name + ".png")).string());
        ASSERT_TRUE(screen.save(path + ".part.png", "PNG"));
        std::error_code error;
        fs::rename((path + ".part.png").toStdString(), path.toStdString(), error);
        ASSERT_FALSE(error) << error.message();
    }

    // Answers the next message box by its accepting button; other windows
    // (progress windows) pass.
    void AcceptNextBox(std::vector<std::string>* texts = nullptr, const std::string& shot = {}) {
        OnModal<QMessageBox>([this, texts, shot](QMessageBox* box) {
            if (texts) texts->push_back(box->text().toStdString());
            if (!shot.empty()) Shot(shot, box);
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            box->accept();
        });
    }
    static void PressOk(QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Clicks the dialog's Cancel: the button of its button box in the
    // reject role (the dialogs name their buttons with the language's own
    // texts, so it is found by its role).
    static void PressCancel(QWidget* dialog) {
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::RejectRole && b->isVisible() && b->isEnabled()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        ADD_FAILURE() << dialog->metaObject()->className() << " has no Cancel to click";
        dialog->close();
    }
    // Types a value into a tree item's editor as the user does.
    static bool TypeValue(controls::CParametersTreeCtrl* tree, const QModelIndex& item, const QString& value) {
        tree->scrollTo(item);
        tree->setCurrentIndex(item);
        QApplication::processEvents();
        tree->ShowEditor(item);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!editor) return false;
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
    // Disconnects with the Connection menu's command and its Yes.
    void GoOffLine() {
        AnswerBox(T("IDMsgRaduradView_cpp14"), "IDYES");
        ASSERT_TRUE(PickMenuItem(cmd::kConnect));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    }
    mailboxes::CMailboxEditorPageWidget* MailboxPage() {
        return qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    }
    std::optional<std::string> UnitMailboxField(const std::string& number, int field) {
        CMailboxList list;
        if (!ReadUnitMailboxes(list)) return std::nullopt;
        const int i = list.FindByNumber(number);
        if (i < 0) return std::nullopt;
        return list.GetFieldText(i, field);
    }

    // Adds a range of mailboxes on the shown Mailboxes page with its Add
    // range dialog, the extensions numbered alike.
    void AddMailboxRange(const std::string& first, int count, const std::string& shot) {
        ASSERT_NE(MailboxPage(), nullptr);
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), QString::fromStdString(first));
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), QString::number(count));
            dialog->findChild<QCheckBox*>("SameNumber")->setChecked(true);
            Shot(shot, dialog);
            EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
        });
        QTest::mouseClick(MailboxPage()->AddRangeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(shown);
    }
    // Answers the next parameter-file dialog with the path.
    void ChooseFileNext(const fs::path& path) {
        OnModal<text::QtMLFileDialog>([this, path](text::QtMLFileDialog* f) {
            Shot("file_dialog", f);
            TypeFileName(f, path);
        });
    }
    // Clicks the box's accepting button (Yes, OK).
    static void AcceptBox(QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        box->accept();
    }
    // The user goes to the folder and types the file's name.
    static void TypeFileName(text::QtMLFileDialog* f, const fs::path& path) {
        f->setDirectory(QString::fromStdString(path.parent_path().string()));
        auto* name = f->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path.filename().string()));
        EXPECT_TRUE(testsupport::ClickDialogButton(f, QDialogButtonBox::AcceptRole));
        if (f->isVisible()) f->reject();
    }
    // The numbers of the unit's mailboxes, read back from the simulator.
    std::set<std::string> UnitMailboxNumbers() {
        std::set<std::string> numbers;
        CMailboxList list;
        if (!ReadUnitMailboxes(list)) return numbers;
        for (int i = 0; i < list.GetCount(); ++i) numbers.insert(list.GetFieldText(i, CMailboxList::kNumber));
        return numbers;
    }
    // The numbers of a page grid's first column.
    std::set<std::string> PageMailboxNumbers() {
        std::set<std::string> numbers;
        if (!MailboxPage()) return numbers;
        controls::CGridModel& grid = MailboxPage()->logic().Grid();
        for (int r = 0; r < grid.GetItemCount(); ++r) numbers.insert(grid.GetCellText(r, grid.ModelColumnOfDisplay(0)));
        return numbers;
    }
    // Selects a tree item with a click on its name, as the user does; the
    // editor of its value opens with the selection.
    static void SelectItem(controls::CParametersTreeCtrl* tree, const QModelIndex& item) {
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item.siblingAtColumn(0)).center());
        QApplication::processEvents();
    }
    // Sets a date or time item in its picker: the item selected, its "set"
    // box ticked, the digits typed from the first part on, then Return.
    static bool TypeDate(controls::CParametersTreeCtrl* tree, const QModelIndex& item, const QString& digits,
                         QDateTimeEdit::Section first) {
        // Return on the row before moved here with its editor open already.
        if (tree->currentIndex().siblingAtColumn(0) != item || !tree->OpenEditor()) SelectItem(tree, item);
        if (!tree->OpenEditor()) tree->ShowEditor(item);
        auto* editor = qobject_cast<controls::CInpDateTimeEdit*>(tree->OpenEditor());
        if (!editor) return false;
        if (editor->Check() && !editor->Check()->isChecked()) QTest::mouseClick(editor->Check(), Qt::LeftButton);
        editor->Picker()->setFocus();
        if (QDateTimeEdit* time = editor->TimeField())
            time->setSelectedSection(first);
        else
            QTest::keyClick(editor->Picker(), Qt::Key_Home);  // the day
        QTest::keyClicks(editor->Picker(), digits);
        QTest::keyClick(editor->Picker(), Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
    settingspages::ServiceSettingsPageWidget* ServicePage(int subTab) {
        if (!ShowPage(radurad::page::kServiceSettings)) return nullptr;
        auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
        if (page) page->SubTabs()->ActivateTab(subTab);
        return page;
    }
    // The unit's holiday records (68 bytes each) by name.
    std::map<std::string, unitsim::Bytes> UnitHolidays() {
        std::map<std::string, unitsim::Bytes> out;
        const auto admin = Unit().table(unitsim::table::kAdmin, unitsim::kNoKey);
        if (!admin || admin->size() < unitsim::kHolidayOffset1x + 20 * 68) return out;
        for (int slot = 0; slot < 20; ++slot) {
            const auto at = admin->begin() + static_cast<long>(unitsim::kHolidayOffset1x + 68 * slot);
            if (at[32] == 0xFF) continue;  // a free slot
            std::string name(at, at + 32);
            name = name.substr(0, name.find_first_of(std::string("\0\xFF", 2)));
            out[name] = unitsim::Bytes(at, at + 68);
        }
        return out;
    }

    std::shared_ptr<unitsim::UnitOps> ops;
    std::shared_ptr<unitsim::TraceUnit> traces;
    std::shared_ptr<unitsim::BackupUnit> backups;
    fs::path work;
};

// 1. Connect: on line at start; the Connection menu disconnects, its wizard
// is offered off line, and the saved connection brings the unit back.
TEST_F(WalkRoads, Road01Connect) {
    ASSERT_TRUE(Document()->IsConnected());
    Shot("road01_connected");
    GoOffLine();
    Shot("road01_off_line");
    bool wizard = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* w) {
        wizard = true;
        Shot("road01_connection_wizard", w);
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(PickMenuItem(cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(wizard);
    OnModal<radurad::OfflineToConnectedDialog>([](radurad::OfflineToConnectedDialog* d) {
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 0; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Document()->IsConnected());
}

// 2. The eight pages with each of their tabs.
TEST_F(WalkRoads, Road02EightPages) {
    for (int32_t page = 0; page < radurad::page::kCount; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
        if (page == radurad::page::kMailboxes) {
            // The grid opens at its first column, the mailbox numbers.
            ASSERT_NE(MailboxPage(), nullptr);
            EXPECT_EQ(MailboxPage()->GridView()->horizontalScrollBar()->value(), 0);
        }
        QTabBar* tabs = View()->tabBar();
        const int count = tabs->isVisible() ? tabs->count() : 1;
        for (int t = 0; t < count; ++t) {
            if (t > 0) {
                tabs->setCurrentIndex(t);
                ASSERT_TRUE(WaitIdle());
            }
            const std::string name = "road02_page" + std::to_string(page) + "_tab" + std::to_string(t);
            Shot(name);
            // The page's own tabs, each shown in turn.
            QWidget* shown = CurrentPageWidget();
            ASSERT_NE(shown, nullptr);
            int bar = 0;
            for (QTabBar* sub : shown->findChildren<QTabBar*>()) {
                if (!sub->isVisible() || sub->count() < 2) continue;
                ++bar;
                for (int i = 1; i < sub->count(); ++i) {
                    sub->setCurrentIndex(i);
                    ASSERT_TRUE(WaitIdle());
                    Shot(name + "_sub" + std::to_string(bar) + "_" + std::to_string(i));
                }
                sub->setCurrentIndex(0);
                ASSERT_TRUE(WaitIdle());
            }
        }
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

// 3. A mailbox added with its defaults, then edited in its properties sheet;
// the unit holds both.
TEST_F(WalkRoads, Road03AddAndEditAMailbox) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(MailboxPage(), nullptr);
    auto fill = [&](radurad::CVMPropertySheet* sheet, const std::vector<std::pair<const char*, const char*>>& values,
                    const std::string& shot) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        for (const auto& [path, value] : values) {
            const QModelIndex item = model.FindItemByPath(path);
            ASSERT_TRUE(item.isValid()) << path;
            ASSERT_TRUE(TypeValue(page->treeCtrl(), item, value)) << path;
        }
        Shot(shot, sheet);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    };
    bool added = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        added = true;
        fill(sheet,
             {{"IDMailboxParam|IDMailboxNo", "401"},
              {"IDMailboxParam|IDMailboxExt", "401"},
              {"IDMailboxParam|IDMailboxFName", "Zoe"}},
             "road03_add_mailbox");
        if (sheet->isVisible()) {
            ADD_FAILURE() << "the new mailbox was refused";
            sheet->reject();
        }
    });
    QTest::mouseClick(MailboxPage()->findChild<QPushButton*>("AddMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(added);
    Shot("road03_mailbox_added");

    // Edit…: the new mailbox's last name in its properties sheet.
    controls::CGridModel& grid = MailboxPage()->logic().Grid();
    int row = -1;
    for (int r = 0; r < grid.GetItemCount(); ++r)
        if (grid.GetCellText(r, grid.ModelColumnOfDisplay(0)) == "401") row = r;
    ASSERT_GE(row, 0);
    controls::CGridListCtrl* view = MailboxPage()->GridView();
    const QModelIndex cell = grid.index(row, 0);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    bool edited = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        edited = true;
        // Each page of the properties sheet, then back to its first.
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            ASSERT_TRUE(sheet->SetActivePage(i)) << i;
            QTest::qWait(200);
            Shot("road03_mailbox_sheet_page" + std::to_string(i + 1), sheet);
        }
        ASSERT_TRUE(sheet->SetActivePage(0));
        fill(sheet, {{"IDMailboxParam|IDMailboxLName", "Walker"}}, "road03_edit_mailbox");
        if (sheet->isVisible()) sheet->reject();
    });
    QTest::mouseClick(MailboxPage()->findChild<QPushButton*>("EditMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(edited);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(UnitMailboxField("401", CMailboxList::kFirstName), "Zoe");
    EXPECT_EQ(UnitMailboxField("401", CMailboxList::kLastName), "Walker");
    Shot("road03_applied");
}

// 4. A system parameter changed on its page and applied to the unit.
TEST_F(WalkRoads, Road04ChangeASetting) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    controls::CParametersTreeCtrl* tree = page->tree();
    constexpr const char* kPath = "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen";
    const QModelIndex item = page->treeModel()->FindItemByPath(kPath);
    ASSERT_TRUE(item.isValid());
    const QString next = item.siblingAtColumn(1).data().toString() == "4" ? "5" : "4";
    ASSERT_TRUE(TypeValue(tree, item, next));
    Shot("road04_setting_changed");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSystemParameters), 0u);
    Shot("road04_applied");
}

// 5. The system parameters backed up into a folder, then restored from the
// file the backup wrote.
TEST_F(WalkRoads, Road05BackUpAndRestore) {
    const fs::path dir = work / "backups";
    fs::create_directories(dir);
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    ASSERT_TRUE(WaitIdle());
    bool backedUp = false;
    OnModal<radurad::ManualBackupDialog>([&](radurad::ManualBackupDialog* d) {
        d->Folder()->setText(QString::fromStdString(dir.string()));
        // The folder reads from its start, the whole of it in the tool tip.
        EXPECT_EQ(d->Folder()->cursorPosition(), 0);
        EXPECT_EQ(d->Folder()->toolTip().toStdString(), dir.string());
        const auto& nodes = radurad::BackupItemNodes();
        for (int n = 0; n < radurad::backup_item::kCount; ++n) {
            const int position = nodes[static_cast<size_t>(n)].position;
            if (position >= 0) d->Tree()->UserSetChecked(n, position == 2);
        }
        Shot("road05_backup_dialog", d);
        AcceptNextBox();  // the lines go off line
        OnNextModal([&](QWidget* monitor) { Shot("road05_backup_monitor", monitor); });
        AcceptNextBox(nullptr, "road05_backup_done");
        backedUp = true;
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    Command(cmd::kMakeBackup);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(backedUp);
    fs::path file;
    for (const auto& e : fs::directory_iterator(dir)) file = e.path();
    ASSERT_FALSE(file.empty()) << "no backup file";

    bool restored = false;
    OnModal<radurad::CRestoreBackupDlg>([&](radurad::CRestoreBackupDlg* d) {
        controls::CParametersTreeModel* model = d->TreeModel();
        QModelIndex system;
        model->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* n) {
            if ((*n)->GetID() != 2830) return true;  // System Parameters
            system = i;
            return false;
        });
        ASSERT_TRUE(system.isValid());
        d->Tree()->scrollTo(system);
        QTest::mouseClick(d->Tree()->viewport(), Qt::LeftButton, {}, d->Tree()->visualRect(system).center());
        QTest::keyClick(d->Tree(), Qt::Key_Space);
        d->File()->setText(QString::fromStdString(file.string()));
        Shot("road05_restore_dialog", d);
        AcceptNextBox();                      // the lines go off line
        OnNextModal([](QWidget*) {});         // the monitor
        AcceptNextBox(nullptr, "road05_restored");
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        restored = true;
        PressCancel(d);
    });
    Command(cmd::kRestoreBackup);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(restored);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));
}

// 6. The mailbox information report shown from the Reports page, then
// exported from its preview.
TEST_F(WalkRoads, Road06MakeAndExportAReport) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    const int index =
        page->kindCombo()->findText(QString::fromStdString(text::GetSectionText("PARAMETERS", "IDRepMbxInfo1")));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), index));
    ASSERT_NE(page->shownCriteria(), nullptr);
    Shot("road06_reports_page");
    bool shown = false, exportOffered = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        // Export is offered once the pages are made (longer on a busy
        // machine) and nothing is in front of the preview any more.
        QAction* exportAction = preview->Action(reports::viewer_cmd::kExport);
        WaitFor([&] {
            return exportAction && exportAction->isEnabled() && QApplication::activeModalWidget() == preview;
        });
        Shot("road06_report_preview", preview);
        if (exportAction && exportAction->isEnabled()) {
            OnModal<reports::exporting::CReportExportDlg>([&](reports::exporting::CReportExportDlg* w) {
                exportOffered = true;
                Shot("road06_export_dialog", w);
                PressCancel(w);
            });
            EXPECT_TRUE(testsupport::ClickToolBarItem(preview, exportAction));
        }
        preview->reject();
    });
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(exportOffered);
}

// 7. The real-time trace and the command console.
TEST_F(WalkRoads, Road07TraceAndCommandConsole) {
    bool traced = false;
    OnNextModal([&](QWidget* dialog) {
        traced = true;
        Shot("road07_trace_options", dialog);
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(traced);
    auto* window = dynamic_cast<radurad::trace::RealtimeTraceWindow*>(Document()->UnitData().realtimeWindow);
    ASSERT_NE(window, nullptr);
    Unit().sendTrace("P01 dial 123\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("dial 123"); }, 10000));
    Shot("road07_trace_window", window);
    window->close();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return Document()->UnitData().realtimeWindow == nullptr; }, 5000));

    radurad::trace::StoreCommandLogFolder(work.string());
    bool answered = false;
    OnNextModal([&](QWidget* dialog) {
        auto* pane = dialog->findChild<radurad::trace::ConsoleEdit*>("consolePane");
        ASSERT_NE(pane, nullptr);
        QTest::keyClicks(pane, "ver");
        QTest::keyClick(pane, Qt::Key_Return);
        answered = WaitFor([&] { return pane->toPlainText().count('>') >= 2; }, 10000);
        Shot("road07_command_console", dialog);
        dialog->close();
    });
    Command(cmd::kConsoleCommands);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(answered);
}

// 8. Utilities › Language.
TEST_F(WalkRoads, Road08Language) {
    bool shown = false;
    OnModal<radurad::CLanguageDlg>([&](radurad::CLanguageDlg* d) {
        shown = true;
        Shot("road08_language", d);
        PressCancel(d);
    });
    ASSERT_TRUE(PickMenuItem(cmd::kSetLanguage));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(shown);
}

// 9. A parameter file saved, opened off line, then the unit connected: the
// user is asked and the pages show the unit's data.
TEST_F(WalkRoads, Road09OffLineFiles) {
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    const std::string path = (work / "walk.par").string();
    ASSERT_TRUE(Document()->OnSaveDocument(path));
    ASSERT_TRUE(WaitIdle());
    GoOffLine();
    ASSERT_TRUE(Window().OpenDocumentFile(path));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    Shot("road09_file_off_line");
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    bool asked = false;
    OnModal<radurad::OfflineToConnectedDialog>([&](radurad::OfflineToConnectedDialog* d) {
        asked = true;
        Shot("road09_offline_to_connected", d);
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 0; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(asked);
    Shot("road09_connected");
}

// 10. The unit goes away: the user is told, and while the box says so the
// status bar and the Connection menu already show the console off line.
TEST_F(WalkRoads, Road10LosingTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Window().pane(0)->text().toStdString(), T("IDMessageMainFrmCpp10"));
    std::vector<std::string> texts;
    std::string paneDuringBox, commandDuringBox;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        texts.push_back(box->text().toStdString());
        paneDuringBox = Window().pane(0)->text().toStdString();
        commandDuringBox = Window().action(cmd::kConnect)->text().remove('&').toStdString();
        Shot("road10_unit_lost", box);
        EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
    });
    for (int i = 0; i < 2; ++i) AcceptNextBox(&texts);
    Unit().dropConnections();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() != 0; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return !texts.empty(); }, 30000));
    WaitIdle();
    EXPECT_EQ(texts.front(), T("IDMsgMainFrm_cpp1"));
    EXPECT_EQ(paneDuringBox, T("IDMessageMainFrmCpp12"));
    EXPECT_EQ(commandDuringBox, T("IDMessageMainFrmCpp06"));
    Shot("road10_off_line");
}

// 11. The device selection program and the unattended backup program, as
// programs of their own beside the console. The device selection's window
// comes to the front with the focus: the console is no longer the active
// window, and the picture is of the screen as it then is.
TEST_F(WalkRoads, Road11TheTwoSmallPrograms) {
    // The unattended backup program has a schedule to wait for (without one
    // it says so and ends): a daily one, two hours from now.
    {
        const std::time_t later = std::time(nullptr) + 2 * 3600;
        std::tm at{};
        localtime_r(&later, &at);
        tressavel::ScheduleRecord r;
        r.name = "Nightly";
        r.profile = "Office";
        r.enabled = 1;
        r.repeat = tressavel::ScheduleRecord::kDaily;
        r.hour = static_cast<uint8_t>(at.tm_hour);
        r.minute = static_cast<uint8_t>(at.tm_min);
        const std::string path = tressavel::DataFolder().Path(tressavel::kSchedule200File);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(tressavel::WriteScheduleFile(path, {r}));
    }
    for (const char* program : {"varnholt", "tressavel"}) {
        SCOPED_TRACE(program);
        const bool hasWindow = std::string(program) == "varnholt";
        if (OnAnXServer()) {
            Window().raise();
            Window().activateWindow();
            ASSERT_TRUE(WaitFor([this] { return Window().isActiveWindow(); }, 10000));
        }
        QProcess p;
        p.setProgram(QString::fromStdString(std::string(WALK_BIN_DIR) + "/" + program));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
        // The program is up and stays up until told to end.
        if (OnAnXServer() && hasWindow) {
            // The program's window took the focus from the console.
            EXPECT_TRUE(WaitFor([] { return QApplication::activeWindow() == nullptr; }, 10000));
        }
        WaitFor([] { return false; }, hasWindow ? 1000 : 4000);
        EXPECT_EQ(p.state(), QProcess::Running);
        if (OnAnXServer()) {
            ShotOfTheScreen(std::string("road11_") + program);
            // The picture is of the program's window, not of the console
            // brought back over it.
            if (hasWindow) EXPECT_EQ(QApplication::activeWindow(), nullptr);
        }
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
}

// The quick setup from its menu command, step by step to its finish page
// (the automatic configuration accepted), then Cancel: the unit keeps its data.
TEST_F(WalkRoads, Road12QuickSetup) {
    const auto adminBefore = Unit().table(unitsim::table::kAdmin, unitsim::kNoKey);
    ASSERT_TRUE(adminBefore);
    RunQuickSetup([&](radurad::WizardDialog& d) {
        auto step = [&](int page, const std::string& shot) {
            ASSERT_TRUE(WaitFor([&] { return d.PageWidget(page)->isVisible() && d.NextButton()->isEnabled(); },
                                30000))
                << shot;
            QTest::qWait(300);
            Shot(shot, &d);
        };
        step(0, "road12_quick_setup_1_security");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        step(1, "road12_quick_setup_2_pbx_environment");
        AnswerBox(T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        step(2, "road12_quick_setup_3_automatic_configuration");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        step(6, "road12_quick_setup_4_extensions");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        step(3, "road12_quick_setup_5_mailboxes");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        step(4, "road12_quick_setup_6_ports_and_trunks");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 30000));
        QTest::qWait(300);
        Shot("road12_quick_setup_7_finish", &d);
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    const auto adminAfter = Unit().table(unitsim::table::kAdmin, unitsim::kNoKey);
    ASSERT_TRUE(adminAfter);
    EXPECT_EQ(*adminAfter, *adminBefore) << "a cancelled quick setup writes nothing";
}

// Off line on a new file: a range of mailboxes added, the file saved, then
// connected with "Load the current data into the unit". The unit then holds
// the file's mailboxes and no other (after one question that says how many
// go), its tables are the file's, and the Mailboxes page shows what the unit
// holds.
TEST_F(WalkRoads, Road13OffLineDataLoadedIntoTheUnit) {
    GoOffLine();
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(MailboxPage(), nullptr);
    AddMailboxRange("301", 5, "road13_add_range");
    const std::set<std::string> fileNumbers = PageMailboxNumbers();
    for (const char* n : {"301", "302", "303", "304", "305"}) ASSERT_TRUE(fileNumbers.count(n)) << n;
    Shot("road13_off_line_mailboxes");
    // OK saves the new document, under a name asked for: without one the
    // page stays open.
    OnModal<text::QtMLFileDialog>([](text::QtMLFileDialog* f) {
        EXPECT_TRUE(testsupport::ClickDialogButton(f, QDialogButtonBox::RejectRole));
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(View()->logic().TabCount(), 1) << "the page closed without its file";
    EXPECT_TRUE(Document()->modified());

    // Saved under a name: Connect then has nothing to ask about the file.
    const fs::path path = work / "offline.bkp";
    ChooseFileNext(path);
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(Document()->PathName(), path.string());
    EXPECT_FALSE(Document()->modified());
    EXPECT_EQ(View()->logic().TabCount(), 0);
    bool wizard = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* w) {
        wizard = true;
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
    });
    const size_t boxesBefore = Boxes().size();
    ASSERT_TRUE(PickMenuItem(cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(wizard);
    EXPECT_EQ(Boxes().size(), boxesBefore) << "Connect asked about a file saved a moment before: " << Boxes().back();

    const std::set<std::string> unitBefore = UnitMailboxNumbers();
    ASSERT_TRUE(unitBefore.count("101"));
    OnModal<radurad::OfflineToConnectedDialog>([&](radurad::OfflineToConnectedDialog* d) {
        d->Option(1)->setChecked(true);
        Shot("road13_load_into_the_unit", d);
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    std::vector<std::string> asked;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        asked.push_back(box->text().toStdString());
        Shot("road13_mailboxes_to_delete", box);
        AcceptBox(box);
    });
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 0; }));
    ASSERT_TRUE(WaitIdle(60000));

    // The unit holds the file's mailboxes; of its own only those Apply
    // keeps (the class-of-service 63 and 64 mailboxes).
    const std::set<std::string> unitAfter = UnitMailboxNumbers();
    for (const std::string& n : fileNumbers) EXPECT_TRUE(unitAfter.count(n)) << n << " is not on the unit";
    int deleted = 0;
    for (const std::string& n : unitBefore)
        if (!fileNumbers.count(n)) deleted += unitAfter.count(n) ? 0 : 1;
    EXPECT_GT(deleted, 0);
    int kept = 0;
    for (const std::string& n : unitAfter)
        if (!fileNumbers.count(n)) kept += 1;
    EXPECT_LE(kept, 2) << "only the class-of-service 63 and 64 mailboxes stay";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], ::text::FormatTranslatedText("IDMsgRaduradView_cppLoadDeletes", {deleted}));
    // Every table of the file reached the unit.
    auto unitTable = [&](uint32_t id) { return Unit().table(id, unitsim::kNoKey).value_or(unitsim::Bytes()); };
    EXPECT_EQ(unitTable(radurad::unit_table::kClassesOfService),
              Document()->Section(radurad::imagefile::kClassesOfService));
    EXPECT_EQ(unitTable(radurad::unit_table::kCustomServices), Document()->Section(radurad::imagefile::kCustomServices));
    EXPECT_EQ(unitTable(radurad::unit_table::kCallerIdRouting),
              Document()->Section(radurad::imagefile::kCallerIdRouting));
    EXPECT_EQ(unitTable(radurad::unit_table::kMailboxGroups), Document()->Section(radurad::imagefile::kMailboxGroups));

    // The Mailboxes page shows what the unit holds.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(PageMailboxNumbers(), unitAfter);
    Shot("road13_unit_holds_the_file");
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

// The unit lost in the middle of Apply: the changes it has not taken are
// offered for saving before the document is replaced, and the message says
// which mailboxes reached the unit. The lost link is told once, and the
// failed write's own box never comes after it (nor after its document has
// gone). The file keeps every change.
TEST_F(WalkRoads, Road14UnitLostDuringApply) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    AddMailboxRange("501", 40, "road14_add_range");
    auto faults = Unit().faults();
    faults.dropAtTableWrite = 16;  // 15 mailboxes reach the unit
    Unit().setFaults(faults);

    const fs::path path = work / "unsent.bkp";
    std::vector<std::string> texts;
    bool offered = false, stop = false;
    // Every box and the file dialog as they come, whatever their order.
    std::function<void(QWidget*)> handle;
    auto accepts = [](QWidget* w) {
        return qobject_cast<QMessageBox*>(w) != nullptr || qobject_cast<text::QtMLFileDialog*>(w) != nullptr;
    };
    handle = [&](QWidget* w) {
        if (!stop) OnNextModalThat(accepts, handle);
        if (auto* f = qobject_cast<text::QtMLFileDialog*>(w)) {
            TypeFileName(f, path);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(w);
        texts.push_back(box->text().toStdString());
        Shot("road14_box" + std::to_string(texts.size()), box);
        if (texts.back().rfind(T("IDMsgMainFrm_cppUnsent"), 0) == 0) {
            offered = true;
        }
        AcceptBox(box);
    };
    OnNextModalThat(accepts, handle);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() != 0; }, 60000))
        << (texts.empty() ? std::string("no box") : texts.back());
    ASSERT_TRUE(WaitFor([&] { return offered && fs::exists(path); }, 60000));
    ASSERT_TRUE(WaitIdle());
    stop = true;
    Unit().setFaults({});
    Shot("road14_off_line");
    ASSERT_TRUE(offered) << (texts.empty() ? std::string() : texts.back());
    std::string offer;
    for (const std::string& t : texts)
        if (t.rfind(T("IDMsgMainFrm_cppUnsent"), 0) == 0) offer = t;
    EXPECT_NE(offer.find(::text::FormatTranslatedText("IDS_RaduradDoc_cpp_MbxWrittenBefore", {15, 40, "501-515"})),
              std::string::npos)
        << offer;
    // Each fact once and in order: the lost link, then the offer; the failed
    // write's own box, if it came at all, before the lost link was known.
    const auto boxes = [&](const char* key) {
        std::vector<size_t> at;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind(T(key), 0) == 0) at.push_back(i);
        return at;
    };
    const std::vector<size_t> lost = boxes("IDMsgMainFrm_cpp1"), offers = boxes("IDMsgMainFrm_cppUnsent"),
                              failed = boxes("IDMessageraduraddoc2Cpp06");
    ASSERT_EQ(lost.size(), 1u);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_LT(lost[0], offers[0]);
    EXPECT_LE(failed.size(), 1u);
    for (size_t f : failed) EXPECT_LT(f, lost[0]) << "the failed write's box after the lost link";

    // The unit holds the first fifteen; the file all forty.
    const std::set<std::string> unit = UnitMailboxNumbers();
    for (int n = 501; n <= 540; ++n) EXPECT_EQ(unit.count(std::to_string(n)), n <= 515 ? 1u : 0u) << n;
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(Window().OpenDocumentFile(path.string()));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    const std::set<std::string> saved = PageMailboxNumbers();
    for (int n = 501; n <= 540; ++n) EXPECT_TRUE(saved.count(std::to_string(n))) << n;
    Shot("road14_saved_changes");
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

// A call flow changed in its node's page and applied: the unit gives back
// the flow as the page left it (a key to another service, no key without an
// operation, a reaction without one), and after a new connection the canvas
// draws what the unit holds.
TEST_F(WalkRoads, Road15CallFlowAppliedAndReadBack) {
    auto showFlow = [&]() -> services::CTabCustomServicePage* {
        if (!ShowPage(radurad::page::kServiceSettings, 3)) return nullptr;
        auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
        if (!page) return nullptr;
        page->SubTabs()->ActivateTab(3);
        auto* tab = page->findChild<services::CTabCustomServicePage*>();
        if (!tab || !WaitFor([&] { return tab->Loaded() && tab->isVisible(); })) return nullptr;
        WaitFor([&] { return tab->canvas()->width() > 300; }, 3000);
        return tab;
    };
    auto op = [](int position) {
        return customservice::CNodePageLogic::OperationTexts()[static_cast<size_t>(position)];
    };
    services::CTabCustomServicePage* tab = showFlow();
    ASSERT_NE(tab, nullptr);
    int menu = 0, day = 0;
    for (const auto& node : tab->canvas()->Canvas().Nodes()) {
        if (!menu && node->m_kind == customservice::kNodeMenu) menu = node->m_number;
        if (!day && node->m_kind == customservice::kNodeDay) day = node->m_number;
    }
    ASSERT_TRUE(menu && day);
    const auto* before = dynamic_cast<const customservice::CMenuTransferFunction*>(tab->canvas()->Canvas().FindNode(menu));
    ASSERT_NE(before, nullptr);
    const std::string reaction = before->m_noInputOperation;
    QTreeWidget* list = tab->serviceList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QString::number(menu)) {
            list->scrollToItem(list->topLevelItem(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(i)).center());
        }
    bool edited = false;
    OnNextModal([&](QWidget* w) {
        auto* p = w->findChild<customservice::CallFlowNodePage*>();
        ASSERT_NE(p, nullptr);
        edited = true;
        controls::CGridListCtrl* grid = p->operationGrid();
        for (int row = 0; row < grid->Grid()->GetItemCount(); ++row) gridkeys::Tick(grid, row, false);
        gridkeys::Tick(grid, 0, true);
        gridkeys::Choose(grid, 0, p->OperationColumn(), QString::fromStdString(op(6)));
        gridkeys::Type(grid, 0, p->ValueColumn(), QString::number(day));
        Shot("road15_menu_node_page", w);
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    });
    QTest::mouseClick(tab->editButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(edited);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    Shot("road15_applied");

    auto unitFlow = [&] {
        auto flow = std::make_unique<customservice::CCustomServiceEditor>();
        const auto table = Unit().table(radurad::unit_table::kCustomServices);
        const auto outside = Unit().table(radurad::unit_table::kOutsideNumbers);
        std::vector<unsigned char> t5(table->begin(), table->end()), t15(outside->begin(), outside->end());
        EXPECT_TRUE(flow->DecodeCustomServices(t5, t15));
        return flow;
    };
    auto flow = unitFlow();
    const auto* back = dynamic_cast<const customservice::CMenuTransferFunction*>(flow->FindNode(menu));
    ASSERT_NE(back, nullptr);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(back->m_entries[static_cast<size_t>(k)].shown != 0, k == 0) << k;
    EXPECT_EQ(back->m_entries[0].target, day);
    EXPECT_EQ(back->m_noInputOperation, reaction) << "the reaction left as it was";
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());

    // A new connection: the canvas draws the unit's flow.
    GoOffLine();
    OnModal<radurad::OfflineToConnectedDialog>([](radurad::OfflineToConnectedDialog* d) {
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 0; }));
    ASSERT_TRUE(WaitIdle());
    tab = showFlow();
    ASSERT_NE(tab, nullptr);
    const customservice::CFunction* drawn = tab->canvas()->Canvas().FindNode(menu);
    ASSERT_NE(drawn, nullptr);
    for (int e = 0; e < 13; ++e) {
        EXPECT_EQ(drawn->m_entries[static_cast<size_t>(e)].shown, back->m_entries[static_cast<size_t>(e)].shown) << e;
        EXPECT_EQ(drawn->m_entries[static_cast<size_t>(e)].label, back->m_entries[static_cast<size_t>(e)].label) << e;
    }
    tab->canvas()->Canvas().ScrollToNode(menu);
    tab->canvas()->Invalidate();
    Shot("road15_flow_as_the_unit_holds_it");
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

// 16. A holiday on 1 January of next year, its date and time typed in the
// holiday's pickers; selecting the rows of a holiday the unit holds changes
// none of them. The unit holds the new holiday, its end left unset, and the
// old one as it was.
TEST_F(WalkRoads, Road16AHolidayOnNewYearsDay) {
    auto* page = ServicePage(1);
    ASSERT_NE(page, nullptr);
    const auto before = UnitHolidays();
    ASSERT_TRUE(before.count("New Year"));
    Shot("road16_holidays");

    // The unit's New Year: each date and time row selected, then OK.
    controls::CGridModel& grid = *page->HolidayGrid()->Grid();
    int newYear = -1;
    for (int r = 0; r < grid.GetItemCount(); ++r)
        if (page->logic().Holidays().Cell(page->HolidayOfRow(r), 0) == "New Year") newYear = r;
    ASSERT_GE(newYear, 0);
    grid.SetCurrentCell(newYear, 0, true);
    bool accepted = false;
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* d) {
        controls::CParametersTreeCtrl* tree = d->TreeControl();
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex root = model->index(0, 0);
        for (int row : {1, 2, 3, 4, 1}) SelectItem(tree, model->index(row, 0, root));
        Shot("road16_new_year_selected", d);
        PressOk(d);
        accepted = !d->isVisible();
        if (!accepted) d->reject();
    });
    QTest::mouseClick(page->HolidayButton(2), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(accepted) << "the unit's holiday was refused";

    // A new holiday on 1 January at 9:00.
    bool added = false;
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* d) {
        controls::CParametersTreeCtrl* tree = d->TreeControl();
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex root = model->index(0, 0);
        ASSERT_TRUE(TypeValue(tree, model->index(0, 0, root), "Walk day"));
        ASSERT_TRUE(TypeDate(tree, model->index(1, 0, root), "0101",
                             QDateTimeEdit::DaySection));
        ASSERT_TRUE(TypeDate(tree, model->index(2, 0, root), "0900", QDateTimeEdit::HourSection));
        SelectItem(tree, model->index(3, 0, root));  // the end stays unset
        Shot("road16_new_holiday", d);
        PressOk(d);
        added = !d->isVisible();
        if (!added) d->reject();
    });
    QTest::mouseClick(page->HolidayButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(added) << "the new holiday was refused";
    Shot("road16_holiday_added");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    const auto after = UnitHolidays();
    ASSERT_TRUE(after.count("Walk day"));
    const unitsim::Bytes& walk = after.at("Walk day");
    EXPECT_EQ(unitsim::Bytes(walk.begin() + 32, walk.begin() + 40),
              (unitsim::Bytes{1, 1, 9, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(after.count("New Year"));
    EXPECT_EQ(after.at("New Year"), before.at("New Year"));
}

// 17. Ten mailboxes selected, Edit…: the class of service chosen in the
// properties sheet reaches each of the ten on the unit, and only them.
TEST_F(WalkRoads, Road17BulkEditOfTenMailboxes) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(MailboxPage(), nullptr);
    controls::CGridModel& grid = MailboxPage()->logic().Grid();
    controls::CGridListCtrl* view = MailboxPage()->GridView();
    auto rowOf = [&](const std::string& number) {
        for (int r = 0; r < grid.GetItemCount(); ++r)
            if (grid.GetCellText(r, grid.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    };
    auto click = [&](const std::string& number, Qt::KeyboardModifiers modifiers) {
        const QModelIndex cell = grid.index(rowOf(number), 0);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(cell).center());
    };
    ASSERT_GE(rowOf("101"), 0);
    ASSERT_EQ(rowOf("110"), rowOf("101") + 9);
    click("101", {});
    click("110", Qt::ShiftModifier);
    Shot("road17_ten_selected");
    const size_t from = Unit().transcript().size();
    bool edited = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        const QModelIndex cos = page->model()->FindItemByPath("IDMailboxParam|IDMailboxCOS");
        ASSERT_TRUE(cos.isValid());
        SelectItem(page->treeCtrl(), cos);
        auto* combo = qobject_cast<QComboBox*>(page->treeCtrl()->OpenEditor());
        ASSERT_NE(combo, nullptr);
        const int two = combo->findText("2", Qt::MatchStartsWith);
        ASSERT_GE(two, 0);
        ASSERT_TRUE(testsupport::ChooseComboItem(combo, two));
        Shot("road17_class_of_service", sheet);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        edited = !sheet->isVisible();
        if (!edited) sheet->reject();
    });
    QTest::mouseClick(MailboxPage()->findChild<QPushButton*>("EditMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(edited);
    Shot("road17_edited");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    // Each of the ten was written to the unit and holds class of service 2.
    int writes = 0;
    const auto entries = Unit().transcript();
    for (size_t i = from; i < entries.size(); ++i)
        if ((entries[i].code() == unitsim::pa::Write || entries[i].code() == 0x39u) &&
            entries[i].word(1) == unitsim::table::kMailboxes)
            ++writes;
    EXPECT_GE(writes, 10);
    for (int n = 101; n <= 110; ++n)
        EXPECT_EQ(UnitMailboxField(std::to_string(n), CMailboxList::kClassOfService), "2") << n;
    EXPECT_EQ(UnitMailboxField("111", CMailboxList::kClassOfService), "1");
}

// 18. A call flow (custom service 10) assigned to a new caller-ID routing
// entry: its number typed beside the "Custom Service Menu" option of the day
// service. Read back from the unit, the entry sends day calls to service 10.
TEST_F(WalkRoads, Road18CallFlowOnARoutingEntry) {
    auto* page = ServicePage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->ModeCombo(), 0));
    bool added = false;
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* d) {
        controls::CParametersTreeCtrl* tree = d->TreeControl();
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex root = model->index(0, 0);
        ASSERT_TRUE(d->SetRootChildValue(0, "5550100"));
        ASSERT_TRUE(d->SetRootChildValue(1, "Walk"));
        const QModelIndex day = model->index(2, 0, root);
        const QModelIndex menu = model->index(1, 0, day);
        ASSERT_TRUE(menu.isValid());
        ASSERT_TRUE(TypeValue(tree, menu, "10")) << "the custom service's number has no editor";
        EXPECT_EQ(model->GetItemCheck(menu), 1) << "the typed number chose its option";
        Shot("road18_routing_entry", d);
        PressOk(d);
        added = !d->isVisible();
        if (!added) d->reject();
    });
    QTest::mouseClick(page->RoutingButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(added) << "the routing entry was refused";
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    Shot("road18_applied");

    const auto table = Unit().table(unitsim::table::kCallerIdRouting, unitsim::kNoKey);
    ASSERT_TRUE(table);
    CCallRouting routing;
    routing.SelectKind(0);
    ASSERT_TRUE(routing.Decode(&Document()->Groups().Codec(), table->data() + 2, (*table)[0] | ((*table)[1] << 8)));
    bool found = false;
    for (int i = 0; i < routing.GetEntryCount(0); ++i) {
        CParametersTree& entry = routing.GetEntry(i, 0)->tree;
        if (settingspages::EntryValue(entry, 0) != "5550100") continue;
        found = true;
        CParametersNode* day = entry.GetChild(entry.GetRootItem(), 2);
        ASSERT_NE(day, nullptr);
        int option = -1;
        CParametersNode* chosen = entry.GetRadioCheck(entry.GetChildItem(day), &option);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(option, 1) << "day calls go to a custom service menu";
        EXPECT_EQ(chosen->GetParameterDescriptor()->GetValueAsString().str(), "10");
    }
    EXPECT_TRUE(found) << "the unit holds no entry 5550100";
}


// 19. A paste that must not happen: a mailbox's class of service copied with
// Ctrl+C and cleared with Escape is not pasted over another mailbox's by
// Ctrl+V (Copy leaves the system clipboard alone); after OK the unit keeps
// its value.
TEST_F(WalkRoads, Road19NoPasteAfterEscape) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(MailboxPage(), nullptr);
    constexpr int kCosColumn = 4;
    controls::CGridModel& grid = MailboxPage()->logic().Grid();
    ASSERT_GE(grid.GetItemCount(), 2);
    controls::CGridListCtrl* view = MailboxPage()->GridView();
    QApplication::clipboard()->clear();
    auto click = [&](int row) {
        const QModelIndex cell = grid.index(row, grid.DisplayColumnOfModel(kCosColumn));
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    };
    // The copied row's value differs from the target's, so a paste would show.
    int target = -1;
    for (int row = 1; row < grid.GetItemCount() && target < 0; ++row) {
        const controls::CGridCell* cell = grid.GetCell(row, kCosColumn);
        if (cell && !(cell->flags & controls::GCF_READONLY) &&
            grid.GetCellText(row, kCosColumn) != grid.GetCellText(0, kCosColumn))
            target = row;
    }
    if (target < 0) {
        click(1);
        QTest::keyClick(view, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(view->OpenEditor());
        ASSERT_NE(editor, nullptr) << "the class of service of the second mailbox takes no typed value";
        editor->selectAll();
        QTest::keyClicks(editor, grid.GetCellText(0, kCosColumn) == "2" ? "3" : "2");
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        target = 1;
    }
    const std::string number = grid.GetCellText(target, 0);
    const std::optional<std::string> before = UnitMailboxField(number, CMailboxList::kClassOfService);
    ASSERT_TRUE(before);
    ASSERT_NE(grid.GetCellText(target, kCosColumn), grid.GetCellText(0, kCosColumn));

    click(0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(grid.CanPaste());
    QTest::keyClick(view, Qt::Key_Escape);
    click(target);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitIdle());
    Shot("road19_nothing_pasted");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(UnitMailboxField(number, CMailboxList::kClassOfService), before);
}

// 20. A bad address: 300.1.1.1 typed into the connection wizard stays as
// typed, Next refuses it naming the field and the range, and nothing is
// tried.
TEST_F(WalkRoads, Road20ABadAddress) {
    GoOffLine();
    std::vector<std::string> texts;
    bool wizard = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* w) {
        wizard = true;
        auto* lan = w->findChild<QRadioButton*>("kind0");
        ASSERT_NE(lan, nullptr);
        lan->setChecked(true);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        auto* address = w->findChild<QLineEdit*>("address");
        ASSERT_NE(address, nullptr);
        ASSERT_TRUE(WaitFor([&] { return address->isVisible(); }, 5000));
        address->clear();
        QTest::keyClicks(address, "300.1.1.1");
        Shot("road20_address_typed", w);
        AcceptNextBox(&texts, "road20_bad_address_refused");
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        WaitFor([&] { return !texts.empty(); }, 5000);
        EXPECT_TRUE(address->isVisible()) << "Next went on";
        EXPECT_EQ(address->text().toStdString(), "300.1.1.1");
        Shot("road20_address_kept", w);
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(PickMenuItem(cmd::kConnect));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(wizard);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(radurad::FieldName(::text::GetSectionText("DIALOGS.IDD_CONNECT_WIZARD21", "IDC_STATICGEN_1054"))),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find("0 to 255"), std::string::npos) << texts[0];
    EXPECT_EQ(Window().frame().GetConnectionState(), 1) << "nothing is tried";
}

// 21. An XLS export of the call account report (calls grouped by mailbox),
// made from its preview with the export dialog and the file dialog, holds
// the rows and columns the preview shows: a heading row, one row per call
// with its mailbox, none for the rows that only feed the groups.
TEST_F(WalkRoads, Road21XlsExportHoldsWhatThePreviewShows) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    const int index = page->kindCombo()->findText(QString::fromUtf8(reports::CallAccountMbxReportName()));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), index));
    ASSERT_NE(page->shownCriteria(), nullptr);
    if (QRadioButton* all = page->shownCriteria()->allMailboxes()) all->click();
    const std::string xls = (work / "calls.xls").string();
    bool shown = false, exported = false, dialogSeen = false, fileDialogSeen = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        WaitFor([&] { return !preview->Viewer().View().IsBusy(); }, 30000);
        preview->RefreshCommands();
        Shot("road21_preview", preview);
        OnModal<reports::exporting::CReportExportDlg>([&](reports::exporting::CReportExportDlg* dialog) {
            dialogSeen = true;
            const int xlsEntry = dialog->FormatList()->findData(reports::exporting::fmt::kXls80);
            ASSERT_GE(xlsEntry, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->FormatList(), xlsEntry));
            const int disk = dialog->DestinationList()->findData(reports::exporting::dest::kDiskFile);
            ASSERT_GE(disk, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->DestinationList(), disk));
            Shot("road21_export_dialog", dialog);
            OnModal<text::QtMLFileDialog>([&](text::QtMLFileDialog* files) {
                fileDialogSeen = true;
                // The name typed into the dialog's file name field.
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) {
                    name->clear();
                    QTest::keyClicks(name, QString::fromStdString(xls));
                } else {
                    files->selectFile(QString::fromStdString(xls));
                }
                EXPECT_TRUE(testsupport::ClickDialogButton(files, QDialogButtonBox::AcceptRole));
            });
            PressOk(dialog);
        });
        EXPECT_TRUE(testsupport::ClickToolBarItem(preview, preview->Action(reports::viewer_cmd::kExport)));
        exported = fs::exists(xls);
        if (exported && preview->Viewer().Report())
            xlstest::ExpectSheetShowsThePreview(
                *preview->Viewer().Report(), xls,
                {"MAILBOX", "Date", "Time", "Port", "Connect Time", "Number", "Type", "Exit Status"});
        preview->reject();
    });
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(dialogSeen && fileDialogSeen);
    EXPECT_TRUE(exported) << xls;
}

// 22. Printing with no printer set up: the print dialog offers a PDF file, and
// OK writes the report's pages into it.
TEST_F(WalkRoads, Road22PrintToAPdfFile) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
    ASSERT_NE(parent, nullptr);
    reports::ReportPageWidget* page = parent->reportPage();
    const int index = page->kindCombo()->findText(QString::fromUtf8(reports::CallAccountMbxReportName()));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(testsupport::ChooseComboItem(page->kindCombo(), index));
    if (QRadioButton* all = page->shownCriteria()->allMailboxes()) all->click();
    const std::string pdf = (work / "calls.pdf").string();
    bool shown = false, okEnabled = false;
    std::vector<std::string> boxes;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        WaitFor([&] { return !preview->Viewer().View().IsBusy(); }, 30000);
        preview->RefreshCommands();
        OnModal<reports::CReportPrintDlg>([&](reports::CReportPrintDlg* dialog) {
            QComboBox* printers = dialog->PrinterList();
            ASSERT_TRUE(testsupport::ChooseComboItem(printers, printers->count() - 1));  // the PDF file
            dialog->PdfFileEdit()->clear();
            EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no file named yet";
            QTest::keyClicks(dialog->PdfFileEdit(), QString::fromStdString(pdf));
            okEnabled = dialog->OkButton()->isEnabled();
            Shot("road22_print_dialog", dialog);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(testsupport::ClickToolBarItem(preview, preview->Action(reports::viewer_cmd::kPrint)));
        preview->reject();
    });
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(okEnabled);
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf;
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.contains("/Type /Page"));
}

// 23. A valid 8 kHz mono 16-bit PCM wave file imported as the company greeting
// is refused, and the message names its format and the one the unit needs;
// nothing reaches the unit.
TEST_F(WalkRoads, Road23PcmPromptRefusedWithTheFormatNamed) {
    const std::string wave = (work / "greeting_pcm.wav").string();
    {
        // A second of silence: 8000 samples of 16 bits, mono.
        QFile f(QString::fromStdString(wave));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const uint32_t data = 16000;
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF");
        u32(36 + data);
        f.write("WAVEfmt ");
        u32(16);
        u16(1);      // PCM
        u16(1);      // mono
        u32(8000);   // samples a second
        u32(16000);  // bytes a second
        u16(2);
        u16(16);
        f.write("data");
        u32(data);
        f.write(QByteArray(static_cast<int>(data), '\0'));
    }
    const std::string refusal = prompts::WaveRefusalText(wave);
    ASSERT_NE(refusal.find("16-bit PCM, 8000 Hz, mono"), std::string::npos) << refusal;
    bool refusedShown = false;
    OnNextModalThat([](QWidget* w) { return w->objectName() == "promptCustomizationSheet"; }, [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(2));
        auto* guidance = qobject_cast<prompts::CSystemGuidancePage*>(sheet->GetPage(2));
        ASSERT_NE(guidance, nullptr);
        guidance->Tree()->setCurrentIndex(guidance->IndexOf({4, -1}));
        OnNextModalThat([](QWidget* d) { return d->objectName() == "IDD_REC_VOICE_LABEL"; }, [&](QWidget* d) {
            d->findChild<QRadioButton*>("importFile")->click();
            QLineEdit* edit = d->findChild<QLineEdit*>("waveFile");
            QTest::keyClicks(edit, QString::fromStdString(wave));
            OnModal<QMessageBox>([&](QMessageBox* box) {
                refusedShown = box->text().toStdString() == refusal;
                Shot("road23_refused", box);
                EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
            });
            QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return refusedShown; }, 5000));
            Shot("road23_import_dialog", d);
            QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(guidance->RecordButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refusedShown) << refusal;
    EXPECT_TRUE(ops->with([](auto& st) { return st.imports.empty(); })) << "nothing went to the unit";
}

// 24. A restore proven on the unit: the system parameters backed up, five
// mailboxes deleted and a setting changed, each applied, then the backup
// restored. The unit holds again what the backup read, and the console
// reads back from it the tables of before.
TEST_F(WalkRoads, Road24RestoreBringsBackDeletedMailboxesAndASetting) {
    const std::vector<std::string> gone = {"111", "112", "113", "114", "115"};
    auto readBack = [this](uint32_t table) {
        CVMCmdRead read(table);
        CDataBuffer buffer;
        SPtr<CTransportEngine> t = Document()->Transport();
        if (!t || t->ReadTable(&read, buffer, 10000) != 0) return unitsim::Bytes{};
        return unitsim::Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize());
    };
    const unitsim::Bytes adminBefore = readBack(0), mailboxesBefore = readBack(1);
    ASSERT_FALSE(adminBefore.empty());
    ASSERT_FALSE(mailboxesBefore.empty());

    // The system parameters backed up.
    const fs::path dir = work / "backups";
    fs::create_directories(dir);
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    ASSERT_TRUE(WaitIdle());
    OnModal<radurad::ManualBackupDialog>([&](radurad::ManualBackupDialog* d) {
        d->Folder()->setText(QString::fromStdString(dir.string()));
        const auto& nodes = radurad::BackupItemNodes();
        for (int n = 0; n < radurad::backup_item::kCount; ++n) {
            const int position = nodes[static_cast<size_t>(n)].position;
            if (position >= 0) d->Tree()->UserSetChecked(n, position == 2);
        }
        AcceptNextBox();  // the lines go off line
        OnNextModal([](QWidget*) {});
        AcceptNextBox(nullptr, "road24_backed_up");
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
    });
    Command(cmd::kMakeBackup);
    ASSERT_TRUE(WaitIdle());
    fs::path file;
    for (const auto& e : fs::directory_iterator(dir)) file = e.path();
    ASSERT_FALSE(file.empty()) << "no backup file";
    unitsim::Bytes backup;
    ASSERT_TRUE(platform::readFile(file.string(), backup, 1 << 24));
    ASSERT_GT(backup.size(), 24u);
    backup.erase(backup.begin(), backup.begin() + 24);

    // Five mailboxes deleted and applied.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    mailboxes::CMailboxEditorPageWidget* page = MailboxPage();
    ASSERT_NE(page, nullptr);
    auto rowOf = [&page](const std::string& number) {
        controls::CGridModel& g = page->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    };
    for (const std::string& number : gone) {
        const int row = rowOf(number);
        ASSERT_GE(row, 0) << number;
        controls::CGridListCtrl* view = page->GridView();
        const QModelIndex cell = page->logic().Grid().index(row, 0);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        // That row alone (the page may keep the row after a deleted one selected).
        view->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        AnswerBox(::text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {number}), "IDYES");
        QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_LT(rowOf(number), 0) << number;
    }
    Shot("road24_five_deleted");
    // The mailboxes that named them lose them, and the box says which.
    AnswerBox(::text::GetTranslatedText("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    // A setting changed and applied.
    auto* system = ShowSystemParametersPbxTab();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(WaitIdle());
    const QModelIndex item = system->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen");
    ASSERT_TRUE(item.isValid());
    ASSERT_TRUE(TypeValue(system->tree(), item, item.siblingAtColumn(1).data().toString() == "4" ? "5" : "4"));
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    Shot("road24_setting_changed");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    for (const std::string& number : gone) EXPECT_FALSE(UnitMailboxNumbers().count(number)) << number;
    ASSERT_NE(readBack(0), adminBefore) << "the setting reached the unit";

    // The backup restored.
    bool restored = false;
    OnModal<radurad::CRestoreBackupDlg>([&](radurad::CRestoreBackupDlg* d) {
        QModelIndex parameters;
        d->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* n) {
            if ((*n)->GetID() != 2830) return true;  // System Parameters
            parameters = i;
            return false;
        });
        ASSERT_TRUE(parameters.isValid());
        d->Tree()->scrollTo(parameters);
        QTest::mouseClick(d->Tree()->viewport(), Qt::LeftButton, {}, d->Tree()->visualRect(parameters).center());
        QTest::keyClick(d->Tree(), Qt::Key_Space);
        d->File()->setText(QString::fromStdString(file.string()));
        AcceptNextBox();               // the lines go off line
        OnNextModal([](QWidget*) {});  // the monitor
        AcceptNextBox(nullptr, "road24_restored");
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        restored = true;
        PressCancel(d);
    });
    Command(cmd::kRestoreBackup);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(restored);
    EXPECT_EQ(Boxes().back(), T("IDS_RaduradDoc_cpp_Bckp13"));
    EXPECT_EQ(backups->with([](unitsim::BackupUnitState& st) { return st.tableRestores; }), 1u);
    EXPECT_EQ(unitsim::systemParameterImage(Unit()), backup) << "the unit holds what the backup read";
    EXPECT_EQ(readBack(0), adminBefore);
    EXPECT_EQ(readBack(1), mailboxesBefore);
    for (const std::string& number : gone) EXPECT_TRUE(UnitMailboxNumbers().count(number)) << number << " is back";
    // The Mailboxes page opened again shows them.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    Shot("road24_mailboxes_back");
    page = MailboxPage();
    ASSERT_NE(page, nullptr);
    for (const std::string& number : gone) EXPECT_GE(rowOf(number), 0) << number << " on the page";
}

}  // namespace
