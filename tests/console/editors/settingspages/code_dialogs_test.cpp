// The translation-table and call-code dialogs, headless: a refused table
// keeps the dialog open on the named cell; an accepted one writes the nodes;
// a refused call code keeps the previous entry; entries come back on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "desktop/pooled_threads.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/common/message_box.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/console/program/grid_keys.h"
#include "tests/console/program/help_recorder.h"

namespace {

// Stands in for the message box: it notes each text and returns 1 at once, so a refusal never
// waits for a click. The texts add up until a test clears them.
class Recorder : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

// The framework builds a new fixture for each test, so the trees and the recorded boxes never
// carry over from one test to the next.
class CodeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        BuildDefaultSystemParameterTrees(record);
    }
    _SystemParameters record;
    Recorder boxes;
};

// Reads one value of a translation table from the tree. The table counts from 0, and `which` is 0
// for the input and 1 for the output, one less than the grid column showing the same value. The
// nodes must exist, as nothing here checks for null.
std::string Digits(const CParametersTree& tree, int table, int which) {
    CParametersNode* t = tree.GetChild(tree.GetRootItem(), table);
    return tree.GetChild(t, which)->GetParameterDescriptor()->GetValueAsString().str();
}

TEST_F(CodeDialogs, TranslationTableRefusesThenWrites) {
    settingspages::TranslationTableDialog dialog(record.trees[1], &boxes);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    controls::CGridListCtrl* view = dialog.Grid();
    controls::CGridModel& grid = *view->Grid();
    // One row for each table, with the number in column 0 counting from 1, so row 7 shows "8".
    ASSERT_EQ(grid.GetItemCount(), 8);
    EXPECT_EQ(grid.GetCellText(7, 0), "8");
    EXPECT_EQ(grid.GetShadedColumnCount(), 1);
    EXPECT_EQ(grid.GetGridStyle() & (controls::GLS_COPYPASTE | controls::GLS_UNDO), 0u);
    EXPECT_EQ(view->BeginEdit(0, 0), false) << "the table number is not edited";

    // Each refusal of the tables' check names its cell, current with its editor open.
    struct Case {
        const char* input;
        const char* output;
        const char* key;
        int column;
    };
    // All cases are typed into row 2, each over the one before. The second input is "1KK" because
    // one that starts with K would be refused while typing and never reach the check made on OK.
    const Case refused[] = {
        {"12", "K34", "IDMsgEditTranTableDlg_cpp1", 2},
        {"1KK", "K1", "IDMsgEditTranTableDlg_cpp2", 1},
        {"", "5", "IDMsgEditTranTableDlg_cpp3", 2},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        gridkeys::Type(view, 2, 1, c.input);
        gridkeys::Type(view, 2, 2, c.output);
        // Cleared after the typing, so the single box counted below comes from accept().
        boxes.shown.clear();
        dialog.accept();
        // 0 is QDialog::Rejected, which is also the result of a dialog that has not finished.
        EXPECT_EQ(dialog.result(), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText(c.key));
        int row = -1, column = -1;
        grid.GetCurrentCell(&row, &column);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, c.column);
        // Being current is not enough: the cell's editor must be open as well, so the user can
        // correct the value at once.
        EXPECT_NE(view->OpenEditor(), nullptr);
        // Nothing reached the tree yet.
        EXPECT_EQ(Digits(dialog.Result(), 2, 1), "");
    }

    // A typed value goes through the system parameters' rule for its node:
    // an input that starts with K is refused in place.
    gridkeys::Type(view, 2, 1, "12K");
    // The refused text does not replace the earlier one, and the reason can be read from the cell
    // through the validation role.
    gridkeys::Type(view, 2, 1, "K12");
    EXPECT_EQ(grid.GetCellText(2, 1), "12K");
    EXPECT_FALSE(grid.data(grid.index(2, 1), controls::CGridModel::kValidationMessageRole).toString().isEmpty());

    // Row 2 still has the output "5" from the last refused case. "K34" replaces it and matches the
    // K in "12K", so the table can now be accepted.
    gridkeys::Type(view, 2, 2, "K34");
    gridkeys::Type(view, 5, 1, "99");  // an empty output always passes
    boxes.shown.clear();
    dialog.accept();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Grid columns 1 and 2 come back as values 0 and 1 of the table with the same row number.
    const CParametersTree& result = dialog.Result();
    EXPECT_EQ(Digits(result, 2, 0), "12K");
    EXPECT_EQ(Digits(result, 2, 1), "K34");
    EXPECT_EQ(Digits(result, 5, 0), "99");
    EXPECT_EQ(Digits(record.trees[1], 2, 0), "");  // the caller's copy is untouched
}

// Choosing another entry stores the one on show first, and so does OK. A refused entry stops
// either step.
TEST_F(CodeDialogs, CallCodeEntriesKeepTheirValues) {
    _LocalAreaCodeVector codes{};
    settingspages::CallCodeDialog dialog(codes, &boxes);
    QTest::keyClicks(dialog.Field(0), "12a");
    // The stored entry fails on the letter in "12a", so the list goes back to entry 0 and one box
    // is shown.
    dialog.Entries()->setCurrentIndex(1);
    EXPECT_EQ(dialog.Entries()->currentIndex(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMessageLocalAreaInternationalCallCodeDlgCpp00"));

    dialog.Field(0)->setText("0044");
    dialog.Field(1)->setText("1");
    dialog.Field(2)->setText("9#");
    // Leaving entry 0 is now allowed, and the fields are loaded from entry 3, which is empty.
    dialog.Entries()->setCurrentIndex(3);
    EXPECT_EQ(dialog.Field(0)->text(), "");
    dialog.Field(0)->setText("81");
    // Entry 3 is still on show and has not been left, so its "81" reaches the result only because
    // OK stores it.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The three fields end up in different forms: "0044" is kept as text with length 4, the "1"
    // becomes the number in flag, and "9#" is kept as text with length 2.
    const _LocalAreaCodeVector& result = dialog.Result();
    EXPECT_STREQ(result.codes[0].code, "0044");
    EXPECT_EQ(result.codes[0].length, 4);
    EXPECT_EQ(result.codes[0].flag, 1);
    EXPECT_STREQ(result.codes[0].second, "9#");
    EXPECT_EQ(result.codes[0].secondLength, 2);
    EXPECT_STREQ(result.codes[3].code, "81");
    EXPECT_STREQ(codes.codes[0].code, "");  // the caller's copy is untouched
}

// Texts longer than an entry's fields stay as typed and are refused with the
// field's limit when the entry is stored.
TEST_F(CodeDialogs, CallCodeFieldsTooLongAreKeptAndRefused) {
    struct Case {
        int field;
        const char* typed;
        const char* key;
    };
    const Case cases[] = {
        {0, "1234567", "IDMsgServicePages_CallCodeLength"},
        {1, "12", "IDMsgServicePages_RemoveLength"},
        {2, "12345", "IDMsgServicePages_AdditionalLength"},
    };
    // A new dialog for each case leaves the other two fields at their start values, so the refusal
    // can only come from the field typed into.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        _LocalAreaCodeVector codes{};
        settingspages::CallCodeDialog dialog(codes, &boxes);
        boxes.shown.clear();
        // Typing replaces the selection, so whatever the field held at the start does not mix with
        // the typed text.
        dialog.Field(c.field)->selectAll();
        QTest::keyClicks(dialog.Field(c.field), c.typed);
        EXPECT_EQ(dialog.Field(c.field)->text(), c.typed) << "nothing typed is cut";
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText(c.key));
    }
}

TEST_F(CodeDialogs, CallWaitingSequenceIsCheckedOnOk) {
    settingspages::CallWaitingSequenceDialog dialog("X1", &boxes);
    dialog.SequenceEdit()->setText("12d");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    // Sequence() gives the last accepted text, so the refused "12d" stays in the edit field only.
    // The same dialog can then be corrected and accepted.
    EXPECT_EQ(dialog.Sequence(), "X1");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetSectionTranslatedText("GROUPPAGES", "IDMessageCallWaitingSeqDlgCpp00"));
    dialog.SequenceEdit()->setText("*#D9");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Sequence(), "*#D9");
}

// Each dialog's Help button opens the page of its template.
TEST_F(CodeDialogs, HelpOpensEachDialogsPage) {
    programtest::HelpRecorder help({"data/16.htm"});
    _LocalAreaCodeVector codes{};
    struct Case {
        // A function and not a finished dialog, so each one is built in its own turn of the loop
        // and destroyed before the next.
        std::function<std::unique_ptr<QDialog>()> make;
        const char* topic;
    };
    const Case cases[] = {
        {[&] { return std::make_unique<settingspages::TranslationTableDialog>(record.trees[1], &boxes); },
         "data/16.htm#pg50_200pg-te0332"},
        {[&] { return std::make_unique<settingspages::CallCodeDialog>(codes, &boxes); },
         "data/16.htm#pg50_200pg-te0395"},
        {[&] { return std::make_unique<settingspages::CallWaitingSequenceDialog>("X1", &boxes); },
         "data/16.htm#pg50_200pg-te0315"},
        {[&] {
             // Trees and names are paired by position, so both lists have one item here.
             return std::make_unique<settingspages::LanguageSelectionDialog>(
                 std::vector<CParametersTree>{record.trees[3]}, std::vector<std::string>{"English"});
         },
         "data/16.htm#pg50_200pg-te0510"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        // Looked up by object name and not by its label, so every dialog must name its button
        // "Help".
        auto* button = dialog->findChild<QPushButton*>("Help");
        ASSERT_NE(button, nullptr) << c.topic;
        QTest::mouseClick(button, Qt::LeftButton);
        expected.push_back(c.topic);
    }
    // Compares the order as well: one page for each click, in the order of the cases.
    EXPECT_EQ(help.Opened(), expected);
    EXPECT_TRUE(boxes.shown.empty());
}

// The dialog shows one tree at a time, so an edit has to survive a change of language and reach
// the result under its own tree.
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
    // Ends with the last choice that differs: from A, B and C with A set, it takes C. With no
    // other choice the text stays empty and the test is skipped.
    for (const QString& c : choices)
        if (c != before) other = c;
    if (other.isEmpty()) GTEST_SKIP() << "the first value has no other choice";
    ASSERT_TRUE(model->setData(value, other));
    // Going to the second language and back makes the view show the other tree in between. The
    // index is then built anew, since one taken earlier may not outlive a change of the model.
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
    // Takes the test framework's own options out of the arguments before QApplication reads them.
    testing::InitGoogleTest(&argc, argv);
    // Destroyed after the application: its pooled threads are gone before the exit.
    const vpdesktop::PooledThreadsEnd pooledThreadsEnd;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
