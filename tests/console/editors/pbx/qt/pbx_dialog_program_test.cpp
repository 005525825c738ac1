// The PBX selection dialog in the real console: after the recorded defaults
// version was lost the version check resets the defaults and the dialog
// rebuilds the default rows file from the templates file; a default row is
// edited in the tree, a wrong value refused with its message.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/pbx/qt/pbx_dialog.h"
#include "console/document/paths.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPbxSelect = 32924;
constexpr int kInputGainRow = 75;  // -8 to 2

Bytes ReadAll(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

class console_pbxDialog : public programtest::InProcessConsole {
protected:
    void TypeInto(::controls::CParametersTreeCtrl* tree, const QModelIndex& item, const QString& text) {
        tree->scrollTo(item);
        tree->setCurrentIndex(item);
        tree->ShowEditor(item);
        ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() != nullptr; }, 5000));
        auto* edit = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!edit) edit = tree->OpenEditor()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(console_pbxDialog, VersionLossRebuildsTheRowsAndAnEditedRowIsChecked) {
    const std::string version = radurad::GetDataFilePath(radurad::pbx::kVersionFile);
    const std::string rows = radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile);
    const Bytes shippedRows = ReadAll(radurad::GetProgramFilePath("PBXDefaults/DefaultsParameters200.ini"));
    ASSERT_FALSE(shippedRows.empty());
    fs::remove(version);
    fs::remove(rows);

    bool refused = false, edited = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<radurad::pbx::CPBXDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // The rows file was built again as the dialog opened.
        EXPECT_EQ(ReadAll(rows), shippedRows);
        // The defaults were reset: nothing is chosen, the names of the
        // default parameters stand without values until a unit model is.
        EXPECT_LT(dialog->UnitModelList()->currentIndex(), 0);
        EXPECT_TRUE(dialog->Logic().ShowsViewTree());
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        ASSERT_TRUE(testsupport::ChooseComboItem(dialog->UnitModelList(), 0));
        EXPECT_FALSE(dialog->Logic().ShowsViewTree());
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        ::controls::CParametersTreeCtrl* tree = dialog->DefaultsView();
        const QModelIndex gain = dialog->DefaultsModel()->index(kInputGainRow - 1, 1);
        OnNextModal([&](QWidget* box) {
            refused = qobject_cast<QMessageBox*>(box) != nullptr;
            box->close();
        });
        TypeInto(tree, gain, "3");
        EXPECT_TRUE(WaitFor([&] { return refused; }, 10000));
        tree->EndEdit(false);
        TypeInto(tree, gain, "-4");
        edited = gain.data().toString() == "-4";
        Grab(dialog, "pbx_dialog");
        // OK would write the default administration file beside the program,
        // which the other tests share: the offscreen dialog test covers it.
        // (Cancel is off before a first choice: the test ends the dialog.)
        dialog->done(QDialog::Rejected);
    });
    // The Utility menu's item opens the dialog.
    ASSERT_TRUE(PickMenuItem(kPbxSelect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refused);
    EXPECT_TRUE(edited);
    // The check recorded the templates version again: 2 and the mark 108.
    EXPECT_EQ(ReadAll(version), (Bytes{0x00, 0x02, 0x00, 0x6C}));
    // The working copy goes with the dialog.
    EXPECT_FALSE(fs::exists(radurad::GetDataFilePath(radurad::pbx::kWorkingRowsFile)));
}

// The data folder holds the shipped confirmed choice before the console
// starts, so that its start-up check finds the defaults current.
class console_pbxConfirmed : public console_pbxDialog {
protected:
    void PrepareUnit(unitsim::Simulator&) override {
        for (const char* name : {"ORVValues.esq", "TreeDefaultsParameters200.tre", "defaultadmi200.adm"}) {
            const Bytes shipped = ReadAll(radurad::GetProgramFilePath(std::string("PBXDefaults/") + name));
            ASSERT_FALSE(shipped.empty()) << name;
            const std::string path = radurad::GetDataFilePath(std::string("PBXDefaults/") + name);
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(shipped.data()), static_cast<std::streamsize>(shipped.size()));
        }
    }
};

// A confirmed choice opened again from the Utility menu over a rows file the
// dialog cannot use. A working copy left cut short is damaged: the dialog
// says so and does not open. A working copy that cannot be read is said, and
// the dialog opens on the confirmed choice with an empty PBX list.
TEST_F(console_pbxConfirmed, ARowsFileItCannotUseIsSaidAsTheDialogOpens) {
    const std::string rows = radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile);
    const std::string working = radurad::GetDataFilePath(radurad::pbx::kWorkingRowsFile);
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* key;
        bool opens;
    };
    const Case cases[] = {
        {"a working copy cut short",
         [&] {
             Bytes half = ReadAll(rows);
             ASSERT_FALSE(half.empty());
             half.resize(half.size() / 2);
             std::ofstream(working, std::ios::binary | std::ios::trunc)
                 .write(reinterpret_cast<const char*>(half.data()), static_cast<std::streamsize>(half.size()));
         },
         "IDExceptpbxdlg_cpp11", false},
        {"a folder in the working copy's place", [&] { fs::create_directories(working); }, "IDMsgpbxdlg_cpp7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        std::string box;
        bool opened = false;
        int unitModel = -2, pbxCount = -1;
        // Whichever comes: the box is answered, the dialog looked at and left.
        std::function<void(QWidget*)> take = [&](QWidget* w) {
            if (auto* b = qobject_cast<QMessageBox*>(w)) {
                box = b->text().toStdString();
                OnNextModal(take);
                QTest::mouseClick(b->buttons().front(), Qt::LeftButton);
            } else if (auto* dialog = qobject_cast<radurad::pbx::CPBXDlg*>(w)) {
                opened = true;
                unitModel = dialog->UnitModelList()->currentIndex();
                pbxCount = dialog->PbxList()->count();
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                if (dialog->isVisible()) dialog->done(QDialog::Rejected);
            } else {
                OnNextModal(take);
            }
        };
        OnNextModal(take);
        ASSERT_TRUE(PickMenuItem(kPbxSelect));
        ASSERT_TRUE(WaitIdle());
        DropModalHandlers();
        EXPECT_EQ(box, radurad::pbx::PbxKeyText(c.key));
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(unitModel, 0) << "the confirmed choice";
            EXPECT_EQ(pbxCount, 0);
        }
        // A working copy goes with the dialog; the folder is the test's.
        EXPECT_TRUE(c.opens || !fs::exists(working)) << "the damaged working copy was left";
        fs::remove_all(working);
    }
}

}  // namespace
