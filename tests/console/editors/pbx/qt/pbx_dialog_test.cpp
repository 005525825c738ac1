// The PBX selection dialog, headless: it shows the PBX templates of the unit
// model, a change of PBX shows that template's defaults, OK applies them, and
// a refused entry keeps the dialog open with the message shown.
#include "console/editors/pbx/qt/pbx_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>

#include "console/controls/models/param_tree_model.h"
#include "console/editors/pbx/values_file.h"
#include "tests/console/editors/pbx/pbx_test_files.h"

namespace {

using namespace radurad;
using namespace radurad::pbx;

QApplication& app() {
    static int argc = 1;
    static char name[] = "pbx_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

TEST(pbx_Dialog, AnotherPbxShowsAndAppliesItsDefaults) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    PbxDialog dialog(values, folder.Paths());
    std::vector<std::string> shown;
    dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(dialog.Prepare());
    EXPECT_EQ(dialog.UnitModelList()->count(), 13);
    ASSERT_GE(dialog.PbxList()->count(), 2);
    EXPECT_EQ(dialog.DefaultsModel()->rowCount(), 82);
    EXPECT_EQ(dialog.MailboxNumberLengthEdit()->text(), "3");

    dialog.PbxList()->setCurrentIndex(1);
    std::vector<DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(ReadDefaultRows(folder.rows, records, key));
    EXPECT_EQ(dialog.DefaultsModel()->index(81, 1).data().toString().toStdString(),
              pbxtest::RowText(*records[1].tree, 82));

    dialog.SystemManagerEdit()->setText("998");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "equal manager numbers are refused";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.admin));

    dialog.SystemManagerEdit()->setText("999");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.size(), 1u);
    const pbxtest::AdminFile admin(folder.admin);
    ASSERT_TRUE(admin.ok());
    pbxtest::ExpectTemplateRows(admin, *records[1].tree);
}

TEST(pbx_Dialog, MissingDefaultRowsFileKeepsTheDialogFromOpening) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    std::filesystem::remove(folder.rows);
    CValuesFile values;
    values.SetPath(folder.values);
    PbxDialog dialog(values, folder.Paths());
    std::vector<std::string> shown;
    dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    EXPECT_FALSE(dialog.Prepare());
    EXPECT_EQ(shown.size(), 1u);
}

TEST(pbx_Dialog, EditedRowsAreCheckedAgainstTheirLimitsAndApplied) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    PbxDialog dialog(values, folder.Paths());
    dialog.SetMessageSink([](const std::string&) {});
    ASSERT_TRUE(dialog.Prepare());
    ::controls::CParametersTreeModel* model = dialog.DefaultsModel();
    struct Case {
        int row;  // 1-based
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {75, "3", false},                     // input gain: -8 to 2
        {75, "x", false},                     // not a number
        {75, "-4", true},   {5, "7", false},  // maximum extension number length: digits within its limits
        {1, "0123", false},                   // an extension number with a leading 0
        {1, "", true},                        // an empty operator extension is allowed
        {67, "600", true},                    // flash time: no check of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        const QModelIndex item = model->index(c.row - 1, 1);
        const std::string before = item.data().toString().toStdString();
        EXPECT_EQ(model->setData(item, QString(c.text)), c.accepted);
        EXPECT_EQ(item.data().toString().toStdString(), c.accepted ? std::string(c.text) : before);
    }
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    CDefaultParametersTree saved;
    ASSERT_TRUE(LoadSavedTree(folder.tree, saved));
    EXPECT_EQ(pbxtest::RowText(saved, 75), "-4");
}

}  // namespace
