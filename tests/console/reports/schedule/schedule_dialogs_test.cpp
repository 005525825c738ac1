// The dialogs of the report schedule area, offscreen: the report scheduler
// (a tree edited in place, a folder node filled from the folder chooser, OK
// and Cancel), the folder chooser, the mail server dialog (stored settings,
// masked password, refused values) and the printer browser (filter, OK state,
// the default command by double-click and menu, the list made again).
// Screenshots go to <build>/screenshots.
#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/reports/qt/mailserver_dialog.h"
#include "console/reports/qt/printer_browser.h"
#include "console/reports/qt/sched_dialog.h"
#include "console/common/message_box.h"
#include "console/common/registry_profile.h"
#include "console/common/message_box_translator.h"
#include "platform/process.h"
#include "platform/secret_store.h"
#include "tests/console/program/help_recorder.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_language.h"
#include "tests/support/read_file.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace reports;

void Shot(QWidget& w, const char* name) {
    QDir().mkpath(SCREENSHOT_DIR);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString(SCREENSHOT_DIR) + "/" + name + ".png"));
}

class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = 1;
};

// Whether any file under dir holds the bytes.
std::vector<std::string> FilesHolding(const std::string& dir, const std::string& bytes) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (testsupport::ReadFileText(it->path()).find(bytes) != std::string::npos) found.push_back(it->path().string());
    }
    return found;
}

// A private session bus (no service started on demand) and, when asked, a
// GNOME Keyring on it: the desktop's Secret Service, for this test only.
class PrivateSecretService {
public:
    explicit PrivateSecretService(const std::string& dir) : m_dir(dir) {}
    ~PrivateSecretService() {
        for (pid_t pid : {m_keyring, m_bus})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                platform::waitProcess(pid, 5000);
            }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        platform::secrets::Disconnect();
    }
    static bool Available() {
        return platform::runProcess("sh", {"-c", "command -v dbus-daemon && command -v gnome-keyring-daemon"}, 10000)
                   .exitCode == 0;
    }
    bool StartBus() {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir + "/bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                                              "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                              "<busconfig><type>session</type><listen>unix:path="
                                           << m_dir << "/bus</listen><policy context=\"default\">"
                                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        const std::string address = "unix:path=" + m_dir + "/bus";
        if (!platform::startProcess("dbus-daemon", {"--config-file=" + m_dir + "/bus.conf", "--nofork"}, &m_bus))
            return false;
        for (int i = 0; i < 500 && !std::filesystem::exists(m_dir + "/bus"); ++i) ::usleep(10000);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        platform::secrets::Disconnect();
        return std::filesystem::exists(m_dir + "/bus");
    }
    // The keyring, unlocked, with its files in a folder of its own.
    bool StartKeyring() {
        const std::string home = m_dir + "/keyring";
        std::filesystem::create_directories(home);
        std::ofstream(home + "/unlock") << "unlock";  // the keyring's own password, read on its input
        if (!platform::startProcess("env", {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                            "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home,
                                            "sh", "-c",
                                            "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"",
                                            home + "/unlock"},
                                    &m_keyring))
            return false;
        std::string none;
        for (int i = 0; i < 200; ++i) {
            platform::secrets::Disconnect();
            if (platform::secrets::Lookup("probe", none) == platform::secrets::Result::NotFound) return true;
            ::usleep(50000);
        }
        return false;
    }

private:
    std::string m_dir;
    pid_t m_bus = -1, m_keyring = -1;
};

class console_reports_ScheduleDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App();
        ASSERT_TRUE(testsupport::StartLanguage());
        test_support::UsePrivateHome();
    }
    void TearDown() override { CBrowseForFolder::SetRunner({}); }

    // The schedule settings: a number of copies and the export folder.
    static void FillTree(CParametersTree& tree, const std::string& folder) {
        auto add = [&](const char* name, uint32_t attrs, const std::string& value, int id) {
            auto* node = new CParametersNode();
            auto* d = new CParameterDescriptor();
            d->SetGenericAttributes(attrs);
            d->SetID(id);
            d->SetParameterType(8);
            d->SetValue(value.c_str());
            node->SetParameterDescriptor(d);
            node->SetName(name);
            tree.InsertItem(node, nullptr);
        };
        add("Copies", controls::Attr::kText, "1", 1);
        add("Export folder", controls::Attr::kPath, folder, 2);
    }
    static std::string ValueOf(const CParametersTree& tree, int row) {
        const CParametersNode* n = tree.GetRootItem();
        for (int i = 0; i < row && n; ++i) n = tree.GetNextSiblingItem(n);
        return n && n->GetParameterDescriptor() ? n->GetParameterDescriptor()->GetValueAsString().c_str() : "";
    }
};

TEST_F(console_reports_ScheduleDialogs, SchedulerEditsTheTreeAndTakesAFolderFromTheChooser) {
    const std::string home = test_support::UsePrivateHome();
    const std::string oldFolder = home + "/old", newFolder = home + "/new";
    QDir().mkpath(QString::fromStdString(oldFolder));
    CReportSchedulerDlg dlg;
    FillTree(dlg.EditedTree(), oldFolder);
    dlg.captionSuffix = "Print schedule";
    dlg.Initialise();
    EXPECT_EQ(dlg.windowTitle(), "Report Scheduler - Print schedule");
    EXPECT_EQ(dlg.TreeCtrl()->currentIndex().row(), 0) << "the first item is selected";

    // The chooser opens on the node's folder; its choice becomes the value.
    QString preselected;
    CBrowseForFolder::SetRunner([&](QFileDialog& d, QString& chosen) {
        preselected = d.directory().absolutePath();
        chosen = QString::fromStdString(newFolder);
        return true;
    });
    const QModelIndex folder = dlg.Model()->index(1, 0);
    dlg.EditFolder(folder);
    EXPECT_EQ(preselected.toStdString(), oldFolder);
    EXPECT_EQ(dlg.Model()->data(folder.siblingAtColumn(1)).toString().toStdString(), newFolder);
    // A cancelled chooser leaves the value.
    CBrowseForFolder::SetRunner([](QFileDialog&, QString&) { return false; });
    dlg.EditFolder(folder);
    EXPECT_EQ(dlg.Model()->data(folder.siblingAtColumn(1)).toString().toStdString(), newFolder);
    Shot(dlg, "report_scheduler");

    // Cancel leaves the caller's tree; OK hands every value back.
    dlg.reject();
    EXPECT_EQ(ValueOf(dlg.EditedTree(), 1), oldFolder);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ValueOf(dlg.EditedTree(), 1), newFolder);
}

// Help in the scheduler and the mail server dialogs opens the help as F1
// does (the start page: no page is named for them) and leaves the dialog
// open; without the help the mail server dialog says so.
TEST_F(console_reports_ScheduleDialogs, HelpButtonsOpenTheHelp) {
    RecordingBoxes boxes;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"scheduler", [] { return std::make_unique<CReportSchedulerDlg>(); }},
        {"mail server", [&boxes] { return std::make_unique<CEmailServerDlg>(nullptr, &boxes); }},
    };
    auto clickHelp = [](QDialog& dlg) {
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        QPushButton* help = buttons ? buttons->button(QDialogButtonBox::Help) : nullptr;
        ASSERT_NE(help, nullptr);
        QTest::mouseClick(help, Qt::LeftButton);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programtest::HelpRecorder help({});
        std::unique_ptr<QDialog> dlg = c.make();
        dlg->show();
        clickHelp(*dlg);
        EXPECT_EQ(help.Opened(), std::vector<std::string>{"pg50_200.htm"});
        EXPECT_TRUE(dlg->isVisible());
    }
    {
        programtest::NoHelpFolder none;
        CEmailServerDlg dlg(nullptr, &boxes);
        dlg.show();
        boxes.shown.clear();
        clickHelp(dlg);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_FALSE(boxes.shown[0].empty());
        EXPECT_TRUE(dlg.isVisible());
    }
}

TEST_F(console_reports_ScheduleDialogs, FolderChooserTakesItsPathCaptionAndTexts) {
    struct Case {
        const char* name;
        std::string path;
        bool captionFlag;
        bool titleIsCaption;
    };
    // A folder of the case's own: the runner's home may not exist.
    const std::string home = (std::filesystem::temp_directory_path() /
                              ("folder_chooser_" + std::to_string(::getpid())))
                                 .string();
    std::filesystem::create_directories(home);
    const Case cases[] = {
        {"a preselected folder, our caption", home, true, true},
        {"no caption flag: the caption text is not used", home, false, false},
    };
    for (const Case& c : cases) {
        CBrowseForFolder chooser;
        chooser.path = c.path;
        chooser.prompt = "Pick a folder";
        chooser.captionFlag = c.captionFlag;
        chooser.caption = "Reports folder";
        QFileDialog plain;
        plain.setOption(QFileDialog::DontUseNativeDialog, true);
        plain.setFileMode(QFileDialog::Directory);
        QFileDialog d;
        chooser.Configure(d);
        EXPECT_EQ(d.directory().absolutePath().toStdString(), c.path) << c.name;
        EXPECT_EQ(d.windowTitle() == "Reports folder", c.titleIsCaption) << c.name;
        EXPECT_EQ(d.labelText(QFileDialog::Accept), "OK") << c.name;
        EXPECT_EQ(d.labelText(QFileDialog::Reject), "Cancel") << c.name;
        // The new-folder button and the folder list's menu entry carry the console's text.
        auto* newFolderButton = d.findChild<QToolButton*>("newFolderButton");
        ASSERT_NE(newFolderButton, nullptr) << c.name;
        EXPECT_EQ(newFolderButton->toolTip(), "Make New Folder") << c.name;
        auto* newFolderAction = d.findChild<QAction*>("qt_new_folder_action");
        ASSERT_NE(newFolderAction, nullptr) << c.name;
        EXPECT_EQ(newFolderAction->text(), "Make New Folder") << c.name;
        EXPECT_GE(d.minimumWidth(), plain.minimumSizeHint().width() + 80) << c.name;
        d.resize(10, 400);
        EXPECT_GE(d.width(), d.minimumWidth()) << c.name << ": it cannot be made narrower";
    }
    // Browse: the choice replaces the path, a cancel keeps it.
    CBrowseForFolder chooser;
    chooser.path = "/keep";
    CBrowseForFolder::SetRunner([](QFileDialog&, QString&) { return false; });
    EXPECT_FALSE(chooser.Browse(nullptr));
    EXPECT_EQ(chooser.GetPath(), "/keep");
    CBrowseForFolder::SetRunner([](QFileDialog&, QString& chosen) {
        chosen = "/chosen";
        return true;
    });
    EXPECT_TRUE(chooser.Browse(nullptr));
    EXPECT_EQ(chooser.GetPath(), "/chosen");
    EXPECT_EQ(chooser.NewFolderText(), "Make New Folder");
    CBrowseForFolder::SetRunner({});
    std::filesystem::remove_all(home);
}

TEST_F(console_reports_ScheduleDialogs, MailServerDialogShowsAndStoresTheSettings) {
    ASSERT_TRUE(StoreReportMailSettings({"mail.example.com", "587", "reporter", "s3cret", "unit@example.com"}));
    RecordingBoxes boxes;
    {
        CEmailServerDlg dlg(nullptr, &boxes);
        EXPECT_EQ(dlg.Field(1337)->text(), "mail.example.com");
        EXPECT_EQ(dlg.Field(1004)->text(), "587");
        EXPECT_EQ(dlg.Field(1339)->text(), "s3cret");
        EXPECT_EQ(dlg.Field(1339)->echoMode(), QLineEdit::Password) << "the password is masked";
        Shot(dlg, "mail_server");
        // Cancel stores nothing.
        dlg.Field(1337)->setText("other.example.com");
        dlg.reject();
    }
    EXPECT_EQ(LoadReportMailSettings().server, "mail.example.com");

    struct Case {
        const char* port;
        const char* sender;
        bool stored;
    };
    const Case cases[] = {
        {"25", "a@b", true},     {"", "a@b", true},    {"0", "a@b", false},
        {"65536", "a@b", false}, {"2x", "a@b", false}, {"99999999999", "a@b", false},
        {"25", "nobody", false}, {"65535", "", true},
        // A sender that would carry SMTP parameters or a second mailbox.
        {"25", "a@b> SIZE=1", false}, {"25", "a@b,c@d", false}, {"25", "<a@b>", false}, {"25", "a b@c", false},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        CEmailServerDlg dlg(nullptr, &boxes);
        dlg.Field(1339)->clear();  // no password: no question about where it is kept
        dlg.Field(1004)->setText(c.port);
        dlg.Field(1336)->setText(c.sender);
        dlg.Field(1337)->setText(QString("host-") + c.port);
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.stored) << c.port << " " << c.sender;
        EXPECT_EQ(boxes.shown.empty(), c.stored) << c.port << " " << c.sender;
        EXPECT_EQ(LoadReportMailSettings().server == std::string("host-") + c.port, c.stored) << c.port;
    }
}

// The mail server's password: never in the user's files where the desktop's
// Secret Service runs; where none runs, in the private file only after the
// user agreed; and a password an earlier version left in the file moves into
// the secret store once one runs.
TEST_F(console_reports_ScheduleDialogs, TheMailPasswordIsKeptInTheSecretStoreOrInTheFileOnlyWithConsent) {
    if (!PrivateSecretService::Available())
        GTEST_SKIP() << "dbus-daemon and gnome-keyring-daemon are needed (apt-get install dbus-daemon gnome-keyring)";
    const std::string home = test_support::UsePrivateHome();
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    PrivateSecretService service(runtime + "/s");  // a short path: a socket name has about 100 bytes
    ASSERT_TRUE(service.StartBus());
    const std::string first = "pa55-W\xC3\xB6rd-78", second = "n3w-Secret-78";
    auto fill = [](CEmailServerDlg& dlg, const std::string& password) {
        dlg.Field(1337)->setText("mail.example.com");
        dlg.Field(1004)->setText("587");
        dlg.Field(1338)->setText("reporter");
        dlg.Field(1339)->setText(QString::fromStdString(password));
        dlg.Field(1336)->setText("unit@example.com");
    };
    RecordingBoxes boxes;

    // No secret store: the dialog asks; No keeps everything as it was.
    {
        CEmailServerDlg dlg(nullptr, &boxes);
        fill(dlg, first);
        boxes.answer = radurad::mb_answer::kNo;
        dlg.accept();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].find("Secret Service"), std::string::npos) << boxes.shown[0];
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(LoadReportMailSettings().server, "");
        EXPECT_TRUE(FilesHolding(home, first).empty());
        // Yes: the private file keeps it.
        boxes.answer = radurad::mb_answer::kYes;
        boxes.shown.clear();
        dlg.accept();
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(LoadReportMailSettings().password, first);
    EXPECT_FALSE(FilesHolding(home + "/reg", first).empty()) << "kept in the file, as agreed";

    // A Secret Service comes: the password in the file moves into it.
    ASSERT_TRUE(service.StartKeyring());
    EXPECT_EQ(LoadReportMailSettings().password, first);
    EXPECT_EQ(FilesHolding(home, first), std::vector<std::string>{}) << "moved out of the file";
    EXPECT_EQ(FilesHolding(runtime, first), std::vector<std::string>{});
    EXPECT_EQ(LoadReportMailSettings().password, first) << "read back from the secret store";

    // The dialog's OK with a Secret Service running asks nothing and leaves
    // the password in no file of the user's folders.
    boxes.shown.clear();
    {
        CEmailServerDlg dlg(nullptr, &boxes);
        EXPECT_EQ(dlg.Field(1339)->text().toStdString(), first);
        fill(dlg, second);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(FilesHolding(home, second), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(runtime, second), std::vector<std::string>{});
    const ReportMailSettings stored = LoadReportMailSettings();
    EXPECT_EQ(stored.password, second);
    EXPECT_EQ(stored.account, "reporter");
    std::string kept;
    EXPECT_EQ(platform::secrets::Lookup(kReportMailSecretKey, kept), platform::secrets::Result::Ok);
    EXPECT_EQ(kept, second);

    // An empty password leaves nothing behind in the secret store either.
    {
        CEmailServerDlg dlg(nullptr, &boxes);
        fill(dlg, "");
        dlg.accept();
    }
    EXPECT_EQ(platform::secrets::Lookup(kReportMailSecretKey, kept), platform::secrets::Result::NotFound);

    // A password kept in the file while no secret store ran is newer than the
    // entry a store still holds from before: the next load with a store
    // running takes the file's, puts it in the store in place of the old one
    // and only then takes it out of the file. A file's copy equal to the
    // store's just goes.
    {
        ReportMailSettings settings;
        settings.server = "mail.example.com";
        settings.port = "587";
        settings.account = "reporter";
        settings.sender = "unit@example.com";
        struct Case {
            const char* name;
            std::string inStore, inFile, loaded;
        };
        const Case cases[] = {
            {"newer in the file", "0ld-Secret-11", "n3w-Secret-22", "n3w-Secret-22"},
            {"the same in both", "s4me-Secret-33", "s4me-Secret-33", "s4me-Secret-33"},
            {"only in the store", "st0re-Secret-44", "", "st0re-Secret-44"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            settings.password = c.inStore;
            ASSERT_EQ(StoreReportMailSettingsSecurely(settings, false), MailSettingsStored::Stored);
            // What a save with no store running left: the file holds the password.
            if (!c.inFile.empty())
                ASSERT_TRUE(radurad::AppProfile().WriteProfileString("Settings\\ReportMail", "Password", c.inFile.c_str()));
            EXPECT_EQ(LoadReportMailSettings().password, c.loaded);
            EXPECT_EQ(platform::secrets::Lookup(kReportMailSecretKey, kept), platform::secrets::Result::Ok);
            EXPECT_EQ(kept, c.loaded);
            EXPECT_EQ(FilesHolding(home, c.loaded), std::vector<std::string>{}) << "left in the file";
            EXPECT_EQ(LoadReportMailSettings().password, c.loaded) << "read back";
        }
    }
}

// The centre of a tree item's row in the tree's viewport, where the user clicks.
QPoint PrinterRowCentre(QTreeWidget* tree, QTreeWidgetItem* item) {
    return tree->visualItemRect(item).center();
}

TEST_F(console_reports_ScheduleDialogs, PrinterBrowserOffersAcceptedPrintersOnly) {
    std::vector<std::string> printers = {"Office", "PDF"};
    CBrowseForPrinter dlg(nullptr, [&] { return printers; });
    dlg.SetRoot("Printers");
    // As the Reports tab's filter, it refuses the printers' folder.
    dlg.SetFilter([](const std::string& p) { return p != "Office" && p != "Printers"; });
    dlg.SetFilter({});  // a null filter is ignored
    dlg.prompt = "Choose the printer for scheduled reports:";
    std::vector<std::string> commands;
    dlg.SetItemCommand([&](const std::string& printer) { commands.push_back(printer); });
    dlg.FillTree();
    dlg.show();
    QTreeWidget* tree = dlg.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Printers");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(dlg.GetSelectedName(), "") << "nothing selected yet";

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root->child(0)));
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "a rejected printer";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root->child(1)));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_EQ(dlg.GetSelectedName(), "PDF");
    Shot(dlg, "printer_browser");
    // The folder itself is offered to the filter too: refused, OK goes off.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root));
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "the printers' folder";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root->child(1)));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());

    // A double-click runs the default command of an accepted printer only;
    // beside the rows nothing runs.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root->child(1)));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, PrinterRowCentre(tree, root->child(0)));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 3));
    EXPECT_EQ(commands, std::vector<std::string>{"PDF"});

    // A right-click offers the selected printer's command, runs it when
    // chosen, and lists the printers again whether or not it was chosen.
    for (const bool choose : {true, false}) {
        commands.clear();
        printers = choose ? std::vector<std::string>{"PDF", "Lab"} : std::vector<std::string>{"Lab"};
        std::string offered;
        bool answered = false;
        // The menu comes once the window system has delivered the click.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMenu* menu = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            if (!menu || answered) return;
            answered = true;
            watch.stop();
            EXPECT_EQ(menu->actions().size(), 1);
            if (!menu->actions().isEmpty()) offered = menu->actions().front()->text().toStdString();
            if (choose && !menu->actions().isEmpty())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
            else
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        watch.start(10);
        QTreeWidgetItem* pdf = tree->topLevelItem(0)->child(choose ? 1 : 0);
        // A right click: the press selects the row, and the window system
        // sends the context-menu event with it.
        const QPoint at = PrinterRowCentre(tree, pdf);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &menuEvent);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(answered) << "no menu";
        EXPECT_EQ(offered, "Open");
        EXPECT_EQ(commands, choose ? std::vector<std::string>{"PDF"} : std::vector<std::string>{}) << choose;
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), static_cast<int>(printers.size())) << choose;
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), printers.front()) << choose;
    }

    // The built-in command opens the printer's page of the print system on
    // this machine, the name kept as one path segment.
    EXPECT_EQ(CBrowseForPrinter::QueuePageOf("Office Laser/2").toString(QUrl::FullyEncoded).toStdString(),
              "http://localhost:631/printers/Office%20Laser%2F2");
    EXPECT_EQ(CBrowseForPrinter::QueuePageOf("").toString().toStdString(), "http://localhost:631/printers/");

    // A double-click on the printers' folder runs its command when the filter
    // takes the folder, and nothing when it refuses it.
    for (const bool takesFolder : {true, false}) {
        CBrowseForPrinter folders(nullptr, [&] { return printers; });
        folders.SetRoot("Printers");
        folders.SetFilter([takesFolder](const std::string& p) { return takesFolder || p != "Printers"; });
        std::vector<std::string> ran;
        folders.SetItemCommand([&](const std::string& item) { ran.push_back(item); });
        folders.FillTree();
        folders.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&folders));
        QTest::mouseClick(folders.Tree()->viewport(), Qt::LeftButton, {},
                          PrinterRowCentre(folders.Tree(), folders.Tree()->topLevelItem(0)));
        QTest::mouseDClick(folders.Tree()->viewport(), Qt::LeftButton, {},
                           PrinterRowCentre(folders.Tree(), folders.Tree()->topLevelItem(0)));
        EXPECT_EQ(ran, takesFolder ? std::vector<std::string>{"Printers"} : std::vector<std::string>{}) << takesFolder;
    }

    // Without a filter the selection is not recorded.
    CBrowseForPrinter plain(nullptr, [&] { return printers; });
    plain.SetRoot("Printers");
    plain.FillTree();
    plain.show();
    QTest::mouseClick(plain.Tree()->viewport(), Qt::LeftButton, {},
                      PrinterRowCentre(plain.Tree(), plain.Tree()->topLevelItem(0)->child(0)));
    EXPECT_EQ(plain.GetSelectedName(), "");

    // Without a root (an empty one is ignored) the tree stays empty and OK
    // ends the dialog with no printer.
    CBrowseForPrinter rootless(nullptr, [&] { return printers; });
    rootless.SetRoot("");
    rootless.SetFilter([](const std::string&) { return true; });
    rootless.FillTree();
    rootless.show();
    EXPECT_EQ(rootless.Tree()->topLevelItemCount(), 0);
    QTest::mouseClick(rootless.OkButton(), Qt::LeftButton);
    EXPECT_EQ(rootless.result(), QDialog::Accepted);
    EXPECT_EQ(rootless.GetSelectedName(), "");
}

}  // namespace
