// The service settings page's logic: routing and holiday edits on the working
// copy, the commit that hands edits and deletions to the document, cancel
// leaving the document as it was, and the roll-back from the snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/editors/ports/port_trees.h"
#include "console/editors/services/relative_parameters.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "outside/templates/paramtree.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using settingspages::ServicePageContext;
using settingspages::CTabServiceSettingsPage;

// Stands in for the message boxes: it records each text and answers from a prepared list, first
// answer first. Once the list is used up it answers OK, so a test scripts only the answers it
// cares about.
class ScriptedBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answers.empty() ? radurad::mb::kIdOk : Next();
    }
    // Needs at least one answer left, which Show checks before calling it.
    int Next() {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> shown;
    std::vector<int> answers;
};

// Entry value 0 is the number that the tab checks for duplicates, and value 1 is a description
// made from it. The tree comes from the tab, so select the mode before calling this.
CParametersTree RouteWithNumber(settingspages::RoutingTabLogic& tab, const std::string& number) {
    CParametersTree tree = tab.NewEntryTree();
    settingspages::SetEntryValue(tree, 0, number);
    settingspages::SetEntryValue(tree, 1, "desc " + number);
    return tree;
}

// Builds a route as if it had been read from the unit, with a given slot. It uses the global
// templates, so ports::BuildRouteTemplates must have run. Kind 1 takes the DID template, any other
// kind the caller-ID one.
std::unique_ptr<CCallRouteEntry> UnitRoute(const std::string& number, int slot, int kind) {
    auto e = std::make_unique<CCallRouteEntry>();
    e->tree = kind == 1 ? g_DidRouteTemplate : g_CallerIdRouteTemplate;
    settingspages::SetEntryValue(e->tree, 0, number);
    e->slot = slot;
    return e;
}

// Gives each test a document with two DID routes, "5001" and "5002", and one holiday at slot 0.
// The context's callbacks report into the fixture's members, so a test can see what a page marked,
// applied or asked to write without a PBX. A page edits its own working copy, and the document
// changes on commit or roll-back.
class ServicePages : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        ports::BuildRouteTemplates();
        // The selected kind decides which list AddEntry fills, so both routes land in list 1. Kind
        // 0 is selected again afterwards.
        document.GetCallRouting().SelectKind(1);
        document.GetCallRouting().AddEntry(UnitRoute("5001", 0, 1));
        document.GetCallRouting().AddEntry(UnitRoute("5002", 1, 1));
        document.GetCallRouting().SelectKind(0);
        auto holiday = std::make_unique<CHolidayEntry>();
        holiday->tree = CHolidayTree();
        holiday->slot = 0;
        document.GetHolidays().AddHoliday(std::move(holiday));
        context.document = &document;
        context.messages = &boxes;
        // The bits add up over all edits of a test, so a test that wants the bits of one action
        // sets the member to 0 first.
        context.markChanged = [this](uint32_t bits) { changed |= bits; };
        context.applyGroup = [this] {
            ++applies;
            return true;
        };
        // The result is read at the time of the call, so a test can change writeResult after the
        // context is set up.
        context.writeGroup = [this] { return writeResult; };
        context.isConnected = [] { return true; };
        // The process id keeps test programs running side by side from sharing one snapshot. No
        // file is made here, which the roll-back test relies on for its first half.
        context.snapshotPath =
            (std::filesystem::temp_directory_path() / ("svc_snapshot_" + std::to_string(::getpid()) + ".bin")).string();
    }
    // The templates are globals, so they are cleared after every test and built again by the next
    // SetUp.
    void TearDown() override { ClearRouteTemplates(); }

    // Comparing the saved bytes covers everything Save writes, so a test need not name the fields
    // that must stay the same.
    std::vector<uint8_t> Stream(CServiceSettings& s) {
        CMemoryStream m(true);
        s.Save(m.GetStream());
        return m.GetContent();
    }

    CServiceSettings document;
    ScriptedBoxes boxes;
    ServicePageContext context;
    uint32_t changed = 0;
    int applies = 0;
    int writeResult = 1;
};

TEST_F(ServicePages, RoutingRefusesEmptyAndDuplicateNumbersPerKind) {
    CTabServiceSettingsPage page(context);
    auto& tab = page.Routing();
    tab.SelectMode(1);
    EXPECT_EQ(tab.Count(), 2);
    struct Case {
        std::string number;
        int editedRow;
        bool accepted;
    };
    // Row -1 stands for a new entry. "5001" is accepted for row 0, which already holds it, but
    // refused for row 1, where it would repeat row 0.
    const Case cases[] = {
        {"5003", -1, true}, {"", -1, false}, {"5001", -1, false}, {"5001", 0, true}, {"5001", 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(tab.CheckNumber(c.number, c.editedRow).empty(), c.accepted) << c.number << " row " << c.editedRow;
    EXPECT_EQ(tab.CheckNumber("", -1),
              schema::FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_12", {"DID"}));

    EXPECT_NE(tab.AddEntry(RouteWithNumber(tab, "5002")), "");
    EXPECT_EQ(tab.AddEntry(RouteWithNumber(tab, "5003")), "");
    // The refused "5002" left nothing behind: two routes from the fixture and "5003" make three.
    EXPECT_EQ(tab.Count(), 3);
    EXPECT_EQ(changed, settingspages::change3::kDid);

    // A DID number may also be a caller-ID number.
    tab.SelectMode(0);
    EXPECT_EQ(tab.AddEntry(RouteWithNumber(tab, "5001")), "");
    EXPECT_EQ(changed, settingspages::change3::kDid | settingspages::change3::kCallerId);
    EXPECT_EQ(settingspages::TransferText(tab.Entry(0)->tree, 2),
              schema::GetTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_06"));
}

TEST_F(ServicePages, RoutingLimitNamesTheCountAndMode) {
    CTabServiceSettingsPage page(context);
    auto& tab = page.Routing();
    tab.SelectMode(2);
    // The numbers 1000, 1001 and so on all differ, as does 9999 below, so only the limit can be
    // the reason for a refusal. The assertion ends the test if the limit comes too early.
    for (int i = 0; i < settingspages::RoutingTabLogic::kMaxEntries; ++i)
        ASSERT_EQ(tab.AddEntry(RouteWithNumber(tab, std::to_string(1000 + i))), "");
    const std::string refusal = tab.AddEntry(RouteWithNumber(tab, "9999"));
    EXPECT_NE(refusal.find("200"), std::string::npos);
    EXPECT_NE(refusal.find("PIN"), std::string::npos);
}

TEST_F(ServicePages, CommitHandsEditsAndDeletionsToTheDocument) {
    const std::vector<uint8_t> before = Stream(document);
    {
        // The page is gone before the document is compared, so a write on destruction would show
        // up as well.
        CTabServiceSettingsPage page(context);
        page.Routing().SelectMode(1);
        page.Routing().DeleteEntries({0});
        ASSERT_EQ(page.Routing().AddEntry(RouteWithNumber(page.Routing(), "5010")), "");
        ASSERT_EQ(page.Holidays().AddHoliday(page.Holidays().NewHolidayTree()), "");
        // The fixture's holiday still holds slot 0 at this point, so the new one gets slot 1.
        EXPECT_EQ(page.Holidays().Entry(1)->slot, 1);
        page.Holidays().DeleteHolidays({0});
        // Cancelling without the PBX marks closes at once and changes nothing.
        EXPECT_TRUE(page.ConfirmClosePage());
    }
    EXPECT_EQ(Stream(document), before);
    int did = 1;
    // Deletions are recorded apart from the entries, so a cancelled page must leave these lists
    // empty too.
    EXPECT_TRUE(document.GetCallRouting().GetDeletedIndices(did).empty());
    EXPECT_TRUE(document.GetHolidays().GetDeletedSlots().empty());

    CTabServiceSettingsPage page(context);
    page.Routing().SelectMode(1);
    page.Routing().DeleteEntries({0});
    ASSERT_EQ(page.Routing().AddEntry(RouteWithNumber(page.Routing(), "5010")), "");
    page.Holidays().DeleteHolidays({0});
    ASSERT_EQ(page.Holidays().AddHoliday(page.Holidays().NewHolidayTree()), "");
    EXPECT_EQ(page.Holidays().Entry(0)->slot, 0);  // the lowest free slot
    ASSERT_TRUE(page.ApplyPageData());
    ASSERT_EQ(document.GetCallRouting().GetEntryCount(1), 2);
    // Deleting row 0 removes "5001" and moves "5002" up to position 0, so "5010" sits at position
    // 1.
    EXPECT_EQ(settingspages::EntryValue(document.GetCallRouting().GetEntry(1, 1)->tree, 0), "5010");
    EXPECT_EQ(document.GetCallRouting().GetDeletedIndices(did), std::vector<int32_t>{0});
    // Slot 0 stays recorded as deleted although the new holiday has taken it over.
    EXPECT_EQ(document.GetHolidays().GetDeletedSlots(), std::vector<int32_t>{0});
    // The working copy's entries now carry their list positions.
    EXPECT_EQ(page.Working().GetCallRouting().GetEntry(1, 1)->slot, 1);
    EXPECT_EQ(page.Working().GetCallRouting().GetEntry(1, 1)->isNew, 0);
}

// Unit holidays at slots 0, 1 and 3: a new one takes slot 2; once the unit's
// holiday at slot 0 is deleted, the new one moves down to slot 0, and slot 0
// is the only one written empty.
TEST_F(ServicePages, NewHolidaysMoveIntoTheSlotsDeletionsFree) {
    // The fixture's own holiday goes first, so that the taken slots are exactly 0, 1 and 3.
    document.GetHolidays().Clear();
    for (int slot : {0, 1, 3}) {
        auto holiday = std::make_unique<CHolidayEntry>();
        holiday->tree = CHolidayTree();
        holiday->slot = slot;
        document.GetHolidays().AddHoliday(std::move(holiday));
    }
    CTabServiceSettingsPage page(context);
    settingspages::HolidayTabLogic& tab = page.Holidays();
    ASSERT_EQ(tab.AddHoliday(tab.NewHolidayTree()), "");
    ASSERT_EQ(tab.Count(), 4);
    EXPECT_EQ(tab.Entry(3)->slot, 2);
    ASSERT_EQ(tab.AddHoliday(tab.NewHolidayTree()), "");
    // With slots 0 to 3 all taken, the next free one is 4.
    EXPECT_EQ(tab.Entry(4)->slot, 4);
    tab.DeleteHolidays({0});
    ASSERT_EQ(tab.Count(), 4);
    // The rows are read in list order: the two holidays that stayed come first, then the two new
    // ones, which held 2 and 4 before the deletion.
    std::vector<int> slots;
    for (int i = 0; i < tab.Count(); ++i) slots.push_back(tab.Entry(i)->slot);
    // The unit's holidays keep 1 and 3; the new ones take 0 and 2.
    EXPECT_EQ(slots, (std::vector<int>{1, 3, 0, 2}));
    ASSERT_TRUE(page.ApplyPageData());
    EXPECT_EQ(document.GetHolidays().GetDeletedSlots(), std::vector<int32_t>{0});
    // Committed, they count as the unit's: deleting one records its slot and
    // moves no other.
    tab.DeleteHolidays({2});
    // Row 2 was the holiday at slot 0. The one at slot 2 would have moved down to 0 before the
    // commit, but now it stays.
    slots.clear();
    for (int i = 0; i < tab.Count(); ++i) slots.push_back(tab.Entry(i)->slot);
    EXPECT_EQ(slots, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(page.Working().GetHolidays().GetDeletedSlots(), std::vector<int32_t>{0});
}

TEST_F(ServicePages, ACommitCheckThatRefusesLeavesTheDocument) {
    const std::vector<uint8_t> before = Stream(document);
    CTabServiceSettingsPage page(context);
    // The check refuses before anything is handed over, so the new route stays in the working copy
    // and the document keeps its bytes.
    page.AddCommitCheck([] { return false; });
    ASSERT_EQ(page.Routing().AddEntry(RouteWithNumber(page.Routing(), "7")), "");
    EXPECT_FALSE(page.ApplyPageData());
    EXPECT_EQ(Stream(document), before);
}

// After a PBX change, closing asks first. Cancel keeps the page open, and Yes closes it only if
// the write succeeds. Neither applies the group, so applies stays 0 in all three cases.
TEST_F(ServicePages, CancelAfterAPbxChange) {
    struct Case {
        int answer;
        int writeResult;
        bool closes;
        int applies;
    };
    // Yes with a refused write keeps the page open with the failure shown.
    const Case cases[] = {
        {radurad::mb::kIdCancel, 1, false, 0}, {radurad::mb::kIdYes, 1, true, 0}, {radurad::mb::kIdYes, 0, false, 0}};
    for (const Case& c : cases) {
        CTabServiceSettingsPage page(context);
        page.SetChangedByPbx(1);
        // The boxes and counters belong to the fixture and would otherwise carry over from the
        // case before.
        boxes.shown.clear();
        boxes.answers = {c.answer};
        writeResult = c.writeResult;
        applies = 0;
        EXPECT_EQ(page.ConfirmClosePage(), c.closes) << "answer " << c.answer;
        EXPECT_EQ(applies, c.applies);
        if (c.answer == radurad::mb::kIdYes && !c.writeResult)
            EXPECT_EQ(boxes.shown.back(), schema::GetTranslatedText("IDMsgServicePages_WriteFailed"));
    }
}

TEST_F(ServicePages, RollBackFromTheSnapshotIsCheckedAndReported) {
    CTabServiceSettingsPage page(context);
    page.SetChangedByPbx(1);
    // No snapshot: the failure is shown and the page stays.
    boxes.answers = {radurad::mb::kIdNo};
    EXPECT_FALSE(page.ConfirmClosePage());
    EXPECT_EQ(applies, 0);
    // The first box is the question and the second the failure. Only one answer was scripted, so
    // the second box gets OK.
    EXPECT_GE(boxes.shown.size(), 2u);

    // A snapshot taken now; then the document changes; No returns to it.
    CSystemParameters system;
    CParametersTree hardware;
    _ADMIEX admin{};
    {
        // The copy is made while the writer exists and is renamed after its scope ends, so the
        // snapshot is in place whatever the writer does with its file on destruction.
        CRelativeParametersFile writer(context.snapshotPath);
        RelativeParameterParts parts{&system, &document, &hardware, &admin};
        ASSERT_TRUE(writer.Write(parts));
        std::filesystem::copy_file(context.snapshotPath, context.snapshotPath + ".keep");
    }
    std::filesystem::rename(context.snapshotPath + ".keep", context.snapshotPath);
    const std::vector<uint8_t> snapshot = Stream(document);
    // The document must differ from the snapshot before the page is made, or a roll-back that did
    // nothing would pass.
    document.GetHolidays().DeleteHoliday(0);
    CTabServiceSettingsPage changedPage(context);
    changedPage.SetChangedByPbx(1);
    bool refilled = false;
    changedPage.workingReplaced = [&] { refilled = true; };
    boxes.answers = {radurad::mb::kIdNo};
    // Cleared so that the check below sees only the bits marked by the roll-back.
    changed = 0;
    EXPECT_TRUE(changedPage.ConfirmClosePage());
    EXPECT_EQ(applies, 1);
    EXPECT_TRUE(refilled);
    EXPECT_EQ(changed, settingspages::change3::kParameters);
    EXPECT_EQ(document.GetHolidays().GetCount(), 1);
    EXPECT_EQ(Stream(document), snapshot);
    // The snapshot is the PBX parameters page's: reading it leaves it there.
    EXPECT_TRUE(std::filesystem::exists(context.snapshotPath));
    // The page leaves the file where it is, so the test has to remove it.
    std::filesystem::remove(context.snapshotPath);
}

// A route that transfers to mailbox 123 loses that target once the document lists 123 as deleted.
// The page must take the widgets' edits and then have them refilled, once each.
TEST_F(ServicePages, DeletedMailboxesLeaveTheCopyAndRefillTheWidgets) {
    CTabServiceSettingsPage page(context);
    std::vector<uint32_t> deleted{123};
    int taken = 0, refilled = 0;
    page.deletedMailboxes = [&] { return &deleted; };
    page.takeEdits = [&] { ++taken; };
    page.workingReplaced = [&] { ++refilled; };
    CParametersTree tree = page.Routing().NewEntryTree();
    settingspages::SetEntryValue(tree, 0, "42");
    // The mailbox option lies under the first child of the first transfer group. Selecting the
    // option returns the node that takes the mailbox number.
    CParametersNode* day = tree.GetChild(tree.GetRootItem(), routing::kFirstTransferGroup);
    CParametersNode* mailbox = tree.SetRadioCheck(tree.GetChildItem(day), routing::kMailboxOption);
    ASSERT_NE(mailbox, nullptr);
    mailbox->GetParameterDescriptor()->SetValue("123");
    ASSERT_EQ(page.Routing().AddEntry(tree), "");
    EXPECT_NE(settingspages::TransferText(page.Routing().Entry(0)->tree, 2).find("123"), std::string::npos);
    page.OnPageNotify(nullptr, 101, 0);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(refilled, 1);
    // The transfer now shows the same text as a new route for which no target was chosen.
    EXPECT_EQ(settingspages::TransferText(page.Routing().Entry(0)->tree, 2),
              schema::GetTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_06"));
    // Without the document's list nothing happens.
    page.deletedMailboxes = [] { return static_cast<const std::vector<uint32_t>*>(nullptr); };
    page.OnPageNotify(nullptr, 101, 0);
    // The count is still 1, so with no list the page returns before it takes the widgets' edits.
    EXPECT_EQ(taken, 1);
}

}  // namespace
