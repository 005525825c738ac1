// The dialogs of the report schedule area, offscreen: the report scheduler
// (a tree edited in place, a folder node filled from the folder chooser, OK
// and Cancel), the folder chooser, the mail server dialog (stored settings,
// masked password, refused values) and the printer browser (filter, OK
// state, the list made again). Screenshots go to <build>/screenshots.
#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/reports/qt/mailserver_dialog.h"
#include "console/reports/qt/printer_browser.h"
#include "console/reports/qt/sched_dialog.h"
#include "console/common/message_box.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_language.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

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
        return 1;
    }
    std::vector<std::string> shown;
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
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        CEmailServerDlg dlg(nullptr, &boxes);
        dlg.Field(1004)->setText(c.port);
        dlg.Field(1336)->setText(c.sender);
        dlg.Field(1337)->setText(QString("host-") + c.port);
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.stored) << c.port << " " << c.sender;
        EXPECT_EQ(boxes.shown.empty(), c.stored) << c.port << " " << c.sender;
        EXPECT_EQ(LoadReportMailSettings().server == std::string("host-") + c.port, c.stored) << c.port;
    }
}

TEST_F(console_reports_ScheduleDialogs, PrinterBrowserOffersAcceptedPrintersOnly) {
    std::vector<std::string> printers = {"Office", "PDF"};
    CBrowseForPrinter dlg(nullptr, [&] { return printers; });
    dlg.SetRoot("Printers");
    dlg.SetFilter([](const std::string& p) { return p != "Office"; });
    dlg.SetFilter({});  // a null filter is ignored
    dlg.prompt = "Choose the printer for scheduled reports:";
    dlg.FillTree();
    QTreeWidget* tree = dlg.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Printers");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(dlg.GetSelectedName(), "") << "nothing selected yet";

    tree->setCurrentItem(root->child(0));
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "a rejected printer";
    tree->setCurrentItem(root->child(1));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_EQ(dlg.GetSelectedName(), "PDF");
    Shot(dlg, "printer_browser");

    // A right-click lists the printers again.
    printers = {"PDF", "Lab"};
    Q_EMIT tree->customContextMenuRequested(QPoint(1, 1));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Lab");

    // Without a filter the selection is not recorded.
    CBrowseForPrinter plain(nullptr, [&] { return printers; });
    plain.FillTree();
    plain.Tree()->setCurrentItem(plain.Tree()->topLevelItem(0)->child(0));
    EXPECT_EQ(plain.GetSelectedName(), "");
}

}  // namespace
