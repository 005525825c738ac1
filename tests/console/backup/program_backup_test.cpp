// Backup, restore and the backup history in the real console, on line with
// the simulated unit: the menu commands, their dialogs and the monitor.

#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/help_recorder.h"

#include "console/backup/backup_operations.h"
#include "console/backup/qt/backup_dialogs.h"
#include "console/backup/qt/backup_schedule_wizard.h"
#include "console/backup/qt/backup_commands.h"
#include "console/backup/history_list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/skin_button.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/controls/qt/grid_view.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/text/text_format.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "console/document/raduraddoc.h"
#include "console/shell/commands.h"
#include "console/common/registry_profile.h"
#include "console/text/text_lookup.h"
#include "console/text/multilanguage.h"
#include "console/text/qt/qt_translate.h"
#include "outside/mlengine/mlengine.h"
#include "core/foundation/coretext.h"
#include "platform/files.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QSet>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <cctype>
#include <memory>
#include <optional>
#include <map>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <fstream>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTimeEdit>
#include <QApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include "console/controls/qt/alt_table_ctrl.h"
#include <QTableWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <ctime>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using unitsim::kNoKey;

// Presses the box's accepting button (OK or Yes).
void Accept(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << (w ? w->metaObject()->className() : "none");
    for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
            b->click();
            return;
        }
    }
    FAIL() << "no accepting button";
}

class console_backupProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& sim) override {
        unitsim::installMaintenanceHandlers(sim);
        unit = unitsim::installBackupHandlers(sim, {101, 102});
    }

    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        // No pauses for the unit to prepare or settle.
        for (const char* name : {"ReadyDelay", "RestoreEndPause", "RestoreLastPacketPause"})
            radurad::AppProfile().WriteProfileString("Settings\\Backup", name, "0");
        dir = fs::path(CaseFolder()) / "backups";
        fs::remove_all(dir);
        fs::create_directories(dir);
        radurad::BackupHistoryStore().Clear();
    }

    std::vector<fs::path> Files() {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<radurad::BackupHistoryRecord> History() {
        radurad::CHistoryDatabase& db = radurad::BackupHistoryStore();
        std::vector<radurad::BackupHistoryRecord> out;
        const uint32_t count = db.GetRecordCount().value_or(0);
        db.Open();
        for (uint32_t n = 1; n <= count; ++n) {
            radurad::BackupHistoryRecord r;
            if (db.ReadRecord(n, count, r)) out.push_back(r);
        }
        db.Close();
        return out;
    }

    // Ticks exactly the items of the positions given (the groups that gate
    // them stay ticked).
    static void TickOnly(radurad::ManualBackupDialog* d, const std::set<size_t>& positions) {
        const auto& nodes = radurad::BackupItemNodes();
        for (int n = 0; n < radurad::backup_item::kCount; ++n)
            if (nodes[static_cast<size_t>(n)].position < 0) d->Tree()->UserSetChecked(n, true);
        for (int n = 0; n < radurad::backup_item::kCount; ++n) {
            const int position = nodes[static_cast<size_t>(n)].position;
            if (position >= 0) d->Tree()->UserSetChecked(n, positions.count(static_cast<size_t>(position)) > 0);
        }
    }

    // Picks the mailboxes of a mailbox item in the select-mailboxes dialog
    // that activating the item's value opens.
    void PickMailboxes(radurad::ManualBackupDialog* d, int node, const std::set<std::string>& numbers,
                       const std::string& shot = {}) {
        bool shown = false;
        OnNextModal([&, numbers, shot](QWidget* w) {
            auto* pick = qobject_cast<mailboxes::CSelectMailboxesDialog*>(w);
            ASSERT_NE(pick, nullptr);
            shown = true;
            pick->AllBox()->click();  // none
            for (int i = 0; i < pick->List()->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = pick->List()->topLevelItem(i);
                if (numbers.count(row->text(0).toStdString())) row->setCheckState(0, Qt::Checked);
            }
            if (!shot.empty()) Grab(pick, shot);
            pick->accept();
        });
        d->Tree()->ActivateValue(node);
        EXPECT_TRUE(shown) << "the select-mailboxes dialog";
    }

    // The manual backup of the choices given, answered through its boxes;
    // the prompt and message mailboxes are picked in the select-mailboxes
    // dialog; `monitor` runs on the monitor when it opens.
    void Backup(std::set<size_t> choices, const std::set<std::string>& prompts, const std::set<std::string>& messages,
                std::function<void(QWidget*)> monitor = {}) {
        // The dialog lists the unit's mailboxes: their group is read first
        // (under its own progress window).
        ASSERT_TRUE(Document()->EnsureGroupRead(0));
        OnNextModal([&, choices, monitor](QWidget* w) {
            auto* d = qobject_cast<radurad::ManualBackupDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->Folder()->setText(QString::fromStdString(dir.string()));
            TickOnly(d, choices);
            if (!prompts.empty())
                PickMailboxes(d, radurad::backup_item::kMailboxPrompts, prompts, "select_mailboxes_dialog");
            if (!messages.empty()) PickMailboxes(d, radurad::backup_item::kMailboxMessages, messages);
            Grab(d, "manual_backup_dialog");
            OnNextModal(Accept);  // the lines go off-line
            OnNextModal([this, monitor](QWidget* m) {
                Grab(m, "backup_monitor");
                if (monitor) monitor(m);
            });
            OnNextModal(Accept);  // completed or cancelled
            d->accept();
        });
        Command(radurad::cmd::kMakeBackup);
        ASSERT_TRUE(WaitIdle());
    }

    // Opens the restore dialog from its menu item; fn drives it, then the
    // dialog's Cancel closes it.
    void WithRestoreDialog(const std::function<void(radurad::CRestoreBackupDlg*)>& fn) {
        QAction* item = Window().action(radurad::cmd::kRestoreBackup);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(WaitFor([item] { return item->isEnabled(); }, 10000)) << "enabled on line";
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<radurad::CRestoreBackupDlg*>(w);
            ASSERT_NE(d, nullptr) << (w ? w->metaObject()->className() : "none");
            shown = true;
            fn(d);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            buttons->button(QDialogButtonBox::Cancel)->click();
        });
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kRestoreBackup));
        EXPECT_TRUE(shown);
        ASSERT_TRUE(WaitIdle());
    }

    static QModelIndex Node(radurad::CRestoreBackupDlg* d, int32_t id) {
        QModelIndex found;
        d->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* n) {
            if ((*n)->GetID() != id) return true;
            found = i;
            return false;
        });
        return found;
    }

    // The user checks an item: a click on its row, then Space.
    static void Choose(radurad::CRestoreBackupDlg* d, int32_t id) {
        const QModelIndex item = Node(d, id);
        ASSERT_TRUE(item.isValid()) << id;
        controls::CParametersTreeCtrl* tree = d->Tree();
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
        QTest::keyClick(tree, Qt::Key_Space);
    }

    // The ids of the checked items.
    static std::vector<int32_t> Checked(radurad::CRestoreBackupDlg* d) {
        std::vector<int32_t> out;
        d->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* n) {
            if (d->TreeModel()->GetItemCheck(i) == 1) out.push_back((*n)->GetID());
            return true;
        });
        return out;
    }

    // Sets the path as typed and presses OK.
    static void PressOk(radurad::CRestoreBackupDlg* d, const fs::path& file) {
        d->File()->setText(QString::fromStdString(file.string()));
        ASSERT_TRUE(d->OkButton()->isEnabled());
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    }

    fs::path FileStartingWith(const std::string& stem) {
        for (const fs::path& p : Files())
            if (p.filename().string().rfind(stem, 0) == 0) return p;
        return {};
    }

    std::shared_ptr<unitsim::BackupUnit> unit;
    fs::path dir;
};

TEST_F(console_backupProgram, BackupWritesItemFilesAndRestoreSendsThemBack) {
    // Each item waits a little over a second before the unit sends it, so
    // no two items start in the same second.
    radurad::AppProfile().WriteProfileString("Settings\\Backup", "ReadyDelay", "1100");
    Backup({2, 22, 23, 24, 29}, {"101"}, {"102"});
    const std::vector<radurad::BackupHistoryRecord> history = History();
    std::vector<std::string> results;
    for (auto& r : history) results.push_back(r.item + ": " + r.result);
    EXPECT_EQ(results,
              (std::vector<std::string>{"System Parameter: Completed", "Owner Name 101: Completed",
                                        "Personal Greetings 101: Completed", "Mailbox Messages 102: Completed"}));
    ASSERT_EQ(Files().size(), 4u);
    // Each item starts its own clock: a file is named at the start its
    // history record gives, in the date and time form of the user's locale.
    std::multiset<std::string> named, started;
    for (const fs::path& p : Files()) {
        const std::string file = p.filename().string();
        const size_t at = file.rfind('_');
        ASSERT_NE(at, std::string::npos) << file;
        named.insert(file.substr(at + 1, 14));
    }
    for (const radurad::BackupHistoryRecord& r : history) {
        std::tm tm{};
        const char* end = strptime(r.start.c_str(), "%x %X", &tm);
        ASSERT_TRUE(end && *end == '\0') << "not in the locale's form: " << r.start;
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
        started.insert(stamp);
    }
    EXPECT_EQ(named, started);
    EXPECT_GT(std::set<std::string>(started.begin(), started.end()).size(), 1u) << "the items start one after another";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRaduradDoc_cpp8"));

    // The greetings go back; the unit asks for the mailbox's password, which
    // takes digits only.
    const fs::path greetings = FileStartingWith("PersonalGreetings_101_");
    ASSERT_FALSE(greetings.empty());
    unit->with([](unitsim::BackupUnitState& st) { st.restorePassword = "2468"; });
    bool asked = false;
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        Choose(d, 2853);  // Personal Greetings
        Grab(d, "restore_dialog");
        // The whole path shows.
        EXPECT_GE(d->File()->width(), 300);
        // The password may be asked before the monitor is seen: the
        // monitor is left to itself.
        OnNextModal(Accept);  // lines off-line
        OnModal<radurad::CRestorePasswordDlg>([&](radurad::CRestorePasswordDlg* ask) {
            asked = true;
            QLineEdit* edit = ask->Password();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            edit->setFocus();
            QTest::keyClicks(edit, "24a8");
            EXPECT_EQ(edit->text(), "24a8");
            auto* buttons = ask->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            const size_t before = Boxes().size();
            OnNextModal(Accept);  // digits only
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            ASSERT_EQ(Boxes().size(), before + 1);
            EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRestorePassword_cpp2"));
            EXPECT_TRUE(ask->isVisible());
            // No 17th character.
            edit->clear();
            QTest::keyClicks(edit, "12345678901234567");
            EXPECT_EQ(edit->text(), "1234567890123456");
            edit->clear();
            QTest::keyClicks(edit, "2468");
            OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });  // restored
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        PressOk(d, greetings);
    });
    EXPECT_TRUE(asked);
    const auto passwords = unit->with([](unitsim::BackupUnitState& st) { return st.passwordPackets; });
    ASSERT_EQ(passwords.size(), 1u);
    EXPECT_EQ(passwords[0], (Bytes{0x24, 0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    unit->with([](unitsim::BackupUnitState& st) { st.restorePassword.reset(); });
    Bytes file;
    ASSERT_TRUE(platform::readFile(greetings.string(), file, 1 << 24));
    const auto restored = unit->with([](unitsim::BackupUnitState& st) { return st.restored; });
    ASSERT_EQ(restored.count({4, 131, 101}), 1u);
    EXPECT_EQ(restored.at({4, 131, 101}), Bytes(file.begin() + 24, file.end()));
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));

    // Refused midway: the unit's reason is shown and nothing is kept.
    unit->with([](unitsim::BackupUnitState& st) {
        st.restored.clear();
        st.restoreRefuseAtPacket = 3;
        st.restoreRefusal = 7;
    });
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        Choose(d, 2853);
        OnNextModal(Accept);
        OnNextModal([](QWidget*) {});
        OnNextModal([](QWidget* w) { w->close(); });
        PressOk(d, greetings);
    });
    EXPECT_EQ(Boxes().back(), vmGetBackupErrorDescription(7).str());
    // The box says what the unit's code means, in the console's language.
    const std::string reason = ::text::GetSectionText("INCODE.OR.GLOBALS", "IDNewMessageErrorTable32");
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(Boxes().back().find(reason), std::string::npos) << Boxes().back();
    EXPECT_TRUE(unit->with([](unitsim::BackupUnitState& st) { return st.restored.empty(); }));
    EXPECT_EQ(Files().size(), 4u);
}

// A restore proven on the unit: the system parameters backed up, five
// mailboxes deleted and a setting changed and applied, the backup restored;
// the unit then holds again exactly what the backup read, and the console
// reads back from it the tables of the backup.
TEST_F(console_backupProgram, RestoringTheSystemParametersBringsBackDeletedMailboxesAndAChangedSetting) {
    const std::vector<std::string> gone = {"111", "112", "113", "114", "115"};
    // What the console reads over the link: a table whole.
    auto readBack = [this](uint32_t table) {
        CVMCmdRead read(table);
        CDataBuffer buffer;
        SPtr<CTransportEngine> t = Document()->Transport();
        EXPECT_TRUE(t);
        if (!t || t->ReadTable(&read, buffer, 10000) != 0) return Bytes{};
        return Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize());
    };
    const Bytes adminBefore = readBack(0), mailboxesBefore = readBack(1);
    ASSERT_FALSE(adminBefore.empty());
    ASSERT_FALSE(mailboxesBefore.empty());

    Backup({2}, {}, {});
    const fs::path file = FileStartingWith("SystemParameters200_");
    ASSERT_FALSE(file.empty());
    Bytes backup;
    ASSERT_TRUE(platform::readFile(file.string(), backup, 1 << 24));
    ASSERT_GT(backup.size(), 24u);
    backup.erase(backup.begin(), backup.begin() + 24);
    EXPECT_EQ(backup, unitsim::systemParameterImage(Unit())) << "the backup holds the unit's tables";

    // Five mailboxes deleted on the Mailboxes page, applied.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto rowOf = [page](const std::string& number) {
        controls::CGridModel& g = page->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    };
    for (const std::string& number : gone) {
        const int row = rowOf(number);
        std::string shown;
        for (int r = 0; r < page->logic().Grid().GetItemCount(); ++r)
            shown += page->logic().Grid().GetCellText(r, page->logic().Grid().ModelColumnOfDisplay(0)) + " ";
        ASSERT_GE(row, 0) << number << " not among " << shown;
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
    // The mailboxes that named them lose them, and the box says which.
    AnswerBox(::text::GetTranslatedText("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    // A setting changed on the System Parameters page, applied.
    auto* system = ShowSystemParametersPbxTab();
    ASSERT_NE(system, nullptr);
    const QModelIndex item = system->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen");
    ASSERT_TRUE(item.isValid());
    const QString value = item.siblingAtColumn(1).data().toString() == "4" ? "5" : "4";
    controls::CParametersTreeCtrl* tree = system->tree();
    tree->scrollTo(item);
    tree->setCurrentIndex(item);
    QApplication::processEvents();
    tree->ShowEditor(item);
    auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, value);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    CMailboxList changed;
    ASSERT_TRUE(ReadUnitMailboxes(changed));
    for (const std::string& number : gone) EXPECT_LT(changed.FindByNumber(number), 0) << number << " is deleted";
    ASSERT_NE(readBack(0), adminBefore) << "the setting reached the unit";
    ASSERT_NE(readBack(1), mailboxesBefore);

    // The backup restored from the Utility menu.
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        Choose(d, 2830);  // System Parameters
        OnNextModal(Accept);           // the lines go off line
        OnNextModal([](QWidget*) {});  // the monitor
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });  // restored
        PressOk(d, file);
    });
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.tableRestores; }), 1u);
    EXPECT_EQ(unitsim::systemParameterImage(Unit()), backup) << "the unit holds what the backup read";
    EXPECT_EQ(readBack(0), adminBefore);
    EXPECT_EQ(readBack(1), mailboxesBefore);
    CMailboxList restored;
    ASSERT_TRUE(ReadUnitMailboxes(restored));
    for (const std::string& number : gone) EXPECT_GE(restored.FindByNumber(number), 0) << number << " is back";
    // The console took the unit's administration table again.
    ASSERT_GE(adminBefore.size(), radurad::CRaduradDoc::kAdminSize);
    EXPECT_TRUE(std::equal(adminBefore.begin(), adminBefore.begin() + radurad::CRaduradDoc::kAdminSize,
                           Document()->AdminTable().begin()));
}

// A backup into a folder that takes no file: the console says so, naming
// the folder and the system's reason, before anything reaches the unit (the
// lines stay on line). Without root a folder without write rights shows it;
// root writes anywhere that rights decide, so it takes a folder of the
// kernel's that no one can make a file in.
TEST_F(console_backupProgram, BackupIntoAFolderThatTakesNoFileSendsNothingToTheUnit) {
    fs::path folder;
    if (::geteuid() != 0) {
        folder = dir / "locked";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    } else {
        folder = "/sys";
    }
    const int reason = radurad::BackupFolderWriteError(folder.string());
    if (reason == 0) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        GTEST_SKIP() << folder << " takes files here: no folder refuses them";
    }
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    ASSERT_TRUE(WaitIdle());
    // On a busy machine the answer closing the start's last exchange can
    // still be on its way: the count begins once the link has been quiet.
    size_t seen = Unit().transcript().size();
    auto quietSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] {
        const size_t now = Unit().transcript().size();
        if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(300);
    }, 10000));
    Unit().clearTranscript();
    std::string said;
    bool asked = false;
    OnModal<radurad::ManualBackupDialog>([&](radurad::ManualBackupDialog* d) {
        d->Folder()->setText(QString::fromStdString(folder.string()));
        TickOnly(d, {2});
        OnModal<QMessageBox>([&](QMessageBox* box) {
            said = box->text().toStdString();
            // The question whether the lines may go off line never comes.
            asked = said == ::text::GetTranslatedText("IDNewMessageLineOFLNAndRestore00");
            box->accept();
        });
        d->accept();
    });
    Command(radurad::cmd::kMakeBackup);
    ASSERT_TRUE(WaitIdle());
    if (::geteuid() != 0) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_FALSE(asked);
    EXPECT_NE(said.find(folder.string()), std::string::npos) << said;
    EXPECT_NE(said.find(platform::errorText(reason)), std::string::npos) << said;
    for (const unitsim::TranscriptEntry& e : Unit().transcript())
        EXPECT_FALSE(e.type == 0 || e.type == 3)
            << "a command reached the unit: type " << e.type << ", session " << e.session << ", "
            << e.payload.size() << " bytes, code 0x" << std::hex << e.code().value_or(0);
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupRequests; }), 0u);
    EXPECT_TRUE(History().empty());
}

// The restore dialog from the Utility menu: the item is an option of its
// tree (one at a time), the browse button lists that item's files, the
// file must hold the item, and the dialog stays open for the next item.
TEST_F(console_backupProgram, RestoreDialogRestoresOneChosenItemAfterAnother) {
    // Installed prompt 3 and the company name.
    Backup({3, 6, 15}, {}, {});
    const fs::path prompt3 = FileStartingWith("Prompt3_");
    const fs::path companyName = FileStartingWith("CompanyName_");
    std::string made;
    for (const fs::path& p : Files()) made += p.filename().string() + " ";
    ASSERT_FALSE(prompt3.empty()) << made;
    ASSERT_FALSE(companyName.empty()) << made;
    auto restored = [this] { return unit->with([](unitsim::BackupUnitState& st) { return st.restored; }); };
    auto boxes = [this] { return Boxes().size(); };
    constexpr uint32_t kNone = unitsim::kNoKey;

    // With a page open the command is refused and no dialog opens.
    ASSERT_TRUE(ShowPage(4));
    const std::string closePages = ::text::GetTranslatedText("IDMsgRaduradView_cpp15");
    AnswerBox(closePages, "IDOK");
    QAction* item = Window().action(radurad::cmd::kRestoreBackup);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(WaitFor([item] { return item->isEnabled(); }, 10000));
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kRestoreBackup));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), closePages);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());

    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        // Help opens the dialog's topic.
        {
            programtest::HelpRecorder help({"data/10.htm"});
            d->findChild<QPushButton*>("Help")->click();
            const std::vector<std::string> opened = help.Opened();
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].rfind("data/10.htm", 0), 0u) << opened[0];
        }
        // As opened: System Program, no file, OK disabled.
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2828});
        EXPECT_TRUE(d->File()->text().isEmpty());
        EXPECT_FALSE(d->OkButton()->isEnabled());
        // The headings have no check; checking anywhere leaves one item checked.
        EXPECT_FALSE(d->TreeModel()->flags(Node(d, 2827)) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(d->TreeModel()->flags(Node(d, 2851)) & Qt::ItemIsUserCheckable);
        Choose(d, 2858);  // Mailbox Messages
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2858});
        Choose(d, 2858);  // again: it stays the one checked
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2858});
        Choose(d, 2830);  // System Parameters
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2830});
        EXPECT_EQ(d->FileFilter(), ::text::GetTranslatedText("IDNewMessageRestoreBackupDlg00") +
                                       "SystemParameters200*.bkp)|SystemParameters200*.bkp|" +
                                       ::text::GetTranslatedText("IDNewMessageRestoreBackupDlg001") + "(*.*)|*.*||");
        Choose(d, 2839);  // Prompt 7
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2839});

        // Browse: the translated file dialog, in the backup folder, offering
        // the files of every installed prompt, then all files.
        QStringList filters;
        QString folder;
        int widerBy = 0;
        OnNextModal([&](QWidget* w) {
            auto* f = qobject_cast<text::QtMLFileDialog*>(w);
            ASSERT_NE(f, nullptr) << w->metaObject()->className();
            filters = f->nameFilters();
            folder = f->directory().absolutePath();
            // Room beyond its laid-out width for long translated names, and
            // centred over the window it was opened from (kept inside it when wider).
            widerBy = f->width() - f->sizeHint().width();
            const QWidget* from = f->parentWidget() ? f->parentWidget()->window() : nullptr;
            const QRect owner = from ? from->frameGeometry() : f->screen()->geometry();
            const QRect shown = f->frameGeometry();
            if (shown.width() <= owner.width())
                EXPECT_LE(std::abs(shown.center().x() - owner.center().x()), 1);
            else
                EXPECT_EQ(shown.left(), owner.left());
            if (shown.height() <= owner.height())
                EXPECT_LE(std::abs(shown.center().y() - owner.center().y()), 1);
            else
                EXPECT_EQ(shown.top(), owner.top());
            Grab(f, "restore_browse");
            // The user types the file's name in the folder shown.
            auto* name = f->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(prompt3.filename().string()));
            f->accept();
            EXPECT_FALSE(f->isVisible()) << f->selectedFiles().join(",").toStdString();
            if (f->isVisible()) f->reject();
        });
        QTest::mouseClick(d->Browse(), Qt::LeftButton);
        EXPECT_EQ(filters, (QStringList{
                               QString::fromStdString(::text::GetTranslatedText("IDNewMessageRestoreBackupDlg00")) +
                                   "Prompt*.bkp)",
                               QString::fromStdString(::text::GetTranslatedText("IDNewMessageRestoreBackupDlg001")) +
                                   " (*.*)"}));
        EXPECT_EQ(folder.toStdString(), fs::path(dir).string());
        EXPECT_GE(widerBy, 60);
        EXPECT_EQ(d->File()->text().toStdString(), prompt3.string());
        EXPECT_TRUE(d->OkButton()->isEnabled());

        // A path to nothing: refused, the dialog stays.
        size_t before = boxes();
        OnNextModal(Accept);
        PressOk(d, dir / "none.bkp");
        ASSERT_EQ(boxes(), before + 1);
        EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgrestorebackupdlg_cpp2"));
        EXPECT_TRUE(restored().empty());

        // The third prompt's file goes into the seventh prompt; the table is
        // read again, then the closing message.
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });  // lines off-line
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });  // restored
        PressOk(d, prompt3);
        EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));
        Bytes bytes;
        ASSERT_TRUE(platform::readFile(prompt3.string(), bytes, 1 << 24));
        EXPECT_EQ(restored(), (std::map<unitsim::BackupKey, Bytes>{
                                  {{3, 22, kNone}, Bytes(bytes.begin() + 24, bytes.end())}}));
        // Still open, with the same choice.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Checked(d), std::vector<int32_t>{2839});
        EXPECT_EQ(d->File()->text().toStdString(), prompt3.string());

        // The prompt's file does not hold the company name: refused before
        // the lines go off-line.
        Choose(d, 2844);  // Company Name
        before = boxes();
        OnNextModal(Accept);
        PressOk(d, prompt3);
        ASSERT_EQ(boxes(), before + 1);
        EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRaduradDoc_cpp50"));
        EXPECT_EQ(restored().size(), 1u);

        // Its own file goes.
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });
        PressOk(d, companyName);
        EXPECT_EQ(restored().count({3, 0, kNone}), 1u);
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(restored().size(), 2u);
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));
}

// The manual backup dialog (it holds the item tree) and the restore dialog
// can be resized and open again in the size their user gave them.
TEST_F(console_backupProgram, TheBackupAndRestoreDialogsOpenInTheSizeTheirUserLastGaveThem) {
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    const std::pair<uint32_t, const char*> dialogs[] = {{radurad::cmd::kMakeBackup, "ManualBackupDialog"},
                                                        {radurad::cmd::kRestoreBackup, "RestoreDialog"}};
    for (const auto& [command, name] : dialogs) {
        QSize given, reopened;
        OnNextModal([&, name = name](QWidget* w) {
            if (w->objectName() != name) {
                ADD_FAILURE() << "not the dialog " << name;
                w->close();
                return;
            }
            w->resize(w->size() + QSize(220, 160));
            QApplication::processEvents();
            given = w->size();
            w->close();
        });
        Command(command);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(given.isValid()) << name;
        OnNextModal([&](QWidget* w) {
            reopened = w->size();
            w->close();
        });
        Command(command);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(reopened, given) << name;
    }
}

// A right click on the item tree's scroll bars of the backup and the restore
// dialog shows no menu, neither the scroll bar's own nor the dialog's.
TEST_F(console_backupProgram, TheItemTreesScrollBarsShowNoContextMenu) {
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    const std::pair<uint32_t, const char*> dialogs[] = {{radurad::cmd::kMakeBackup, "ManualBackupDialog"},
                                                        {radurad::cmd::kRestoreBackup, "RestoreDialog"}};
    for (const auto& [command, name] : dialogs) {
        SCOPED_TRACE(name);
        int popups = -1, windowMenus = 0;
        OnNextModal([&](QWidget* w) {
            QAbstractScrollArea* tree = nullptr;
            if (auto* backup = qobject_cast<radurad::ManualBackupDialog*>(w)) tree = backup->Tree();
            if (auto* restore = qobject_cast<radurad::CRestoreBackupDlg*>(w)) tree = restore->Tree();
            if (!tree) {
                ADD_FAILURE() << "not the dialog";
                w->close();
                return;
            }
            popups = 0;
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(w, &QWidget::customContextMenuRequested, w, [&] { ++windowMenus; });
            QTimer closer;  // a menu that shows is counted and closed
            closer.setInterval(50);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    ++popups;
                    popup->close();
                }
            });
            closer.start();
            for (QScrollBar* bar : {tree->verticalScrollBar(), tree->horizontalScrollBar()}) {
                QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), bar->mapToGlobal(QPoint(3, 3)));
                QApplication::sendEvent(bar, &click);
            }
            QApplication::processEvents();
            w->close();
        });
        Command(command);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(popups, 0);
        EXPECT_EQ(windowMenus, 0);
    }
}

// The item tree shows each item's own tick: "Program" and "Installed prompt"
// start unticked (what is below them is saved only once they are ticked)
// under items that are all ticked, and neither shows partly ticked. Space on
// "Program" ticks it and unticks it again, and its items follow.
TEST_F(console_backupProgram, TheItemTreeShowsEachParentsOwnTick) {
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    namespace item = radurad::backup_item;
    bool seen = false;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<radurad::ManualBackupDialog*>(w);
        ASSERT_NE(d, nullptr);
        seen = true;
        QTreeWidget* tree = d->Tree();
        QApplication::processEvents();
        std::map<int, QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) items[(*it)->data(0, Qt::UserRole).toInt()] = *it;
        ASSERT_EQ(items.size(), static_cast<size_t>(item::kCount));
        const auto& nodes = radurad::BackupItemNodes();
        for (int parent : {item::kProgram, item::kInstalledPrompt}) {
            SCOPED_TRACE(nodes[static_cast<size_t>(parent)].key);
            EXPECT_EQ(items[parent]->checkState(0), Qt::Unchecked);
            for (int n = 0; n < item::kCount; ++n)
                if (nodes[static_cast<size_t>(n)].parent == parent) EXPECT_EQ(items[n]->checkState(0), Qt::Checked) << n;
        }
        for (const auto& [n, i] : items) EXPECT_NE(i->checkState(0), Qt::PartiallyChecked) << n;
        Grab(w, "backup_item_tree_ticks");
        QTreeWidgetItem* program = items[item::kProgram];
        // A click on its name (the first column) makes it the current item.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(tree->header()->sectionViewportPosition(0) + tree->columnWidth(0) / 2,
                                 tree->visualItemRect(program).center().y()));
        ASSERT_EQ(tree->currentItem(), program);
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_EQ(program->checkState(0), Qt::Checked);
        EXPECT_EQ(d->Tree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_EQ(program->checkState(0), Qt::Unchecked);
        EXPECT_FALSE(program->child(0)->flags() & Qt::ItemIsEnabled) << "unticked, its items are greyed";
        w->close();
    });
    Command(radurad::cmd::kMakeBackup);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(seen);
}

// Both dialogs choose their file or folder with the folder button: the
// skinned button that shows the folder picture.
TEST_F(console_backupProgram, BothDialogsBrowseWithTheFolderButton) {
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    const std::pair<uint32_t, const char*> dialogs[] = {{radurad::cmd::kMakeBackup, "BackupBrowse"},
                                                        {radurad::cmd::kRestoreBackup, "RestoreBrowse"}};
    for (const auto& [command, buttonName] : dialogs) {
        SCOPED_TRACE(buttonName);
        bool seen = false;
        OnNextModal([&, buttonName = std::string(buttonName), command = command](QWidget* w) {
            auto* browse = w->findChild<radurad::controls::CBrowseFolderButton*>(QString::fromStdString(buttonName));
            EXPECT_NE(browse, nullptr);
            seen = browse != nullptr;
            if (browse) {
                QApplication::processEvents();
                // The folder picture: more than the face's colour and the caption's.
                const QImage face = browse->grab().toImage();
                QSet<QRgb> colours;
                for (int y = 0; y < face.height(); ++y)
                    for (int x = 0; x < face.width(); ++x) colours.insert(face.pixel(x, y));
                EXPECT_GT(colours.size(), 4);
                Grab(w, buttonName + "_folder_button");
            }
            if (browse && command == radurad::cmd::kMakeBackup) {
                // The chooser names what it asks for above its folders and in its caption;
                // the folder chosen goes into the field.
                QString prompt, caption;
                reports::CBrowseForFolder::SetRunner([&](QFileDialog& chooser, QString& folder) {
                    prompt = chooser.labelText(QFileDialog::LookIn);
                    caption = chooser.windowTitle();
                    folder = QString::fromStdString(dir.string());
                    return true;
                });
                QTest::mouseClick(browse, Qt::LeftButton);
                reports::CBrowseForFolder::SetRunner({});
                EXPECT_EQ(prompt.toStdString(), ::text::GetTranslatedText("IDMessageManuallyBackupDlgCpp00"));
                EXPECT_EQ(caption.toStdString(), ::text::GetTranslatedText("IDMessageManuallyBackupDlgCpp01"));
                auto* folder = w->findChild<QLineEdit*>("BackupFolder");
                ASSERT_NE(folder, nullptr);
                EXPECT_EQ(folder->text().toStdString(), dir.string());
                auto* itemsLabel = w->findChild<QLabel*>("BackupItemsLabel");
                ASSERT_NE(itemsLabel, nullptr);
                EXPECT_EQ(itemsLabel->text().toStdString(), ::text::GetTranslatedText("IDS_ManualBackupItemLabel"));
                // The item tree carries the headings of every parameter tree.
                auto* items = w->findChild<QTreeWidget*>("BackupItems");
                ASSERT_NE(items, nullptr);
                EXPECT_EQ(items->headerItem()->text(0).toStdString(),
                          ::text::GetSectionText("ParametersTree", "IDParameter"));
                EXPECT_EQ(items->headerItem()->text(1).toStdString(),
                          ::text::GetSectionText("ParametersTree", "IDValue"));
                // Help opens the dialog's topic.
                programtest::HelpRecorder help({"data/10.htm"});
                auto* helpButton = w->findChild<QPushButton*>("Help");
                ASSERT_NE(helpButton, nullptr);
                QTest::mouseClick(helpButton, Qt::LeftButton);
                const std::vector<std::string> opened = help.Opened();
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened[0], "data/10.htm#pg50_200pg-te0077");
            }
            w->close();
        });
        Command(command);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(seen);
    }
}

// A long backup path chosen with Browse reads from its start, the whole path
// is in the field's tool tip, and the field grows with the dialog.
TEST_F(console_backupProgram, TheRestoreFileFieldShowsALongPathFromItsStart) {
    const fs::path folder = dir / "backups of the voice unit kept for the head office" / "December of this year";
    fs::create_directories(folder);
    const fs::path file = folder / "SystemParameters200_Backup_20261216151221.bkp";
    ASSERT_TRUE(platform::writeFileAtomic(file.string(), std::string_view("backup")));
    const QString path = QString::fromStdString(file.string());
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        QLineEdit* field = d->File();
        EXPECT_GE(field->width(), 300);
        OnNextModal([&](QWidget* w) {
            auto* f = qobject_cast<text::QtMLFileDialog*>(w);
            ASSERT_NE(f, nullptr) << w->metaObject()->className();
            // The user goes to the folder and types the file's name.
            f->setDirectory(QString::fromStdString(folder.string()));
            auto* name = f->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file.filename().string()));
            f->accept();
            if (f->isVisible()) f->reject();
        });
        QTest::mouseClick(d->Browse(), Qt::LeftButton);
        ASSERT_EQ(field->text(), path);
        EXPECT_EQ(field->cursorPosition(), 0);
        EXPECT_EQ(field->toolTip(), path);
        Grab(d, "restore_long_path");

        // Typed at its end, then left: it reads from its start again.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->cursorPosition(), path.size() - 1);
        d->Tree()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(field->cursorPosition(), 0);
        EXPECT_EQ(field->toolTip(), path.chopped(1));

        // The dialog is resizable and the field takes the width it gains.
        EXPECT_LT(d->minimumWidth(), d->maximumWidth());
        const int before = field->width();
        d->resize(d->width() + 300, d->height());
        QApplication::processEvents();
        EXPECT_GE(field->width(), before + 250);
    });
}

TEST_F(console_backupProgram, CancelledBackupLeavesNoFileAndARecord) {
    // The unit holds the item after its first data packet: the transfer is
    // under way when Cancel is clicked, and only then does the item go on.
    unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = true; });
    Backup({0}, {}, {}, [this](QWidget* w) {
        auto* timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, w, [this, w, timer] {
            auto* cancel = w->findChild<QPushButton*>("MonitorCancel");
            const bool held = unit->with([](unitsim::BackupUnitState& st) { return st.heldBackupTransfers > 0; });
            if (!held || !cancel || !cancel->isEnabled()) return;
            timer->stop();
            cancel->click();
            unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = false; });
        });
        timer->start(5);
    });
    EXPECT_TRUE(Files().empty());
    const auto history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].result, "Abandoned");
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRaduradDoc_cpp9"));
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupCancels; }), 1u);
}

// The unit prepares the item for half a minute: the monitor's notice names
// the item and counts the wait, with Cancel; Cancel ends the run at once,
// the unit is told, no file remains and the history says "Abandoned".
TEST_F(console_backupProgram, CancelWhileTheUnitPreparesEndsAtOnce) {
    unit->with([](unitsim::BackupUnitState& st) { st.prepareMs = 30000; });
    QString preparing;
    bool cancelShown = false;
    const auto started = std::chrono::steady_clock::now();
    Backup({0}, {}, {}, [&](QWidget* w) {
        auto* timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, w, [&, w, timer] {
            auto* line = w->findChild<QLabel*>("MonitorPreparing");
            auto* cancel = w->findChild<QPushButton*>("MonitorCancel");
            if (!line || !line->isVisible() || !cancel || !cancel->isVisible() || !cancel->isEnabled()) return;
            timer->stop();
            preparing = line->text();
            cancelShown = true;
            Grab(w, "backup_monitor_preparing");
            cancel->click();
        });
        timer->start(5);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "the run waited for the unit";
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(preparing.contains("System Program")) << preparing.toStdString();
    EXPECT_TRUE(Files().empty());
    const auto history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].result, "Abandoned");
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRaduradDoc_cpp9"));
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.cancelledPreparations; }), 1u);
}

// The wizard's choices belong to their document: a document made where a
// closed one lived starts with none of them.
TEST_F(console_backupProgram, TheWizardSelectionEndsWithItsDocument) {
    std::optional<radurad::CRaduradDoc> doc;
    doc.emplace(radurad::DefaultDocumentServices(nullptr, nullptr));
    radurad::CRaduradDoc* first = &*doc;
    radurad::WizardSelection(*doc).folder = dir.string();
    radurad::WizardSelection(*doc).flags[2] = 1;
    EXPECT_EQ(radurad::WizardSelection(*Document()).folder, "") << "another document's choices";
    doc.reset();
    doc.emplace(radurad::DefaultDocumentServices(nullptr, nullptr));
    ASSERT_EQ(&*doc, first) << "made at the same address";
    EXPECT_EQ(radurad::WizardSelection(*doc), radurad::CBackupSelection{});
}

// While the monitor is shown the document passes it each notification of
// the run in operation state 4: the seconds of the run, which go through the
// main window's backup-monitor timer and the document, move its elapsed
// time, and so does a second given to the document; after the run the
// state is left.
TEST_F(console_backupProgram, TheDocumentPassesTheRunsNotificationsToTheMonitor) {
    unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = true; });
    bool ticked = false, reached = false;
    Backup({0}, {}, {}, [&](QWidget* w) {
        auto* monitor = qobject_cast<radurad::BackupMonitorDialog*>(w);
        ASSERT_NE(monitor, nullptr);
        auto* timer = new QTimer(w);
        auto first = std::make_shared<std::optional<uint32_t>>();
        auto since = std::make_shared<QElapsedTimer>();
        QObject::connect(timer, &QTimer::timeout, w, [&, monitor, timer, first, since] {
            radurad::CRaduradDoc* doc = Document();
            const bool held = unit->with([](unitsim::BackupUnitState& st) { return st.heldBackupTransfers > 0; });
            if (!held || !doc || doc->GetOperationState() != radurad::opstate::kFullProgress) return;
            const uint32_t seconds = monitor->Monitor().ElapsedSeconds();
            if (!*first) {
                *first = seconds;
                since->start();
                return;
            }
            ticked = seconds != **first;
            if (!ticked && since->elapsed() < 5000) return;
            timer->stop();
            const uint32_t now = monitor->Monitor().ElapsedSeconds();
            doc->OnPCNotification({6, 0});
            reached = monitor->Monitor().ElapsedSeconds() == (now + 1) % 60;
            unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = false; });
        });
        timer->start(5);
    });
    EXPECT_TRUE(ticked) << "no second of the run reached the monitor";
    EXPECT_TRUE(reached);
    EXPECT_NE(Document()->GetOperationState(), radurad::opstate::kFullProgress);
}

// The monitor: the notice alone in a smaller window while the unit prepares,
// then the details with the progress text; Cancel puts the cancelling text in
// its place; the elapsed time counts on past a day.
TEST_F(console_backupProgram, TheMonitorShowsItsTwoLayoutsProgressAndCancel) {
    // The unit takes a while to prepare: the notice shows meanwhile. It then
    // holds the item after its first data packet, so the transfer is under
    // way, its progress shown, when Cancel is clicked, however busy the
    // machine: only then does the item go on.
    radurad::AppProfile().WriteProfileString("Settings\\Backup", "ReadyDelay", "1500");
    unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = true; });
    std::set<int> waitHeights, detailHeights;
    bool iconHidden = false, switched = false;
    std::optional<bool> firstLayout;
    int worstOffCentre = 0;
    QString progress, cancelling;
    std::string elapsed, expectedElapsed;
    Backup({0}, {}, {}, [&](QWidget* w) {
        auto* monitor = qobject_cast<radurad::BackupMonitorDialog*>(w);
        ASSERT_NE(monitor, nullptr);
        auto* timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, w, [&, monitor] {
            const bool detail = !monitor->findChild<QWidget*>("MonitorNotice")->isVisible();
            (detail ? detailHeights : waitHeights).insert(monitor->height());
            // Both layouts show the run's picture and stand in the middle of the main window.
            if (monitor->isVisible())
                iconHidden = iconHidden || !monitor->findChild<QLabel*>("MonitorIcon")->isVisible();
            // (The window opens where the platform puts it; a change of layout centres it.)
            if (!firstLayout) firstLayout = detail;
            if (monitor->isVisible() && (switched = switched || *firstLayout != detail)) {
                const QPoint off = monitor->frameGeometry().center() - Window().frameGeometry().center();
                worstOffCentre = std::max(worstOffCentre, off.manhattanLength());
            }
            auto* cancel = monitor->findChild<QPushButton*>("MonitorCancel");
            const bool held = unit->with([](unitsim::BackupUnitState& st) { return st.heldBackupTransfers > 0; });
            if (monitor->Monitor().Closing() || !detail || !cancel->isEnabled() || !held ||
                !monitor->TitleText().contains("%)"))
                return;
            progress = monitor->TitleText();
            cancel->click();
            unit->with([](unitsim::BackupUnitState& st) { st.holdBackupData = false; });
            if (!monitor->Monitor().Closing()) return;  // the item ended first: the next one
            cancelling = monitor->TitleText();
            // 25 hours, 2 minutes and 3 seconds more of the run's ticks.
            const std::string before = monitor->Monitor().ElapsedText();
            const int seconds = std::stoi(before.substr(before.size() - 8, 2)) * 3600 +
                                std::stoi(before.substr(before.size() - 5, 2)) * 60 +
                                std::stoi(before.substr(before.size() - 2, 2));
            for (int i = 0; i < 25 * 3600 + 2 * 60 + 3; ++i) monitor->OnElapsedSecond();
            elapsed = monitor->Monitor().ElapsedText();
            const int total = seconds + 25 * 3600 + 2 * 60 + 3;
            expectedElapsed = radurad::CMonitorBackup::ElapsedLine(total / 3600, total / 60 % 60, total % 60);
        });
        timer->start(5);
    });
    EXPECT_EQ(elapsed, expectedElapsed);
    EXPECT_EQ(elapsed.rfind(::text::GetTranslatedText("IDMessageMonitorBackupCpp01") + " 25:02:0", 0), 0u) << elapsed;
    ASSERT_FALSE(waitHeights.empty());
    ASSERT_FALSE(detailHeights.empty());
    EXPECT_LT(*waitHeights.rbegin(), *detailHeights.begin()) << "the wait layout is the smaller window";
    EXPECT_FALSE(iconHidden);
    EXPECT_LE(worstOffCentre, 2);
    EXPECT_TRUE(progress.contains("%)")) << progress.toStdString();
    EXPECT_EQ(cancelling.toStdString(), ::text::GetTranslatedText("IDMessageMonitorBackupCpp00"));
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDMsgRaduradDoc_cpp9"));
}

// Each restore leaves one record in the backups' history, done or refused,
// with its item and result; the Backup History dialog lists them.
TEST_F(console_backupProgram, EachRestoreLeavesARecordInTheBackupHistory) {
    Backup({2}, {}, {});
    ASSERT_EQ(History().size(), 1u);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = Files().front();
    // Restored, then refused by the unit at its first data packet.
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        Choose(d, 2830);  // System Parameters
        OnNextModal(Accept);           // the lines go off line
        OnNextModal([](QWidget*) {});  // the monitor
        OnModal<QMessageBox>([](QMessageBox* b) { Accept(b); });  // restored
        PressOk(d, file);
    });
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp13"));
    unit->with([](unitsim::BackupUnitState& st) {
        st.restoreRefuseAtPacket = 1;
        st.restoreRefusal = 7;
    });
    WithRestoreDialog([&](radurad::CRestoreBackupDlg* d) {
        Choose(d, 2830);
        OnNextModal(Accept);
        OnNextModal([](QWidget*) {});
        OnModal<QMessageBox>([](QMessageBox* b) { b->close(); });  // the unit's reason
        PressOk(d, file);
    });
    EXPECT_EQ(Boxes().back(), vmGetBackupErrorDescription(7).str());

    const std::vector<radurad::BackupHistoryRecord> history = History();
    ASSERT_EQ(history.size(), 3u);
    std::vector<std::string> results;
    for (auto& r : history) results.push_back(r.item + ": " + r.result);
    EXPECT_EQ(results, (std::vector<std::string>{"System Parameter: Completed", "Restore System Parameter: Completed",
                                                 "Restore System Parameter: " + radurad::BackupErrorResult(7)}));
    for (size_t i = 1; i < 3; ++i) {
        // A run's name as the backups' (its 14 digits), a start and a time taken.
        EXPECT_EQ(history[i].description.rfind(radurad::CHistoryDatabase::kStoredPrefix, 0), 0u);
        EXPECT_EQ(history[i].description.size(), std::string(radurad::CHistoryDatabase::kStoredPrefix).size() + 14);
        EXPECT_FALSE(history[i].start.empty());
        EXPECT_NE(history[i].elapsed.find(" h "), std::string::npos);
    }

    // The Backup History dialog, from its menu item, shows them in words.
    std::vector<std::array<std::string, 5>> rows;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<radurad::BackupHistoryDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (int r = 0; r < d->Model()->rowCount(); ++r) rows.push_back(d->Model()->Row(r));
        Grab(d, "backup_history_restores");
        d->accept();
    });
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kBackupHistory));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(rows.size(), 3u);
    const std::string restoredItem = ::text::FormatTranslatedText(
        "IDS_HistoryRestoredItem", {::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp26")});
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i][1], restoredItem);
        EXPECT_EQ(rows[i][2], radurad::GetHistoryResultText(history[i].result));
    }
    EXPECT_EQ(rows[1][2], radurad::GetHistoryResultText(radurad::backup_result::kCompleted));
    EXPECT_NE(rows[2][2], rows[1][2]);
}

TEST_F(console_backupProgram, HistoryDialogListsExportsAndClears) {
    Backup({2, 15}, {}, {});
    ASSERT_EQ(History().size(), 2u);
    const fs::path exported = dir / "history.txt";
    int rows = -1;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<radurad::BackupHistoryDialog*>(w);
        ASSERT_NE(d, nullptr);
        rows = d->Model()->rowCount();
        // The skin dressed the dialog, but Export and Clear keep the plain button look.
        EXPECT_NE(radurad::controls::SkinKindOf(d->findChild<QPushButton*>("HistoryClose")),
                  radurad::controls::SkinKind::None);
        for (const char* plain : {"HistoryExport", "HistoryClear"})
            EXPECT_EQ(radurad::controls::SkinKindOf(d->findChild<QPushButton*>(plain)),
                      radurad::controls::SkinKind::None)
                << plain;
        Grab(d, "backup_history");
        {
            // Help opens the dialog's topic.
            programtest::HelpRecorder help({"data/10.htm"});
            QTest::mouseClick(d->findChild<QPushButton*>("Help"), Qt::LeftButton);
            EXPECT_EQ(help.Opened(), std::vector<std::string>{"data/10.htm#pg50_200pg-te0077"});
        }
        EXPECT_TRUE(d->ExportTo(exported.string()));
        OnNextModal([](QWidget* box) {
            auto* b = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(b, nullptr);
            Accept(box);
        });
        QTimer::singleShot(0, d, [d] {
            d->findChild<QPushButton*>("HistoryClear")->click();
            d->accept();
        });
    });
    Command(radurad::cmd::kBackupHistory);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(rows, 2);
    std::string exportedText;
    ASSERT_TRUE(platform::readTextFile(exported.string(), exportedText, 1 << 20));
    EXPECT_EQ(std::count(exportedText.begin(), exportedText.end(), '\n'), 2);
    EXPECT_NE(exportedText.find(::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp26")), std::string::npos);
    EXPECT_EQ(History().size(), 0u) << "cleared after the confirmation";
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_HistoryClearAsk"));
}

TEST_F(console_backupProgram, HistoryDialogExportPathColumnsAndButtons) {
    // No records: an empty list, Export and Clear off; the titles are the
    // dialog's keys.
    radurad::AppProfile().WriteProfileString("SettingsBackup", "RestoreFolder", nullptr);
    bool emptyChecked = false;
    OnModal<radurad::BackupHistoryDialog>([&](radurad::BackupHistoryDialog* d) {
        EXPECT_EQ(d->Model()->rowCount(), 0);
        EXPECT_FALSE(d->ExportButton()->isEnabled());
        EXPECT_FALSE(d->ClearButton()->isEnabled());
        EXPECT_TRUE(d->PathField()->text().isEmpty());
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(d->Table()->model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                      ::text::GetTranslatedText("IDMessageBackupHistoryDlgCpp0" + std::to_string(c + 2)));
        emptyChecked = true;
        d->reject();
    });
    Command(radurad::cmd::kBackupHistory);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(emptyChecked);

    Backup({2, 15}, {}, {});
    ASSERT_EQ(History().size(), 2u);
    const fs::path exported = dir / "history export.txt";
    radurad::AppProfile().WriteProfileString("SettingsBackup", "RestoreFolder", exported.string().c_str());
    size_t boxesBefore = 0;
    OnModal<radurad::BackupHistoryDialog>([&](radurad::BackupHistoryDialog* d) {
        EXPECT_TRUE(d->ExportButton()->isEnabled());
        EXPECT_TRUE(d->ClearButton()->isEnabled());
        EXPECT_EQ(d->PathField()->text().toStdString(), exported.string()) << "the path of the last export";
        // An empty path: the message, focus on the field, nothing written.
        d->PathField()->clear();
        boxesBefore = Boxes().size();
        OnNextModal([](QWidget* box) { Accept(box); });
        QTimer::singleShot(0, d, [d, exported] {
            d->ExportButton()->click();
            EXPECT_FALSE(fs::exists(exported));
            // The path typed is kept for the next time before the file is written.
            d->PathField()->setText(QString::fromStdString(exported.string()));
            d->ExportButton()->click();
            d->accept();
        });
    });
    Command(radurad::cmd::kBackupHistory);
    ASSERT_TRUE(WaitIdle());
    ASSERT_GT(Boxes().size(), boxesBefore);
    EXPECT_EQ(Boxes()[boxesBefore], ::text::GetTranslatedText("IDMessageBackupHistoryDlgCpp09"));
    std::string text;
    ASSERT_TRUE(platform::readTextFile(exported.string(), text, 1 << 20));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(radurad::AppProfile().GetProfileString("SettingsBackup", "RestoreFolder", ""), exported.string());
}

TEST_F(console_backupProgram, HistoryBeyondItsBoundIsRefusedWithAMessage) {
    // A sparse history file of 4 GiB: the dialog opens at once with no rows
    // and says why; the file is left as it is.
    const std::string path = radurad::BackupHistoryStore().Path();
    {
        std::ofstream(path, std::ios::binary | std::ios::app).put(' ');
    }
    fs::resize_file(path, uintmax_t{4} << 30);
    int rows = -1;
    bool clearOn = false, exportOn = true;
    OnNextModal([](QWidget* box) { Accept(box); });  // the message comes first
    OnModal<radurad::BackupHistoryDialog>([&](radurad::BackupHistoryDialog* d) {
        rows = d->Model()->rowCount();
        clearOn = d->ClearButton()->isEnabled();
        exportOn = d->ExportButton()->isEnabled();
        d->reject();
    });
    Command(radurad::cmd::kBackupHistory);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(clearOn) << "the user can start a new history";
    EXPECT_FALSE(exportOn);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().rfind(::text::GetTranslatedText("IDMsgBackupHistoryTooLarge").substr(0, 20), 0), 0u)
        << Boxes().back();
    EXPECT_EQ(fs::file_size(path), uintmax_t{4} << 30);
    radurad::BackupHistoryStore().Clear();
}

TEST_F(console_backupProgram, ScheduleDueThisMinuteRunsByItself) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_sec >= 50) {  // not across a minute's end
        WaitFor([] { return false; }, (61 - tm.tm_sec) * 1000);
        now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    radurad::CBackupScheduleEntry entry;
    entry.SetDescription("Schedule_Nightly");
    radurad::CBackupSelection selection;
    selection.folder = dir.string();
    selection.flags[2] = 1;
    entry.SetSelection(selection);
    entry.SetSchedule(radurad::BackupSchedule::kDaily, {},
                      radurad::MakeScheduleTime(1899, 12, 30, tm.tm_hour, tm.tm_min), 0);
    // Item files of the names the run may take (they carry the second) exist
    // already: the run overwrites its own without asking anyone.
    const std::vector<radurad::BackupItemRef> items = radurad::SelectedBackupItems(selection);
    ASSERT_EQ(items.size(), 1u);
    const std::string old = "older file";
    for (int second = tm.tm_sec; second < 60; ++second) {
        std::tm at = tm;
        at.tm_sec = second;
        const std::string name = radurad::BuildBackupItemFileName(items[0].kind, items[0].item, items[0].mailbox, at);
        ASSERT_TRUE(platform::writeFileAtomic(dir.string() + name, std::string_view(old)));
    }
    const size_t existing = Files().size();
    std::string question;
    OnNextModal([&](QWidget* w) {
        question = qobject_cast<QMessageBox*>(w)->text().toStdString();
        Accept(w);
    });
    OnNextModal(Accept);           // the lines go off-line
    OnNextModal([](QWidget*) {});  // the monitor
    const uint64_t serial = Document()->Schedules().AddBackupSchedule(entry);
    // The runner ends while both lists are empty; the wizard's Finish starts it again.
    if (!Document()->SchedulerRunning()) Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return History().size() == 1; }, 20000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(question.find("Schedule_Nightly"), std::string::npos) << question;
    for (const std::string& box : Boxes())
        EXPECT_NE(box, ::text::GetTranslatedText("IDMsgBackupOverwrite")) << "no question on a scheduled run";
    EXPECT_EQ(Files().size(), existing) << "the item file of its second was overwritten";
    int rewritten = 0;
    for (const fs::path& file : Files()) {
        std::string bytes;
        ASSERT_TRUE(platform::readTextFile(file.string(), bytes, 1 << 24));
        if (bytes != old) ++rewritten;
    }
    EXPECT_EQ(rewritten, 1);
    EXPECT_EQ(History()[0].result, "Completed");
    EXPECT_EQ(History()[0].description, "ManuallyBackup_Nightly");
    uint32_t result = 99;
    radurad::ScheduleTime next;
    ASSERT_TRUE(WaitFor(
        [&] {
            Document()->Schedules().WithBackupEntry(serial, [&](radurad::CBackupScheduleEntry& e) {
                result = e.ResultCode();
                next = e.NextRun();
            });
            return result == 0;
        },
        5000));
    radurad::DateParts n;
    ASSERT_TRUE(radurad::SplitScheduleTime(next, n));
    EXPECT_GT(next.value, radurad::LocalScheduleTime(std::time(nullptr)).value) << "the next run lies ahead";
    EXPECT_EQ(n.hour, tm.tm_hour);
    EXPECT_EQ(n.minute, tm.tm_min);
    EXPECT_TRUE(platform::fileExists(radurad::CRaduradDoc::BackupSchedulesPath())) << "the result is kept";
    // The next test's console starts without it (it would be a missed run tomorrow).
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

// A schedule's run keeps the time its monitor counted, also when the run
// fails: the time its question stood open is not the run's.
TEST_F(console_backupProgram, ScheduleKeepsTheMonitorsTimeOfAFailedRun) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_sec >= 40) {  // the run stays inside its minute
        WaitFor([] { return false; }, (61 - tm.tm_sec) * 1000);
        now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    // The system parameters take a while and complete; the messages of
    // mailbox 101 are refused, which fails the run.
    radurad::AppProfile().WriteProfileString("Settings\\Backup", "ReadyDelay", "2500");
    unit->with([](unitsim::BackupUnitState& st) { st.refusals[{5, kNoKey, 101}] = 5; });
    radurad::CBackupScheduleEntry entry;
    entry.SetDescription("Schedule_Refused");
    radurad::CBackupSelection selection;
    selection.folder = dir.string();
    selection.flags[2] = 1;
    selection.flags[29] = 1;
    selection.mailboxes2 = {101};
    entry.SetSelection(selection);
    entry.SetResultCode(3);
    entry.SetSchedule(radurad::BackupSchedule::kDaily, {},
                      radurad::MakeScheduleTime(1899, 12, 30, tm.tm_hour, tm.tm_min), 0);
    OnNextModal([this](QWidget* w) {
        WaitFor([] { return false; }, 5000);  // the user reads the question
        Accept(w);
    });
    OnNextModal(Accept);           // the lines go off-line
    OnNextModal([](QWidget*) {});  // the monitor
    OnNextModal(Accept);           // the end message
    const uint64_t serial = Document()->Schedules().AddBackupSchedule(entry);
    if (!Document()->SchedulerRunning()) Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return History().size() == 2; }, 30000)) << History().size();
    ASSERT_TRUE(WaitIdle());
    uint32_t result = 99, seconds = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Document()->Schedules().WithBackupEntry(serial, [&](radurad::CBackupScheduleEntry& e) {
                result = e.ResultCode();
                seconds = e.Hours() * 3600 + e.Minutes() * 60 + e.Seconds();
            });
            return result == 1;
        },
        5000))
        << result;
    EXPECT_EQ(History()[1].result, "Error(0x00000005)");
    EXPECT_GE(seconds, 2u) << "the monitor's time of the failed run";
    EXPECT_LT(seconds, 6u) << "without the question's five seconds";
    unit->with([](unitsim::BackupUnitState& st) { st.refusals.clear(); });
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

// Two schedules due in the same minute, and a third falling due while the
// first runs, give one question: after its Yes the others run without one.
TEST_F(console_backupProgram, SchedulesDueTogetherOrDuringARunAskOnce) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_sec >= 40) {  // all three runs inside this minute
        WaitFor([] { return false; }, (61 - tm.tm_sec) * 1000);
        now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    radurad::CBackupSelection selection;
    selection.folder = dir.string();
    selection.flags[2] = 1;
    auto entry = [&](const char* description, int hour) {
        radurad::CBackupScheduleEntry e;
        e.SetDescription(description);
        e.SetSelection(selection);
        e.SetResultCode(3);  // not run yet
        e.SetSchedule(radurad::BackupSchedule::kDaily, {}, radurad::MakeScheduleTime(1899, 12, 30, hour, tm.tm_min),
                      0);
        return e;
    };
    const std::string question = ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp46");
    const std::string offline = ::text::GetTranslatedText("IDNewMessageLineOFLNAndRestore00");
    auto box = [](const std::string& text) {
        return [text](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            return b && b->text().toStdString().rfind(text, 0) == 0;
        };
    };
    auto monitor = [](QWidget* w) { return qobject_cast<radurad::BackupMonitorDialog*>(w) != nullptr; };
    uint64_t later = 0;
    bool laterPending = false;
    OnNextModalThat(box(question), Accept);
    OnNextModalThat(box(offline), Accept);
    OnNextModalThat(monitor, [&](QWidget*) {
        // The third schedule falls due while the first runs.
        Document()->Schedules().WithBackupEntry(later, [&](radurad::CBackupScheduleEntry& e) {
            e.SetSchedule(radurad::BackupSchedule::kDaily, {},
                          radurad::MakeScheduleTime(1899, 12, 30, tm.tm_hour, tm.tm_min), 0);
        });
        laterPending = WaitFor(
            [&] {
                bool pending = false;
                Document()->Schedules().WithBackupEntry(
                    later, [&](radurad::CBackupScheduleEntry& e) { pending = e.pending != 0; });
                return pending;
            },
            10000);
    });
    for (int run = 0; run < 2; ++run) {
        OnNextModalThat(box(offline), Accept);
        OnNextModalThat(monitor, [](QWidget*) {});
    }
    later = Document()->Schedules().AddBackupSchedule(entry("Schedule_Later", (tm.tm_hour + 2) % 24));
    const uint64_t first = Document()->Schedules().AddBackupSchedule(entry("Schedule_First", tm.tm_hour));
    const uint64_t second = Document()->Schedules().AddBackupSchedule(entry("Schedule_Second", tm.tm_hour));
    if (!Document()->SchedulerRunning()) Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return History().size() == 3; }, 40000)) << History().size();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(laterPending) << "the third schedule fell due during the first run";
    int questions = 0;
    for (const std::string& shown : Boxes())
        if (shown.rfind(question, 0) == 0) ++questions;
    EXPECT_EQ(questions, 1);
    // Every entry has its result, and the runner's messages for the two taken
    // without a question end nothing twice.
    for (uint64_t serial : {first, second, later}) {
        uint32_t result = 99;
        ASSERT_TRUE(WaitFor(
            [&] {
                Document()->Schedules().WithBackupEntry(serial,
                                                        [&](radurad::CBackupScheduleEntry& e) { result = e.ResultCode(); });
                return result == 0;
            },
            5000))
            << serial << " " << result;
    }
    ASSERT_TRUE(WaitFor([&] { return Document()->Schedules().BackupsInProgress() == 0; }, 5000));
    EXPECT_TRUE(Document()->Schedules().PendingBackups().empty());
    for (const radurad::BackupHistoryRecord& r : History()) EXPECT_EQ(r.result, "Completed");
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

// Two schedules due together: No to the question about the first records it
// as declined with its next run ahead, no backup and no history; the same
// question then comes for the second, whose Yes runs it.
TEST_F(console_backupProgram, ADeclinedScheduleIsRecordedAndTheNextIsAsked) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_sec >= 40) {  // both inside this minute
        WaitFor([] { return false; }, (61 - tm.tm_sec) * 1000);
        now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    radurad::CBackupSelection selection;
    selection.folder = dir.string();
    selection.flags[2] = 1;
    auto entry = [&](const char* description) {
        radurad::CBackupScheduleEntry e;
        e.SetDescription(description);
        e.SetSelection(selection);
        e.SetResultCode(3);  // not run yet
        e.SetSchedule(radurad::BackupSchedule::kDaily, {},
                      radurad::MakeScheduleTime(1899, 12, 30, tm.tm_hour, tm.tm_min), 0);
        return e;
    };
    const std::string question = ::text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp46");
    std::vector<std::string> asked;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        asked.push_back(box->text().toStdString());
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole) no = b;
        ASSERT_NE(no, nullptr);
        QTest::mouseClick(no, Qt::LeftButton);
    });
    OnNextModal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) asked.push_back(box->text().toStdString());
        Accept(w);
    });
    OnNextModal(Accept);           // the lines go off-line
    OnNextModal([](QWidget*) {});  // the monitor
    const uint64_t first = Document()->Schedules().AddBackupSchedule(entry("Schedule_Declined"));
    const uint64_t second = Document()->Schedules().AddBackupSchedule(entry("Schedule_Taken"));
    if (!Document()->SchedulerRunning()) Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return History().size() == 1; }, 30000)) << History().size();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(asked, (std::vector<std::string>{question + "Schedule_Declined", question + "Schedule_Taken"}));
    EXPECT_EQ(History()[0].result, "Completed");
    const double at = radurad::LocalScheduleTime(std::time(nullptr)).value;
    for (const std::pair<uint64_t, uint32_t>& want : {std::pair{first, 2u}, std::pair{second, 0u}}) {
        const uint64_t serial = want.first;
        const uint32_t code = want.second;
        SCOPED_TRACE(code);
        uint32_t result = 99;
        radurad::ScheduleTime next;
        ASSERT_TRUE(WaitFor(
            [&] {
                Document()->Schedules().WithBackupEntry(serial, [&](radurad::CBackupScheduleEntry& e) {
                    result = e.ResultCode();
                    next = e.NextRun();
                });
                return result == code;
            },
            5000))
            << result;
        EXPECT_GT(next.value, at) << "the next run lies ahead";
    }
    ASSERT_TRUE(WaitFor([&] { return Document()->Schedules().BackupsInProgress() == 0; }, 5000));
    EXPECT_TRUE(Document()->Schedules().PendingBackups().empty());
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

}  // namespace

namespace {

class console_backupWizardProgram : public console_backupProgram {};

// The schedule wizard makes a schedule due in the next minute: the mailbox
// messages of one mailbox chosen on the messages page and the system
// parameters. Finish hands it to the document, which runs it by itself.
TEST_F(console_backupWizardProgram, WizardScheduleRunsByItselfAndIsListed) {
    namespace item = radurad::backup_item;
    using W = radurad::BackupScheduleWizard;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_sec >= 50) {  // the wizard is done well before the minute ends
        WaitFor([] { return false; }, (61 - tm.tm_sec) * 1000);
        now = std::time(nullptr);
    }
    const std::time_t due = now + 60;
    localtime_r(&due, &tm);
    ASSERT_TRUE(Document()->EnsureGroupRead(0));  // the wizard's mailboxes
    bool finished = false;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        ASSERT_EQ(wiz->CurrentPage(), W::kDataPage);
        EXPECT_FALSE(wiz->BackButton()->isEnabled());
        // An empty folder keeps the data page.
        wiz->Folder()->clear();
        OnNextModal(Accept);
        wiz->NextButton()->click();
        EXPECT_EQ(wiz->CurrentPage(), W::kDataPage);

        wiz->Folder()->setText(QString::fromStdString(dir.string()));
        radurad::BackupItemTreeWidget* tree = wiz->DataTree();
        for (int node : {item::kSystemPrompts, item::kMailboxPrompts}) tree->UserSetChecked(node, false);
        EXPECT_FALSE(tree->Item(item::kInstalledPrompt)->flags() & Qt::ItemIsEnabled) << "under an unticked item";
        tree->ActivateValue(item::kMailboxMessages);  // the mailboxes chosen on their page
        Grab(wiz, "schedule_wizard_data");
        wiz->NextButton()->click();
        ASSERT_EQ(wiz->CurrentPage(), W::kMessagesPage);

        QTreeWidget* list = wiz->MailboxList(W::kMessagesPage);
        // A click on a heading orders the rows by it, a second click the other way round.
        auto column = [list](int c) {
            std::vector<std::string> out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                std::string t = list->topLevelItem(i)->text(c).toStdString();
                for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                out.push_back(t);
            }
            return out;
        };
        auto clickHeading = [list](int c) {
            QHeaderView* header = list->header();
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        ASSERT_GE(list->topLevelItemCount(), 3);
        clickHeading(2);
        std::vector<std::string> names = column(2);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_EQ(list->header()->sortIndicatorSection(), 2);
        clickHeading(2);
        names = column(2);
        EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
        EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        clickHeading(0);
        std::vector<int> numbers;
        for (const std::string& n : column(0)) numbers.push_back(std::stoi(n));
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        wiz->AllMailboxes(W::kMessagesPage)->click();  // all
        wiz->AllMailboxes(W::kMessagesPage)->click();  // none
        bool found = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == "102") {
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
                found = true;
            }
        EXPECT_TRUE(found) << "mailbox 102 is listed";
        Grab(wiz, "schedule_wizard_mailboxes");
        wiz->NextButton()->click();
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);

        wiz->Description()->setText("Schedule_Wizard");
        wiz->KindButton(0)->setChecked(true);
        wiz->Time(0)->setTime(QTime(tm.tm_hour, tm.tm_min, 0));
        wiz->AddButton()->click();
        ASSERT_EQ(wiz->ScheduleList()->count(), 1);
        EXPECT_TRUE(wiz->ModifyButton()->isEnabled());
        // The same settings again are refused.
        OnNextModal(Accept);
        wiz->AddButton()->click();
        EXPECT_EQ(wiz->ScheduleList()->count(), 1);
        EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDS_BkWizDuplicate"));
        Grab(wiz, "schedule_wizard_schedules");
        // The run that comes due: the question, the lines, the monitor.
        OnNextModal(Accept);
        OnNextModal(Accept);
        OnNextModal([](QWidget*) {});
        wiz->FinishButton()->click();
        finished = true;
    });
    Command(radurad::kBackupScheduleCommand);
    ASSERT_TRUE(finished);
    EXPECT_EQ(Document()->Schedules().BackupScheduleCount(), 1u);
    {
        // The entry's display text is its kind's text, filled in.
        const auto made = Document()->Schedules().CopyBackupSchedules();
        ASSERT_EQ(made.size(), 1u);
        char text[64];
        std::snprintf(text, sizeof text, "Daily at %02d:%02d:00", tm.tm_hour, tm.tm_min);
        EXPECT_EQ(made[0].Schedule().text, text);
    }
    EXPECT_TRUE(platform::fileExists(radurad::CRaduradDoc::BackupSchedulesPath())) << "kept at once";
    EXPECT_TRUE(History().empty()) << "not yet due";

    ASSERT_TRUE(WaitFor([&] { return History().size() == 2 && Files().size() == 2; }, 100000));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> items;
    for (const auto& r : History()) items.push_back(r.item + ": " + r.result + " (" + r.description + ")");
    EXPECT_EQ(items, (std::vector<std::string>{"System Parameter: Completed (ManuallyBackup_Wizard)",
                                               "Mailbox Messages 102: Completed (ManuallyBackup_Wizard)"}));

    // The schedule page lists it on the next run of the wizard.
    std::string row;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        EXPECT_EQ(wiz->Folder()->text().toStdString(), dir.string()) << "the folder from the last run";
        wiz->NextButton()->click();
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);
        ASSERT_EQ(wiz->ScheduleList()->count(), 1);
        row = wiz->ScheduleList()->item(0)->text().toStdString();
        Grab(wiz, "schedule_wizard_listed");
        wiz->reject();
    });
    Command(radurad::kBackupScheduleCommand);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Quenbrook daily at %02d:%02d:00", tm.tm_hour, tm.tm_min);
    EXPECT_EQ(row, expected);
    EXPECT_EQ(Document()->Schedules().BackupScheduleCount(), 1u) << "Cancel leaves the list";

    // Finish with the schedule unchanged: the document keeps the entry the
    // runner ran (its number, its result and its next run), so the runner
    // does not take it for a new schedule.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto list = Document()->Schedules().CopyBackupSchedules();
            return list.size() == 1 && list[0].ResultCode() == 0 && Document()->Schedules().BackupsInProgress() == 0;
        },
        10000));
    const std::vector<radurad::CBackupScheduleEntry> ran = Document()->Schedules().CopyBackupSchedules();
    bool refinished = false;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        wiz->NextButton()->click();
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);
        wiz->FinishButton()->click();
        refinished = true;
    });
    Command(radurad::kBackupScheduleCommand);
    ASSERT_TRUE(refinished);
    const std::vector<radurad::CBackupScheduleEntry> kept = Document()->Schedules().CopyBackupSchedules();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].serial, ran[0].serial);
    EXPECT_EQ(kept[0].ResultCode(), 0u);
    EXPECT_EQ(kept[0].NextRun(), ran[0].NextRun());
    EXPECT_EQ(History().size(), 2u);
    // The next test's console starts without it.
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

}  // namespace

namespace {

// Sets a time field as a user does with the keyboard: a click on it, Home
// to its hours, the arrow keys to the value, Tab to the next section.
void TypeTime(QTimeEdit* edit, const QTime& t) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    for (int section = 0; section < 3; ++section) {
        if (section > 0) QTest::keyClick(edit, Qt::Key_Tab);
        const QTime shown = edit->time();
        const int have = section == 0 ? shown.hour() : section == 1 ? shown.minute() : shown.second();
        const int want = section == 0 ? t.hour() : section == 1 ? t.minute() : t.second();
        for (int i = have; i < want; ++i) QTest::keyClick(edit, Qt::Key_Up);
        for (int i = have; i > want; --i) QTest::keyClick(edit, Qt::Key_Down);
    }
}

// A click on a check box or radio button's indicator, at its left.
void ClickIndicator(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
}

// A click on an item of a tree or list in the given column, with modifiers.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item, int column, Qt::KeyboardModifiers mods = {}) {
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, QPoint(x, r.center().y()));
}
void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers mods = {}) {
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(list->item(row)).center());
}

// The entries of a dialog section of the language file, in file order.
std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& section) {
    std::vector<std::pair<std::string, std::string>> out;
    IQMORVMultilanguageEngine* engine = ::text::MultilanguageEngine();
    if (!engine) return out;
    std::string key, value;
    for (int32_t r = engine->GetFirstEntry(section, key, value); r == 0; r = engine->GetNextEntry(key, value))
        out.emplace_back(key, value);
    return out;
}

// Every control the page's dialog section names is on the page the user
// reached, shown, with the section's text.
void ExpectSectionShown(QWidget* page, const std::string& section) {
    SCOPED_TRACE(section);
    const auto entries = SectionEntries(section);
    ASSERT_FALSE(entries.empty()) << "the language file has the section";
    for (const auto& [key, value] : entries) {
        int32_t id = 0;
        ASSERT_EQ(::text::MultilanguageEngine()->GetControlId(key, id), 0) << key;
        QWidget* control = nullptr;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (::text::ControlIdOf(w) == id) control = w;
        ASSERT_NE(control, nullptr) << key;
        EXPECT_TRUE(control->isVisible()) << key;
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(control)) shown = b->text();
        if (auto* l = qobject_cast<QLabel*>(control)) shown = l->text();
        EXPECT_EQ(shown.toStdString(), value) << key;
    }
}

// Each page the user reaches by Next shows the texts of its own dialog
// section of the language file: the data page, both mailbox pages (both
// mailbox items sent to their pages by a click on their value) and the
// schedule page.
TEST_F(console_backupWizardProgram, EachPageShowsTheTextsOfItsDialogSection) {
    namespace item = radurad::backup_item;
    using W = radurad::BackupScheduleWizard;
    radurad::SetLastBackupFolder(dir.string());
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    std::vector<int> reached;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        ASSERT_EQ(wiz->CurrentPage(), W::kDataPage);
        ExpectSectionShown(wiz->Folder()->parentWidget(), "DIALOGS.IDD_BACKUP_WIZARD1");
        radurad::BackupItemTreeWidget* tree = wiz->DataTree();
        for (int node : {item::kMailboxPrompts, item::kMailboxMessages}) ClickItem(tree, tree->Item(node), 1);
        for (int page : {W::kPromptsPage, W::kMessagesPage}) {
            QTest::mouseClick(wiz->NextButton(), Qt::LeftButton);
            ASSERT_EQ(wiz->CurrentPage(), page);
            reached.push_back(page);
            ExpectSectionShown(wiz->MailboxList(page)->parentWidget(), "DIALOGS.IDD_BACKUP_WIZARD2");
        }
        QTest::mouseClick(wiz->NextButton(), Qt::LeftButton);
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);
        reached.push_back(W::kSchedulePage);
        ExpectSectionShown(wiz->AddButton()->parentWidget(), "DIALOGS.IDD_BACKUP_WIZARD3");
        QTest::mouseClick(wiz->findChild<QPushButton*>("WizardCancel"), Qt::LeftButton);
    });
    Command(radurad::kBackupScheduleCommand);
    EXPECT_EQ(reached, (std::vector<int>{W::kPromptsPage, W::kMessagesPage, W::kSchedulePage}));
    EXPECT_EQ(Document()->Schedules().BackupScheduleCount(), 0u) << "Cancel leaves the list";
}

// The wizard by the user's clicks and keys: a folder of blanks from the last
// run is refused, the folder chooser gives one; both mailbox items sent to
// their pages run the pages 0, 1, 2, 3 and back; the all-mailboxes box and
// the rows' ticks agree; on the schedule page the buttons follow the rows
// selected, Add shows its own row texts until a Modify fills the list again,
// a second Add of the same settings is refused, and a Delete of rows 1 and 3
// of five leaves the others in order, the last of them still the one that
// Modify changes. Finish hands the schedules to the document.
TEST_F(console_backupWizardProgram, TheUserWalksThePagesAndEditsTheSchedules) {
    namespace item = radurad::backup_item;
    using W = radurad::BackupScheduleWizard;
    auto T = [](const char* key) { return ::text::GetTranslatedText(key); };
    radurad::SetLastBackupFolder(" \t ");
    ASSERT_TRUE(Document()->EnsureGroupRead(0));
    // Every time typed lies hours away from now: nothing comes due while the case runs.
    const QTime now = QTime::currentTime();
    const QTime weekly(10, 30, 0), away = now.addSecs(3 * 3600);
    const QDate today = QDate::currentDate();
    std::vector<std::string> shownAfterDelete, shownAfterModify;
    std::set<uint32_t> promptRows;
    bool finished = false;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
        // The remembered folder holds blanks and a tab only.
        EXPECT_EQ(wiz->Folder()->text(), " \t ");
        OnNextModal(Accept);
        click(wiz->NextButton());
        EXPECT_EQ(wiz->CurrentPage(), W::kDataPage);
        EXPECT_EQ(Boxes().back(), T("IDMsgWizBackupSelectDataPage_cpp1"));

        // The folder chooser: the folder's path typed, then its accepting button.
        QPushButton* browse = nullptr;
        for (QPushButton* b : wiz->findChildren<QPushButton*>())
            if (b->text() == "...") browse = b;
        ASSERT_NE(browse, nullptr);
        OnNextModalThat([](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; },
                        [&](QWidget* d) {
                            auto* dialog = qobject_cast<QFileDialog*>(d);
                            EXPECT_EQ(dialog->labelText(QFileDialog::LookIn).toStdString(), T("IDS_BkWizBrowseTitle"));
                            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                            ASSERT_NE(name, nullptr);
                            name->selectAll();
                            QTest::keyClicks(name, QString::fromStdString(dir.string()));
                            QTest::keyClick(name, Qt::Key_Return);
                        });
        click(browse);
        ASSERT_EQ(wiz->Folder()->text().toStdString(), dir.string());

        // System Prompts unticked with the space bar; both mailbox items get
        // the chosen mailboxes by a click on their value.
        radurad::BackupItemTreeWidget* tree = wiz->DataTree();
        ClickItem(tree, tree->Item(item::kSystemPrompts), 0);
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_EQ(tree->Item(item::kSystemPrompts)->checkState(0), Qt::Unchecked);
        EXPECT_FALSE(tree->Item(item::kInstalledPrompt)->flags() & Qt::ItemIsEnabled);
        for (int node : {item::kMailboxPrompts, item::kMailboxMessages}) {
            ClickItem(tree, tree->Item(node), 1);
            EXPECT_EQ(tree->Item(node)->text(1).toStdString(), T("IDMbxPrompts_Enum1"));
        }

        click(wiz->NextButton());
        ASSERT_EQ(wiz->CurrentPage(), W::kPromptsPage);
        EXPECT_EQ(wiz->MailboxHint(W::kPromptsPage)->text().toStdString(),
                  "Click Next to select mailboxes for Mailbox Messages");
        QTreeWidget* prompts = wiz->MailboxList(W::kPromptsPage);
        ASSERT_GE(prompts->topLevelItemCount(), 3);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(prompts->headerItem()->text(c).toStdString(),
                      (std::vector<std::string>{"Mailbox Number", "First Name", "Last Name", "Extension"})[c]);
        // The box ticks every row; a row unticked by the space bar clears it.
        ClickIndicator(wiz->AllMailboxes(W::kPromptsPage));
        for (int i = 0; i < prompts->topLevelItemCount(); ++i)
            EXPECT_EQ(prompts->topLevelItem(i)->checkState(0), Qt::Checked) << i;
        ClickItem(prompts, prompts->topLevelItem(0), 0);
        QTest::keyClick(prompts, Qt::Key_Space);
        EXPECT_EQ(prompts->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_FALSE(wiz->AllMailboxes(W::kPromptsPage)->isChecked());
        for (int i = 1; i < prompts->topLevelItemCount(); ++i)
            promptRows.insert(static_cast<uint32_t>(prompts->topLevelItem(i)->text(0).toUInt()));

        click(wiz->NextButton());
        ASSERT_EQ(wiz->CurrentPage(), W::kMessagesPage);
        EXPECT_EQ(wiz->MailboxHint(W::kMessagesPage)->text().toStdString(),
                  "Click Next to set the others parameters for tressavel");
        QTreeWidget* messages = wiz->MailboxList(W::kMessagesPage);
        QTreeWidgetItem* box102 = nullptr;
        for (int i = 0; i < messages->topLevelItemCount(); ++i)
            if (messages->topLevelItem(i)->text(0) == "102") box102 = messages->topLevelItem(i);
        ASSERT_NE(box102, nullptr);
        ClickItem(messages, box102, 0);
        QTest::keyClick(messages, Qt::Key_Space);
        ASSERT_EQ(box102->checkState(0), Qt::Checked);

        // Back and Next run the pages both ways; the rows keep their ticks.
        for (int expected : {W::kPromptsPage, W::kDataPage}) {
            click(wiz->BackButton());
            EXPECT_EQ(wiz->CurrentPage(), expected);
        }
        EXPECT_EQ(wiz->Folder()->text().toStdString(), dir.string());
        for (int expected : {W::kPromptsPage, W::kMessagesPage, W::kSchedulePage}) {
            click(wiz->NextButton());
            EXPECT_EQ(wiz->CurrentPage(), expected);
        }
        EXPECT_EQ(box102->checkState(0), Qt::Checked);
        click(wiz->BackButton());
        EXPECT_EQ(wiz->CurrentPage(), W::kMessagesPage);
        click(wiz->NextButton());
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);

        // Five schedules, each by its description, kind and time.
        QListWidget* list = wiz->ScheduleList();
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(wiz->AddButton()->isEnabled());
        EXPECT_FALSE(wiz->DeleteButton()->isEnabled());
        EXPECT_FALSE(wiz->ModifyButton()->isEnabled());
        auto describe = [&](const char* text) {
            QTest::mouseClick(wiz->Description(), Qt::LeftButton);
            wiz->Description()->selectAll();
            QTest::keyClicks(wiz->Description(), text);
        };
        // The weekly one on Sunday (the weekday list's first item).
        describe("Weekly");
        ClickIndicator(wiz->KindButton(1));
        TypeTime(wiz->Time(1), weekly);
        ASSERT_EQ(wiz->Time(1)->time().toString("HH:mm:ss"), "10:30:00");
        click(wiz->AddButton());
        OnNextModal(Accept);
        click(wiz->AddButton());
        EXPECT_EQ(Boxes().back(), "This backup is already scheduled.");
        // Once, on today's date.
        describe("Once");
        ClickIndicator(wiz->KindButton(4));
        TypeTime(wiz->Time(4), away);
        click(wiz->AddButton());
        describe("Daily");
        ClickIndicator(wiz->KindButton(0));
        TypeTime(wiz->Time(0), away);
        click(wiz->AddButton());
        // Monthly on the last day: End in the day list.
        describe("Monthly");
        ClickIndicator(wiz->KindButton(2));
        wiz->DayOfMonth()->setFocus();
        QTest::keyClick(wiz->DayOfMonth(), Qt::Key_End);
        ASSERT_EQ(wiz->DayOfMonth()->currentText(), "31");
        TypeTime(wiz->Time(2), away);
        click(wiz->AddButton());
        describe("Yearly");
        ClickIndicator(wiz->KindButton(3));
        TypeTime(wiz->Time(3), away);
        click(wiz->AddButton());
        ASSERT_EQ(list->count(), 5);
        const std::string t = away.toString("HH:mm:ss").toStdString();
        const std::vector<std::string> added = {
            "Quenbrook weekly, Sunday  at 10:30:00",
            "Quenbrook on " + today.toString("dd/MM/yyyy").toStdString() + ", at " + t,
            "Quenbrook daily at " + t,
            "Quenbrook monthly, on 31 day, at " + t,
            "Quenbrook yearly on " + today.toString("dd/MM").toStdString() + ", at " + t,
        };
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list->item(i)->text().toStdString(), added[static_cast<size_t>(i)]);
        EXPECT_TRUE(list->item(4)->isSelected()) << "the row added is selected";
        EXPECT_TRUE(wiz->ModifyButton()->isEnabled());

        // Rows 1 and 3: Delete, not Modify.
        ClickRow(list, 1);
        ClickRow(list, 3, Qt::ControlModifier);
        EXPECT_EQ(list->selectedItems().size(), 2);
        EXPECT_TRUE(wiz->DeleteButton()->isEnabled());
        EXPECT_FALSE(wiz->ModifyButton()->isEnabled());
        AnswerBox("Delete selected schedules?", "IDYES");
        click(wiz->DeleteButton());
        for (int i = 0; i < list->count(); ++i) shownAfterDelete.push_back(list->item(i)->text().toStdString());
        // The last row is the yearly schedule: Modify changes it.
        ClickRow(list, 2);
        EXPECT_TRUE(wiz->ModifyButton()->isEnabled());
        describe("Yearly, renamed");
        click(wiz->ModifyButton());
        for (int i = 0; i < list->count(); ++i) shownAfterModify.push_back(list->item(i)->text().toStdString());
        Grab(wiz, "schedule_wizard_by_keys");
        click(wiz->FinishButton());
        finished = true;
    });
    Command(radurad::kBackupScheduleCommand);
    ASSERT_TRUE(finished);
    const std::string t = away.toString("HH:mm:ss").toStdString();
    EXPECT_EQ(shownAfterDelete,
              (std::vector<std::string>{"Quenbrook weekly, Sunday  at 10:30:00", "Quenbrook daily at " + t,
                                        "Quenbrook yearly on " + today.toString("dd/MM").toStdString() + ", at " + t}));
    // Modify fills the list again: the yearly row names its year.
    EXPECT_EQ(
        shownAfterModify,
        (std::vector<std::string>{"Quenbrook weekly, Sunday  at 10:30:00", "Quenbrook daily at " + t,
                                  "Quenbrook yearly on " + today.toString("dd,MM,yyyy").toStdString() + ", at " + t}));

    // What the document holds now, and its schedules file.
    const std::vector<radurad::CBackupScheduleEntry> made = Document()->Schedules().CopyBackupSchedules();
    ASSERT_EQ(made.size(), 3u);
    std::vector<std::string> descriptions;
    for (const auto& e : made) descriptions.push_back(e.Description());
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Weekly", "Daily", "Yearly, renamed"}));
    EXPECT_EQ(made[0].Schedule().kind, radurad::BackupSchedule::kWeekly);
    EXPECT_EQ(made[0].Schedule().value, 1u) << "Sunday";
    EXPECT_EQ(made[2].Schedule().kind, radurad::BackupSchedule::kYearly);
    for (const auto& e : made) {
        const radurad::CBackupSelection& s = e.Selection();
        EXPECT_EQ(s.folder, dir.string());
        EXPECT_EQ(s.flags[15], 0) << "under the unticked System Prompts";
        EXPECT_EQ(s.flags[2], 1);
        EXPECT_EQ(std::set<uint32_t>(s.mailboxes1.begin(), s.mailboxes1.end()), promptRows);
        EXPECT_EQ(s.mailboxes2, std::vector<uint32_t>{102});
        EXPECT_EQ(e.ResultCode(), 3u);
    }
    EXPECT_TRUE(platform::fileExists(radurad::CRaduradDoc::BackupSchedulesPath()));

    // Finish while a scheduled backup is posted: its message, the document's
    // list stays as it was, and the wizard ends (a posted run starts only once
    // no modal window is open, so a second Finish could never be taken).
    std::vector<uint64_t> posted;
    bool wizardLeftOpen = true;
    OnNextModal([&](QWidget* w) {
        auto* wiz = qobject_cast<radurad::BackupScheduleWizardDialog*>(w);
        ASSERT_NE(wiz, nullptr);
        for (int i = 0; i < 4 && wiz->CurrentPage() != W::kSchedulePage; ++i)
            QTest::mouseClick(wiz->NextButton(), Qt::LeftButton);
        ASSERT_EQ(wiz->CurrentPage(), W::kSchedulePage);
        ASSERT_EQ(wiz->ScheduleList()->count(), 3);
        ClickRow(wiz->ScheduleList(), 0);
        AnswerBox("Delete selected schedules?", "IDYES");
        QTest::mouseClick(wiz->DeleteButton(), Qt::LeftButton);
        ASSERT_EQ(wiz->ScheduleList()->count(), 2);
        bool empty = false;
        ASSERT_TRUE(Document()->Schedules().CheckBackups(
            radurad::MakeScheduleTime(2007, 3, 3, 9, 0),
            [](const radurad::CBackupScheduleEntry&, const radurad::ScheduleTime&) { return true; }, posted, empty,
            1000));
        ASSERT_GT(Document()->Schedules().BackupsInProgress(), 0);
        AnswerBox(T("IDMsgWizBackupSchedulePage_cpp1"), "IDOK");
        QPointer<QWidget> open = wiz;
        QTest::mouseClick(wiz->FinishButton(), Qt::LeftButton);
        wizardLeftOpen = open && open->isVisible();
    });
    Command(radurad::kBackupScheduleCommand);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(wizardLeftOpen) << "a refused Finish ends the wizard";
    EXPECT_EQ(Boxes().back(), T("IDMsgWizBackupSchedulePage_cpp1"));
    EXPECT_EQ(Document()->Schedules().CopyBackupSchedules().size(), 3u) << "the document's list stays as it was";
    for (uint64_t serial : posted) Document()->Schedules().EndScheduledBackup(serial);
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

}  // namespace
