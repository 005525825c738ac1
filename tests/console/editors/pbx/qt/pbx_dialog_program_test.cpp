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

}  // namespace
