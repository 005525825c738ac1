// The class-of-service page's logic: the copy made on the first show, default
// classes for an empty set, cell edits and the apply into the document.
#include "console/editors/cos/cos_parameters.h"
#include "console/editors/settingspages/cos_page.h"

#include <gtest/gtest.h>

#include "console/schema/schema_text.h"
#include "console/shell/messages.h"
#include "outside/templates/paramtree.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using settingspages::CTabCOSPage;

std::vector<uint8_t> Stream(CCOSParameters& set) {
    CMemoryStream m(true);
    set.Serialize(m.GetStream(), 1);
    return m.GetContent();
}

class CosPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        context.document = &document;
        context.markChanged = [this] { ++changes; };
    }
    CCOSParameters document;
    settingspages::CosPageContext context;
    int changes = 0;
};

TEST_F(CosPageTest, AnEmptySetGivesSixtyFourNamedClasses) {
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    ASSERT_EQ(page.Rows(), 64);
    EXPECT_EQ(page.CellText(0, 0), "1");
    EXPECT_EQ(page.CellText(0, 1), schema::FormatTranslatedText("IDMessageTabCOSPage_39", {1}));
    EXPECT_EQ(page.CellText(62, 1), schema::GetTranslatedText("IDMessageTabCOSPage_40"));
    EXPECT_EQ(page.CellText(63, 1), schema::GetTranslatedText("IDMessageTabCOSPage_41"));
    EXPECT_TRUE(page.CellEditable(61, 1));
    EXPECT_FALSE(page.CellEditable(62, 1));
    EXPECT_FALSE(page.CellEditable(63, 1));
    // Every setting column has its node; none past the last.
    for (int c = 1; c <= CTabCOSPage::kColumns; ++c) EXPECT_NE(page.CellNode(0, c), nullptr) << c;
    EXPECT_EQ(page.CellNode(0, CTabCOSPage::kColumns + 1), nullptr);
    EXPECT_EQ(page.CellNode(64, 1), nullptr);
}

TEST_F(CosPageTest, EditsReachTheDocumentOnlyOnApply) {
    {
        CTabCOSPage seed(context);
        seed.ActivatePage();
        ASSERT_TRUE(seed.ApplyPageData());
    }
    const std::vector<uint8_t> before = Stream(document);
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    EXPECT_EQ(page.SetCell(4, 1, "Sales staff"), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Stream(document), before);

    // A refusal from the validator leaves the node as it was.
    context.validate = [](const CParametersNode*, std::string& text) {
        return text == "bad" ? std::string("refused") : std::string();
    };
    CTabCOSPage checked(context);
    checked.ActivatePage();
    EXPECT_EQ(checked.SetCell(4, 1, "bad"), "refused");
    EXPECT_NE(checked.CellText(4, 1), "bad");

    ASSERT_TRUE(page.ApplyPageData());
    EXPECT_EQ(document.GetTree(4)
                  ->GetChild(document.GetTree(4)->GetRootItem(), 0)
                  ->GetParameterDescriptor()
                  ->GetValueAsString()
                  .str(),
              "Sales staff");
    // Notification 102 makes the next show copy the document again.
    page.OnPageNotify(nullptr, 102, 0);
    EXPECT_FALSE(page.Filled());
}

}  // namespace

namespace {

// After a PBX change the page asks on cancel whether its classes go to the
// unit: Cancel keeps it open, No closes it unwritten, Yes copies the edits
// into the document and, on line, writes them (a failed write keeps it open).
TEST_F(CosPageTest, ACancelAfterAPbxChangeAsksWhetherToWriteTheClasses) {
    struct Case {
        uint32_t changedByPbx;
        int answer;
        bool connected;
        int writeResult;
        bool closes;
        bool applied;
        int writes;
    } const cases[] = {
        {0, radurad::mb::kIdYes, true, 1, true, false, 0}, {1, radurad::mb::kIdCancel, true, 1, false, false, 0},
        {1, radurad::mb::kIdNo, true, 1, true, false, 0},  {1, radurad::mb::kIdYes, true, 1, true, true, 1},
        {1, radurad::mb::kIdYes, false, 1, true, true, 0}, {1, radurad::mb::kIdYes, true, 0, false, true, 1},
    };
    for (const Case& c : cases) {
        CCOSParameters doc;
        context.document = &doc;
        {
            CTabCOSPage seed(context);
            seed.ActivatePage();
            ASSERT_TRUE(seed.ApplyPageData());
        }
        const std::vector<uint8_t> before = Stream(doc);
        std::vector<std::string> asked;
        int writes = 0;
        context.ask = [&](const std::string& text, uint32_t) {
            asked.push_back(text);
            return c.answer;
        };
        context.isConnected = [&] { return c.connected; };
        context.writeGroup = [&] {
            ++writes;
            return c.writeResult;
        };
        CTabCOSPage page(context);
        ASSERT_TRUE(page.ActivatePage());
        ASSERT_EQ(page.SetCell(4, 1, "Night shift"), "");
        page.SetChangedByPbx(c.changedByPbx);
        const std::string label = "mark " + std::to_string(c.changedByPbx) + ", answer " + std::to_string(c.answer) +
                                  (c.connected ? ", on line" : ", off line");
        EXPECT_EQ(page.ConfirmClosePage(), c.closes) << label;
        EXPECT_EQ(asked.size(), c.changedByPbx ? 1u : 0u) << label;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0], schema::GetTranslatedText("IDMsgTabCOSPage_cpp3")) << label;
            EXPECT_EQ(asked[0].find("***"), std::string::npos) << asked[0];
        }
        EXPECT_EQ(Stream(doc) != before, c.applied) << label;
        EXPECT_EQ(writes, c.writes) << label;
    }
}

TEST_F(CosPageTest, AnOpenSheetKeepsThePageAndItsClassFromOtherEdits) {
    std::vector<std::string> shown;
    context.ask = [&shown](const std::string& text, uint32_t) {
        shown.push_back(text);
        return radurad::mb::kIdOk;
    };
    CTabCOSPage page(context);
    ASSERT_TRUE(page.ActivatePage());
    page.SheetOpened(4);
    EXPECT_TRUE(page.HasOpenEditors());
    EXPECT_FALSE(page.CellPasteable(4, 1)) << "the sheet would overwrite it";
    EXPECT_TRUE(page.CellPasteable(5, 1));
    EXPECT_FALSE(page.CellPasteable(62, 1)) << "a manager's name is fixed";
    EXPECT_FALSE(page.SavePageData());
    EXPECT_FALSE(page.ApplyPageData());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"));
    EXPECT_EQ(document.GetCount(), 0) << "nothing was handed on";

    // The sheet applies into the working copy's class; the page then hands it on.
    CParametersTree* tree = page.ClassTree(4);
    ASSERT_NE(tree, nullptr);
    tree->GetChild(tree->GetRootItem(), 0)->GetParameterDescriptor()->SetValue("Night desk");
    page.SheetApplied(4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page.CellText(4, 1), "Night desk");
    page.SheetClosed(4);
    EXPECT_FALSE(page.HasOpenEditors());
    EXPECT_TRUE(page.SavePageData());
    ASSERT_TRUE(page.ApplyPageData());
    ASSERT_EQ(document.GetCount(), 64);
    EXPECT_EQ(document.GetTree(4)
                  ->GetChild(document.GetTree(4)->GetRootItem(), 0)
                  ->GetParameterDescriptor()
                  ->GetValueAsString()
                  .str(),
              "Night desk");
    EXPECT_EQ(page.ClassTree(64), nullptr);
}

}  // namespace
