// The mailbox editor page's logic on a document off line that holds the
// simulated unit's 20 mailboxes: the rows, editing in the grid with the
// rules' refusals, deleting (kept by the page until it is applied), adding
// a range, and the manager mailboxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controls/models/params_notify.h"
#include "console/editors/mailboxes/mailbox_columns.h"
#include "console/editors/mailboxes/mailbox_properties_hook.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/bcd.h"
#include "tests/console/editors/mailboxes/editor_doc.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/support/qt_language.h"

namespace {

using mailboxes::CTabMBoxEditorPage;

class Boxes : public radurad::MessageBoxService {
public:
    // Returns at once, so no test waits for a hand. The second argument is ignored: each box gets
    // the same answer until a test changes it.
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    // Oldest first, so back() is the latest box. A test that must see silence clears it before the
    // step.
    std::vector<std::string> shown;
    // Yes by default, which lets deletions go through; the test that sets No has to set Yes again
    // before it deletes.
    int answer = radurad::mb::kIdYes;
};

class EditorPage : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no document or recorded box carries over.
    // The language is checked with EXPECT because ASSERT macros, which return, cannot be used in a
    // constructor.
    EditorPage() {
        testsupport::App();
        EXPECT_TRUE(testsupport::StartLanguage());
        editorstest::InstallTexts();
        doc = editorstest::MakeMailboxDocument();
        // The controls now hold a pointer to a member of this fixture, which the destructor has to
        // take back.
        controls::SetControlsMessageBoxes(&boxes);
    }
    // The body runs before the members are destroyed, so both global pointers are cleared while
    // the document and the boxes still exist. The pages are locals of the test bodies and are gone
    // by then.
    ~EditorPage() override {
        controls::SetControlsMessageBoxes(nullptr);
        GetValidateParams().SetOwner(nullptr);
    }

    // The page is built on whatever document the fixture holds at this moment, so a test that
    // wants another one replaces doc first. The same recorder serves the page and the controls.
    std::unique_ptr<CTabMBoxEditorPage> Open() {
        auto page = std::make_unique<CTabMBoxEditorPage>(*doc, &boxes);
        EXPECT_TRUE(page->ActivatePage());
        return page;
    }
    // Looks a mailbox up by the text in the first shown column. Sorting, adding and deleting move
    // rows, so a row number holds only until the next such step. The result -1 also serves as the
    // proof that a mailbox has left the grid.
    static int RowOf(CTabMBoxEditorPage& page, const std::string& number) {
        controls::CGridModel& g = page.Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    }
    // Types a value into a cell as the grid's editor does.
    static bool Type(CTabMBoxEditorPage& page, int row, int column, const std::string& text) {
        controls::CGridModel& g = page.Grid();
        // Two column numberings meet here: the text and the edit check take the model column,
        // while a Qt index takes the displayed position.
        const int d = g.DisplayColumnOfModel(column);
        g.GetCellText(row, column);
        // A cell that cannot be edited gives false as well, just like a value that setData
        // refuses.
        if (!g.BeginEditCheck(row, column)) return false;
        return g.setData(g.index(row, d), QString::fromStdString(text), Qt::EditRole);
    }

    std::unique_ptr<radurad::CRaduradDoc> doc;
    Boxes boxes;
};

TEST_F(EditorPage, ShowsEveryMailboxSortedByNumberWithTextsFromTheRecords) {
    auto page = Open();
    controls::CGridModel& g = page->Grid();
    CMailboxList& master = doc->Groups().Mailboxes();
    ASSERT_EQ(g.GetItemCount(), master.GetCount());
    std::vector<int> numbers;
    for (int r = 0; r < g.GetItemCount(); ++r) {
        // The item id is the mailbox's index in the list, not its row, so it can be used on the
        // document's list as long as nothing was added or deleted.
        const int id = g.GetItemId(r);
        EXPECT_EQ(g.GetCellText(r, g.ModelColumnOfDisplay(0)), master.GetFieldText(id, CMailboxList::kNumber));
        EXPECT_EQ(g.GetCellText(r, g.ModelColumnOfDisplay(1)), master.GetFieldText(id, CMailboxList::kFirstName));
        // Compared as numbers: as text, "1000" would sort before "101".
        numbers.push_back(std::stoi(master.GetFieldText(id, CMailboxList::kNumber)));
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // Every shown text is what the decoded mailbox holds (rows 1 on: row 0
    // holds the current cell, whose mailbox is decoded anyway).
    std::vector<std::vector<std::string>> shown;
    // All texts are collected before the next loop calls GetAt, so what is compared later was
    // shown from the records and not from mailboxes the check itself had decoded.
    for (int r = 0; r < g.GetItemCount(); ++r) {
        shown.emplace_back();
        for (int d = 0; d < g.columnCount(); ++d)
            shown.back().push_back(g.GetCellText(r, g.ModelColumnOfDisplay(d)));
    }
    EXPECT_EQ(page->BoundItemId(), g.GetItemId(0));
    const CMailboxColumnTable& table = MailboxColumnTable();
    for (int r = 1; r < g.GetItemCount(); ++r) {
        CMailboxRef ref = page->WorkingCopy().GetAt(g.GetItemId(r));
        ASSERT_FALSE(ref.IsNull());
        for (int d = 0; d < g.columnCount(); ++d) {
            const int m = g.ModelColumnOfDisplay(d);
            const CCellTemplateMap::Entry* e = table.LookupColumn(m);
            // A column without an entry in the table has no parameter path to compare with.
            if (!e) continue;
            CParameterDescriptor* desc = ref.GetParams()->tree[0].GetParameterDescriptorByID(e->path.c_str());
            ASSERT_NE(desc, nullptr) << e->path;
            // The first index is the row and the second the displayed position, the order in which
            // the texts were collected.
            EXPECT_EQ(shown[static_cast<size_t>(r)][static_cast<size_t>(d)], desc->GetValueAsString(true).str())
                << "row " << r << " column " << m;
        }
    }
    // Showing texts binds no mailbox but the current cell's (row 0).
    EXPECT_EQ(page->BoundItemId(), g.GetItemId(0));
    // Group 0 shows the fixed columns and its own.
    EXPECT_EQ(g.columnCount(), 13);
    EXPECT_EQ(g.headerData(3, Qt::Horizontal).toString().toStdString(),
              text::GetTranslatedText("IDMessageTabMBoxEditorPage_09"));
}

TEST_F(EditorPage, CellEditsPassTheRulesOrShowTheirRefusal) {
    auto page = Open();
    const int a = RowOf(*page, "105"), b = RowOf(*page, "106");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The cases run one after the other on mailbox 105 and their effects add up. The checks after
    // the loop therefore find the two taken values together, and nothing of the two refused ones.
    CMailboxList& work = page->WorkingCopy();
    const int idA = page->Grid().GetItemId(a);
    // The clash is taken from mailbox 106 itself, so the case does not depend on which extensions
    // the simulated unit hands out. An empty one could not clash, hence the check below.
    const std::string extB = work.GetFieldText(page->Grid().GetItemId(b), CMailboxList::kExtension);
    ASSERT_FALSE(extB.empty());

    struct Case {
        const char* name;
        int column;
        std::string text;
        std::string refusal;  // empty: taken
    };
    // The refused extension comes before the free one in the same cell, which also shows that a
    // refusal does not keep the cell from taking the next value.
    const Case cases[] = {
        {"first name", 1, "Zed", ""},
        {"extension of another mailbox", 3, extB, text::GetTranslatedText("IDSAllStrTabMBoxEditorPage_cpp1")},
        {"free extension", 3, "4711", ""},
        {"interview mailbox with a leading zero", 6, "011", text::GetTranslatedText("IDLastErrValidateParams_cpp8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        const bool taken = Type(*page, a, c.column, c.text);
        EXPECT_EQ(taken, c.refusal.empty());
        // The grid keeps the refusal for its editor, which shows it.
        controls::CGridModel& g = page->Grid();
        const QModelIndex cell = g.index(a, g.DisplayColumnOfModel(c.column));
        // The refusal names the cell's column and row.
        const std::string named =
            c.refusal.empty() ? std::string()
                              : text::FormatTranslatedText("IDMsgGridCellRefused",
                                                           {g.GetColumn(c.column).title, g.GetCellText(a, 0), c.refusal});
        // For a taken value the expected text is empty. After "4711" this also proves that the
        // refusal left in the same cell by the case before is gone.
        EXPECT_EQ(cell.data(controls::CGridModel::kValidationMessageRole).toString().toStdString(), named);
        EXPECT_TRUE(boxes.shown.empty());
    }
    // The document is already marked as modified and its mailbox group as dirty, although its list
    // does not have the new values yet.
    EXPECT_TRUE(doc->modified());
    EXPECT_NE(doc->GroupDirty(radurad::group::kMailboxes), 0u);
    page->ReleaseBound();
    EXPECT_EQ(work.GetParamsAt(idA)->changed, 1);
    EXPECT_EQ(work.GetFieldText(idA, CMailboxList::kFirstName), "Zed");
    EXPECT_EQ(work.GetFieldText(idA, CMailboxList::kExtension), "4711");
    // The document's list is not touched before apply.
    EXPECT_NE(doc->Groups().Mailboxes().GetFieldText(idA, CMailboxList::kFirstName), "Zed");
}

TEST_F(EditorPage, UndoPutsTheOldValueBack) {
    auto page = Open();
    const int a = RowOf(*page, "107");
    // The id is kept instead of the row because the working copy is read by list index.
    const int id = page->Grid().GetItemId(a);
    const std::string before = page->WorkingCopy().GetFieldText(id, CMailboxList::kLastName);
    ASSERT_TRUE(Type(*page, a, 2, "Undone"));
    ASSERT_TRUE(page->Grid().CanUndo());
    page->Grid().Undo();
    page->ReleaseBound();
    EXPECT_EQ(page->WorkingCopy().GetFieldText(id, CMailboxList::kLastName), before);
}

TEST_F(EditorPage, DeletionsWaitForApplyAndGoWithACancelledPage) {
    {
        // This page lives only in the inner block, so its pending deletion goes with it before the
        // document is looked at again.
        auto page = Open();
        const int row = RowOf(*page, "110");
        page->Grid().SelectRows(row, row, true);
        ASSERT_TRUE(page->CanDelete());
        ASSERT_TRUE(page->DeleteSelected());
        EXPECT_EQ(RowOf(*page, "110"), -1);
        // The page remembers the deleted mailbox by its number, not by its index, while the
        // document's own deletion list stays empty.
        EXPECT_EQ(page->PendingDeletions(), std::vector<uint32_t>{110});
        EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());
        EXPECT_TRUE(page->ConfirmClosePage());
    }
    // Cancelled: the document still has the mailbox and nothing to delete.
    EXPECT_GE(doc->Groups().Mailboxes().FindByNumber("110"), 0);
    EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());

    // Answering No deletes nothing.
    auto page = Open();
    int row = RowOf(*page, "111");
    page->Grid().SelectRows(row, row, true);
    // The answer stays No for both questions below, so the single and the counted deletion are
    // each refused.
    boxes.answer = radurad::mb::kIdNo;
    EXPECT_FALSE(page->DeleteSelected());
    EXPECT_GE(RowOf(*page, "111"), 0);
    // The question names the mailbox, or counts the selected ones.
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {"111"}));
    page->Grid().SelectRows(row, row + 2, true);
    EXPECT_FALSE(page->DeleteSelected());
    EXPECT_EQ(boxes.shown.back(), text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteCount", {"3"}));
    // The three rows are deselected before one is selected again; otherwise the deletion below
    // would be asked for more than mailbox 111.
    page->Grid().SelectRows(row, row + 2, false);
    page->Grid().SelectRows(row, row, true);

    boxes.answer = radurad::mb::kIdYes;
    ASSERT_TRUE(page->DeleteSelected());
    // Off line the document's list becomes the page's and nothing is left to
    // delete on a unit.
    ASSERT_TRUE(page->ApplyPageData());
    // Only 111 is gone. Mailbox 110, deleted on the cancelled page, is still there.
    EXPECT_LT(doc->Groups().Mailboxes().FindByNumber("111"), 0);
    EXPECT_GE(doc->Groups().Mailboxes().FindByNumber("110"), 0);
    EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());
}

TEST_F(EditorPage, ManagerMailboxesCannotBeDeleted) {
    // Mailbox 101 is the message manager's.
    StringToBCD(doc->AdminTable().data() + mailboxes::kManagerRecordOffset + 1, "101", 3);
    // Opened after the manager's number was written into the admin table, so the page finds it
    // there from the start.
    auto page = Open();
    ASSERT_EQ(page->ManagerNumber(1), "101");
    const int row = RowOf(*page, "101");
    ASSERT_GE(row, 0);
    const int other = RowOf(*page, "112");
    page->Grid().SelectRows(other, other, true);
    EXPECT_TRUE(page->CanDelete());
    // Nothing deselects 112 in between: the manager's mailbox joining the selection is what takes
    // the deletion away.
    page->Grid().SelectRows(row, row, true);
    EXPECT_FALSE(page->CanDelete());
}

TEST_F(EditorPage, RangeNumbersWrapAfterTheLastNumber) {
    auto page = Open();
    const int before = page->Grid().GetItemCount();
    // Five mailboxes from a range of three numbers: 300, 301, 302, then 300 and 301 again. Numbers
    // that are already in use do not stop the range.
    EXPECT_EQ(page->AddRange(300, 302, 5, true), 5);
    EXPECT_EQ(page->Grid().GetItemCount(), before + 5);
    CMailboxList& work = page->WorkingCopy();
    std::vector<std::string> numbers, extensions;
    // New mailboxes are appended to the working copy, so they start at the old count, wherever the
    // grid shows them.
    for (int i = before; i < work.GetCount(); ++i) {
        numbers.push_back(work.GetFieldText(i, CMailboxList::kNumber));
        extensions.push_back(work.GetFieldText(i, CMailboxList::kExtension));
        EXPECT_EQ(work.GetParamsAt(i)->isNew, 1);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"300", "301", "302", "300", "301"}));
    EXPECT_EQ(extensions, numbers);
    EXPECT_TRUE(doc->modified());
    // Added mailboxes never reach the unit's deletion list.
    const int row = RowOf(*page, "302");
    // 302 is the one added number that occurs once, so the row found is certain to be the only
    // mailbox of that number.
    page->Grid().SelectRows(row, row, true);
    ASSERT_TRUE(page->DeleteSelected());
    EXPECT_TRUE(page->PendingDeletions().empty());
}

TEST_F(EditorPage, RangeStopsAtTheUnitsLimit) {
    // Replaced before the page is opened, because the page works on the document it was given.
    doc = editorstest::MakeMailboxDocument(1020);
    auto page = Open();
    // Ten are asked for, but 1020 + 4 = 1024 reaches the limit, so four are added and the message
    // names 1024.
    EXPECT_EQ(page->AddRange(2000, 0, 10, false), 4);
    EXPECT_EQ(page->WorkingCopy().GetCount(), 1024);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), text::FormatTranslatedText("IDMessageTabMBoxEditorPage_46", {1024}));
    EXPECT_FALSE(page->CheckRoomForMore());
}

}  // namespace

namespace {

// The properties sheet of a mailbox gets its index in the working copy (the
// rule checks skip the mailbox by it), also when the grid's sort moved its
// row; a class of service the sheet changed is announced to the other pages.
TEST_F(EditorPage, TheSheetGetsTheListIndexAndItsClassOfServiceChangeIsAnnounced) {
    auto page = Open();
    const std::string title = text::GetTranslatedText("IDMessageTabMBoxEditorPage_06");
    page->Grid().SortByColumn(&title);  // the same column again: descending
    const int row = RowOf(*page, "107");
    ASSERT_GE(row, 0);
    ASSERT_NE(page->Grid().GetItemId(row), row) << "the sort moved the row away from its list index";

    // Neither a list index nor the -1 of a failed search, so a runner that was not called cannot
    // pass for one that was.
    int index = -2;
    bool changeClass = false;
    // The runner stands in for the sheet and reports it as taken. It refers to locals of this
    // test, so it has to be removed before they go.
    mailboxes::SetMailboxPropertiesRunner([&](mailboxes::MailboxSheetRequest& r) {
        index = r.index;
        r.classOfServiceChanged = changeClass;
        return true;
    });
    std::vector<uint32_t> notices;
    page->notifyOtherPages = [&](int32_t code, uint32_t) { notices.push_back(static_cast<uint32_t>(code)); };
    // The unchanged class comes first: the single notice expected at the end shows that this pass
    // announced nothing and the second one did.
    for (bool changed : {false, true}) {
        changeClass = changed;
        page->Grid().SetCurrentCell(RowOf(*page, "107"), 1, true);
        page->EditMailbox();
        EXPECT_EQ(index, page->WorkingCopy().FindByNumber("107"));
    }
    mailboxes::SetMailboxPropertiesRunner(nullptr);
    EXPECT_EQ(notices, std::vector<uint32_t>{mailboxes::kNotifyMailboxEdited});
}

}  // namespace
