/*
 * Checks the shell's small helpers: character sets, sorting of string pairs, insertion of a
 * parameter template, collapsing of a dialog row and the dialog around a single tab page. The
 * first three tests work on plain data; the others call shelltest::App() first, because Qt needs
 * its application object before a widget is made. Two local doubles make visible what the helpers
 * do not report: a tree that counts its own deletion and a page whose answers the test sets.
 */
#include "console/common/helpers.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/text/qt/qt_translate.h"
#include "test_support.h"

#include "outside/templates/paramtree.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace radurad;

namespace {

TEST(console_shellCharSet, EveryByteMustBeAllowed) {
    struct {
        const char* text;
        const char* set;
        bool ok;
    } cases[] = {{"12#", kCharsetKeypad, true},     {"12a", kCharsetKeypad, false},
                 {"", kCharsetDigits, true},        {"*#", kCharsetDigits, false},
                 {"9T,;X", kCharsetTransfer, true}, {"DRFTX0", kCharsetDialString, true},
                 {"1 2", kCharsetDigits, false},    {"\xc3\xa9", kCharsetDialString, false}};
    // One byte outside the set refuses the whole text; an empty text has none and passes. The last
    // row is a single letter of two UTF-8 bytes, both above the ASCII range.
    for (const auto& c : cases) EXPECT_EQ(IsStringInCharSet(c.text, c.set), c.ok) << c.text;
}

TEST(console_shellStringPairs, SortByEitherStringBothWays) {
    CStringPairList list;
    list.Add("b", "2");
    list.Add("a", "3");
    list.Add("c", "1");
    list.Sort(false, &CompareStringsAscending);
    EXPECT_EQ(list.GetAt(0).first, "a");
    // The flag picks the string to compare: false the first, true the second. Descending by the
    // second gives 3, 2, 1; had the flag been ignored, c would lead and its "1" would fail the
    // check.
    list.Sort(true, &CompareStringsDescending);
    EXPECT_EQ(list.GetAt(0).second, "3");
    EXPECT_EQ(list.GetAt(2).second, "1");
    EXPECT_TRUE(CompareStringsAscending("B", "a"));  // case-sensitive byte order
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0u);
}

// A template that reports its own deletion.
struct CountedTree : CParametersTree {
    // The counter is kept by reference, as it is read after the tree is gone.
    explicit CountedTree(int& deleted) : m_deleted(deleted) {}
    ~CountedTree() override { ++m_deleted; }
    int& m_deleted;
};

TEST(console_shellInsertParameterNode, InsertsACopyAndAlwaysDeletesTheTemplate) {
    int deleted = 0;
    CParametersTree tree;
    auto* root = new CParametersNode();
    root->SetName("root", true);
    ASSERT_TRUE(tree.InsertItem(root));

    auto templ = std::make_unique<CountedTree>(deleted);
    auto* n = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetID(193);
    n->SetParameterDescriptor(d);
    templ->InsertItem(n);
    CParameterDescriptor* got = InsertParameterNode(tree, std::move(templ), root);
    ASSERT_NE(got, nullptr);
    // d went into the template, so its pointer is compared here but not followed.
    EXPECT_NE(got, d);  // a copy
    EXPECT_EQ(got->GetID(), 193);
    EXPECT_EQ(deleted, 1);

    // A parent that is not in the tree: nothing inserted, template deleted all the same.
    CParametersNode stranger;
    auto templ2 = std::make_unique<CountedTree>(deleted);
    templ2->InsertItem(new CParametersNode());
    EXPECT_EQ(InsertParameterNode(tree, std::move(templ2), &stranger), nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(InsertParameterNode(tree, nullptr, root), nullptr);
}

TEST(console_shellCollapseDialogItem, HidesTheControlAndShortensTheWindow) {
    shelltest::App();
    QWidget w;
    w.resize(200, 100);
    auto* top = new QLabel("description", &w);
    top->setGeometry(0, 0, 200, 20);
    text::SetControlId(top, 1071);
    auto* below = new QLabel("below", &w);
    below->setGeometry(0, 30, 200, 20);
    EXPECT_FALSE(CollapseDialogItem(&w, 999));
    EXPECT_EQ(w.height(), 100);
    EXPECT_TRUE(CollapseDialogItem(&w, 1071));
    EXPECT_TRUE(top->isHidden());
    // The hidden row was 20 high, so the label below moves from 30 to 10 and the window shrinks
    // from 100 to 80.
    EXPECT_EQ(below->y(), 10);
    EXPECT_EQ(w.height(), 80);
}

class RecordingPage : public CTabPageDlg {
public:
    bool ActivatePage() override {
        ++activations;
        return false;
    }
    bool SavePageData() override { return save; }
    bool ApplyPageData() override {
        ++applies;
        return apply;
    }
    int activations = 0, applies = 0;
    bool save = true, apply = true;
};

TEST(console_shellTabPageContainer, OkNeedsSaveAndApplyApplyKeepsTheDialogOpen) {
    shelltest::App();
    shelltest::UseKeyEchoTexts();
    CTabPageContainerDlg dlg;
    auto page = std::make_unique<RecordingPage>();
    // The dialog takes the page over; this pointer stays only to steer and read it.
    RecordingPage* p = page.get();
    dlg.page = std::move(page);
    dlg.caption = "Parameters";
    dlg.pageKeepDescription = false;
    dlg.OnInitDialog();
    EXPECT_EQ(p->activations, 1);  // shown although it said no
    // The dialog is never shown, so isVisible() would be false for its children; isVisibleTo()
    // asks whether the label would show along with the dialog.
    EXPECT_FALSE(p->description()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Parameters");
    EXPECT_FALSE(dlg.applyButton()->isHidden());

    dlg.OnApply();
    EXPECT_EQ(p->applies, 1);
    EXPECT_EQ(dlg.result(), 0);
    p->save = false;
    dlg.OnOK();
    // A failed save stops OK before the apply, hence still one call.
    EXPECT_EQ(p->applies, 1);
    EXPECT_EQ(dlg.result(), 0);
    p->save = true;
    p->apply = false;
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);
    p->apply = true;
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Puts the engine's texts back for later tests. The checks above are EXPECTs, which go on
    // after a failure, so this line is still reached.
    shelltest::UseEngineTexts();
}

TEST(console_shellTabPageContainer, WithoutApplyShowsTwoButtons) {
    shelltest::App();
    CTabPageContainerDlg dlg;
    dlg.options = CTabPageContainerDlg::kNoApply | CTabPageContainerDlg::kFixedSize;
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.applyButton()->isHidden());
    EXPECT_FALSE(dlg.okButton()->isHidden());
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    dlg.OnOK();  // no page: OK ends at once
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CTabPageContainerDlg::HelpTopicFor(182), "data/16.htm#pg50_200pg-te0052");
    EXPECT_EQ(CTabPageContainerDlg::HelpTopicFor(101), "");
}

}  // namespace
