// The translation-table and call-code dialogs, headless: a refused table
// keeps the dialog open on the named cell; an accepted one writes the nodes;
// a refused call code keeps the previous entry; entries come back on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/shell/message_box.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

class Recorder : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

class CodeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        BuildDefaultSystemParameterTrees(record);
    }
    _SystemParameters record;
    Recorder boxes;
};

TEST_F(CodeDialogs, TranslationTableRefusesThenWrites) {
    settingspages::TranslationTableDialog dialog(record.trees[1], &boxes);
    QTableWidget* grid = dialog.Grid();
    ASSERT_EQ(grid->rowCount(), 8);
    grid->item(2, 1)->setText("12");
    grid->item(2, 2)->setText("K34");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMsgEditTranTableDlg_cpp1"));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 2);

    grid->item(2, 1)->setText("12K");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CParametersTree& result = dialog.Result();
    CParametersNode* table3 = result.GetChild(result.GetRootItem(), 2);
    EXPECT_EQ(result.GetChild(table3, 0)->GetParameterDescriptor()->GetValueAsString().str(), "12K");
    EXPECT_EQ(result.GetChild(table3, 1)->GetParameterDescriptor()->GetValueAsString().str(), "K34");
}

TEST_F(CodeDialogs, CallCodeEntriesKeepTheirValues) {
    _LocalAreaCodeVector codes{};
    settingspages::CallCodeDialog dialog(codes, &boxes);
    QTest::keyClicks(dialog.Field(0), "12a");
    dialog.Entries()->setCurrentIndex(1);
    EXPECT_EQ(dialog.Entries()->currentIndex(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMessageLocalAreaInternationalCallCodeDlgCpp00"));

    dialog.Field(0)->setText("0044");
    dialog.Field(1)->setText("1");
    dialog.Field(2)->setText("9#");
    dialog.Entries()->setCurrentIndex(3);
    EXPECT_EQ(dialog.Field(0)->text(), "");
    dialog.Field(0)->setText("81");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const _LocalAreaCodeVector& result = dialog.Result();
    EXPECT_STREQ(result.codes[0].code, "0044");
    EXPECT_EQ(result.codes[0].length, 4);
    EXPECT_EQ(result.codes[0].flag, 1);
    EXPECT_STREQ(result.codes[0].second, "9#");
    EXPECT_EQ(result.codes[0].secondLength, 2);
    EXPECT_STREQ(result.codes[3].code, "81");
    EXPECT_STREQ(codes.codes[0].code, "");  // the caller's copy is untouched
}

TEST_F(CodeDialogs, CallWaitingSequenceIsCheckedOnOk) {
    settingspages::CallWaitingSequenceDialog dialog("X1", &boxes);
    dialog.SequenceEdit()->setText("12d");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.Sequence(), "X1");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMessageCallWaitingSeqDlgCpp00"));
    dialog.SequenceEdit()->setText("*#D9");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Sequence(), "*#D9");
}

TEST_F(CodeDialogs, LanguageSelectionKeepsEachTreesEdits) {
    std::vector<CParametersTree> trees{record.trees[3], record.trees[4]};
    settingspages::LanguageSelectionDialog dialog(trees, {"English", "Spanish"});
    ASSERT_EQ(dialog.Languages()->count(), 2);
    controls::CParametersTreeModel* model = dialog.Tree()->TreeModel();
    // The first value of the first language's tree, changed to its other choice.
    const QModelIndex value = model->index(0, 1, model->index(0, 0));
    const QString before = model->data(value).toString();
    const QStringList choices = model->data(value, controls::CParametersTreeModel::kEnumTextsRole).toStringList();
    QString other;
    for (const QString& c : choices)
        if (c != before) other = c;
    if (other.isEmpty()) GTEST_SKIP() << "the first value has no other choice";
    ASSERT_TRUE(model->setData(value, other));
    dialog.Languages()->setCurrentIndex(1);
    dialog.Languages()->setCurrentIndex(0);
    EXPECT_EQ(model->data(model->index(0, 1, model->index(0, 0))).toString(), other);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CParametersTree& edited = dialog.Result()[0];
    CParametersNode* first = edited.GetChild(edited.GetRootItem(), 0);
    EXPECT_EQ(QString::fromStdString(first->GetParameterDescriptor()->GetValueAsString().str()), other);
}

}  // namespace

// One application object for the widgets, destroyed before exit.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
