// The PBX selection dialog, headless: it shows the PBX templates of the unit
// model, a change of PBX shows that template's defaults, OK applies them, and
// a refused entry keeps the dialog open with the message shown.
#include "console/editors/pbx/qt/pbx_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/values_file.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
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

// Confirms the shipped unit model's default PBX with three-digit mailboxes, as
// a first OK does.
void ConfirmFirstChoice(CValuesFile& values, const pbxtest::PbxFolder& folder) {
    CPBXDlg first(values, folder.Paths());
    first.SetMessageSink([](const std::string&) {});
    ASSERT_TRUE(first.Prepare());
    first.UnitModelList()->setCurrentIndex(0);
    first.MailboxNumberLengthEdit()->setText("3");
    first.SystemManagerEdit()->setText("999");
    first.MessageManagerEdit()->setText("998");
    first.accept();
    ASSERT_EQ(first.result(), QDialog::Accepted);
}

// Before a first choice: no unit model, the view tree, OK and Cancel off.
// Choosing the model shows its default PBX; another PBX shows its template;
// OK applies it once the entries pass their checks. The mailbox number
// length is checked as it is typed.
TEST(pbx_Dialog, FirstChoiceShowsAndAppliesAnotherPbxsDefaults) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    CPBXDlg dialog(values, folder.Paths());
    std::vector<std::string> shown;
    dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(dialog.Prepare());
    EXPECT_EQ(dialog.UnitModelList()->count(), 13);
    EXPECT_EQ(dialog.UnitModelList()->currentIndex(), -1);
    EXPECT_EQ(dialog.PbxList()->count(), 0);
    EXPECT_GE(dialog.DefaultsModel()->rowCount(), 81) << "the view tree's names";
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    dialog.show();
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "nothing to go back to";
    dialog.hide();

    dialog.UnitModelList()->setCurrentIndex(0);
    ASSERT_GE(dialog.PbxList()->count(), 2);
    EXPECT_GE(dialog.PbxList()->currentIndex(), 0) << "the model's default PBX";
    EXPECT_EQ(dialog.IntegrationModeList()->count(), 1);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    EXPECT_EQ(dialog.DefaultsModel()->rowCount(), 82);

    const int chosen = dialog.PbxList()->currentIndex() == 0 ? 1 : 0;
    dialog.PbxList()->setCurrentIndex(chosen);
    std::vector<DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(ReadDefaultRows(folder.rows, records, key));
    const DefaultRowsRecord* record = nullptr;
    for (const DefaultRowsRecord& r : records)
        if (r.unitModel == 0 && r.pbxType == dialog.Logic().PbxType()) record = &r;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dialog.DefaultsModel()->index(81, 1).data().toString().toStdString(),
              pbxtest::RowText(*record->tree, 82));

    // The length as typed: a wrong one is refused at once and emptied.
    for (const char* wrong : {"6", "3a"}) {
        dialog.MailboxNumberLengthEdit()->clear();
        QTest::keyClicks(dialog.MailboxNumberLengthEdit(), wrong);
        EXPECT_EQ(dialog.MailboxNumberLengthEdit()->text(), "") << wrong;
    }
    EXPECT_EQ(shown.size(), 2u);
    shown.clear();
    QTest::keyClicks(dialog.MailboxNumberLengthEdit(), "3");
    EXPECT_TRUE(shown.empty());
    // A manager number outside the range of the length: the string table's
    // range message.
    dialog.SystemManagerEdit()->setText("99");
    dialog.MessageManagerEdit()->setText("998");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Please enter a number between 100 and 999.");
    shown.clear();
    dialog.SystemManagerEdit()->setText("998");
    dialog.MessageManagerEdit()->setText("998");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "equal manager numbers are refused";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.admin));

    dialog.SystemManagerEdit()->setText("999");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.size(), 1u);
    const pbxtest::AdminFile admin(folder.admin);
    ASSERT_TRUE(admin.ok());
    pbxtest::ExpectTemplateRows(admin, *record->tree);
}

TEST(pbx_Dialog, MissingDefaultRowsFileKeepsTheListsEmpty) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    std::filesystem::remove(folder.rows);
    CValuesFile values;
    values.SetPath(folder.values);
    CPBXDlg dialog(values, folder.Paths());
    std::vector<std::string> shown;
    dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(dialog.Prepare());
    dialog.UnitModelList()->setCurrentIndex(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], T("IDMsgpbxdlg_cpp6"));
    EXPECT_EQ(dialog.UnitModelList()->currentIndex(), -1);
    EXPECT_EQ(dialog.PbxList()->count(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

TEST(pbx_Dialog, EditedRowsAreCheckedAgainstTheirLimitsAndApplied) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    CPBXDlg dialog(values, folder.Paths());
    dialog.SetMessageSink([](const std::string&) {});
    ASSERT_TRUE(dialog.Prepare());
    dialog.UnitModelList()->setCurrentIndex(0);
    dialog.MailboxNumberLengthEdit()->setText("3");
    dialog.SystemManagerEdit()->setText("999");
    dialog.MessageManagerEdit()->setText("998");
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

// A confirmed choice whose remembered mailbox number length is 0 (a values
// file of zeros): the dialog opens with the length field empty and says why,
// as it does for a length typed wrong; a good length then passes.
TEST(pbx_Dialog, ARememberedLengthOfZeroIsRefusedAsTheDialogOpens) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    ConfirmFirstChoice(values, folder);
    values.Set(CValuesFile::kMailboxNumberLength, 0);
    ASSERT_TRUE(values.Save());

    CPBXDlg dialog(values, folder.Paths());
    std::vector<std::string> shown;
    dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(dialog.Prepare());
    EXPECT_EQ(dialog.UnitModelList()->currentIndex(), 0) << "the confirmed choice";
    EXPECT_EQ(dialog.MailboxNumberLengthEdit()->text(), "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text::FormatTranslatedText("IDNewMessagePBXDlg03", {}));
    shown.clear();
    QTest::keyClicks(dialog.MailboxNumberLengthEdit(), "3");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(dialog.MailboxNumberLengthEdit()->text(), "3");
}


// A confirmed choice opened again over a rows file it cannot use: one that
// is gone is said and the dialog opens on the choice with an empty PBX list;
// one cut short is damaged, said, and the dialog does not open.
TEST(pbx_Dialog, ARowsFileItCannotUseIsSaidAsTheDialogOpens) {
    app();
    pbxtest::InstallTexts();
    struct Case {
        const char* what;
        void (*spoil)(const std::string& rows);
        const char* key;
        bool opens;
    };
    const Case cases[] = {
        {"gone", [](const std::string& rows) { std::filesystem::remove(rows); }, "IDMsgpbxdlg_cpp6", true},
        {"cut short",
         [](const std::string& rows) {
             std::vector<uint8_t> bytes = pbxtest::ReadAll(rows);
             bytes.resize(bytes.size() / 2);
             pbxtest::WriteAll(rows, bytes);
         },
         "IDExceptpbxdlg_cpp11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pbxtest::PbxFolder folder;
        CValuesFile values;
        values.SetPath(folder.values);
        ConfirmFirstChoice(values, folder);
        c.spoil(folder.rows);
        CPBXDlg dialog(values, folder.Paths());
        std::vector<std::string> shown;
        dialog.SetMessageSink([&](const std::string& text) { shown.push_back(text); });
        EXPECT_EQ(dialog.Prepare(), c.opens);
        EXPECT_EQ(shown, std::vector<std::string>{PbxKeyText(c.key)});
        if (!c.opens) continue;
        EXPECT_EQ(dialog.UnitModelList()->currentIndex(), 0) << "the confirmed choice";
        EXPECT_EQ(dialog.PbxList()->count(), 0);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
    }
}

// The opening and a change of PBX run under the wait cursor, a message on
// the way shows the normal one, and none is left after. The tree's columns
// are 190 and 155 pixels wide, whatever the dialog's size.
TEST(pbx_Dialog, LongStepsShowTheWaitCursorAndTheColumnsKeepTheirWidths) {
    app();
    pbxtest::InstallTexts();
    pbxtest::PbxFolder folder;
    CValuesFile values;
    values.SetPath(folder.values);
    ConfirmFirstChoice(values, folder);
    // A remembered length of 0: the opening says so.
    values.Set(CValuesFile::kMailboxNumberLength, 0);
    ASSERT_TRUE(values.Save());

    CPBXDlg dialog(values, folder.Paths());
    const auto cursor = [] { return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1; };
    std::vector<int> atFill, atMessage;
    QObject::connect(dialog.DefaultsModel(), &QAbstractItemModel::modelReset, [&] { atFill.push_back(cursor()); });
    dialog.SetMessageSink([&](const std::string&) { atMessage.push_back(cursor()); });
    ASSERT_TRUE(dialog.Prepare());
    EXPECT_EQ(atFill, std::vector<int>{Qt::WaitCursor});
    EXPECT_EQ(atMessage, std::vector<int>{-1});
    EXPECT_EQ(cursor(), -1);

    dialog.show();
    QApplication::processEvents();
    ASSERT_GE(dialog.PbxList()->count(), 2);
    dialog.PbxList()->setFocus();
    atFill.clear();
    QTest::keyClick(dialog.PbxList(), dialog.PbxList()->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(atFill, std::vector<int>{Qt::WaitCursor}) << "the PBX's defaults";
    EXPECT_EQ(cursor(), -1);

    for (const QSize size : {QSize(690, 570), QSize(1100, 800), QSize(500, 400)}) {
        dialog.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(dialog.DefaultsView()->columnWidth(0), 190) << size.width();
        EXPECT_EQ(dialog.DefaultsView()->columnWidth(1), 155) << size.width();
    }
    dialog.hide();
}

}  // namespace
