// The Connect/Disconnect command by connection state: the question before a
// disconnect (or the one about edits the unit has not taken, in its place), the refusal while a page is shown, the offer to save a visited
// parameter file before connecting.
#include "console/shell/connect_command.h"
#include "console/common/messages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace radurad;

namespace {

// Scripted host: queries answer from the public fields, while boxes and actions append to calls.
// Comparing that one vector checks which steps ran and in what order. The three page and state
// queries leave no entry, so the command may ask them as often as it likes.
class FakeConnectHost : public ConnectCommandHost {
public:
    int32_t ConnectionState() override { return state; }
    // Every box gets the same answer, and the box type is ignored.
    int MessageBox(const std::string& text, uint32_t) override {
        calls.push_back("box " + text);
        return answer;
    }
    // Logged although it is a query, because its place matters: on line it has to come before the
    // box.
    UnappliedEdits SettleUnappliedEdits() override {
        calls.push_back("edits");
        return edits;
    }
    bool PageShown() override { return pageShown; }
    bool PageVisited() override { return visited; }
    void ClearPageVisited() override { calls.push_back("clearVisited"); }
    // Logs the attempt, not the success. In the failing case "save" is the last entry, which shows
    // that neither clearVisited nor connect follows.
    bool SaveParameterFile() override {
        calls.push_back("save");
        return saves;
    }
    void HidePageButtons() override { calls.push_back("hideButtons"); }
    void Disconnect() override { calls.push_back("disconnect"); }
    // Only logged. The state field keeps its value, so a case describes the state at the start of
    // the command.
    void SetConnectionState(int32_t s) override { calls.push_back("state " + std::to_string(s)); }
    void ClearModified() override { calls.push_back("clearModified"); }
    void NewDocument() override { calls.push_back("new"); }
    void ConnectDocument() override { calls.push_back("connect"); }

    int32_t state = 1;
    int answer = mb::kIdYes;
    bool pageShown = false;
    bool visited = false;
    bool saves = true;
    UnappliedEdits edits = UnappliedEdits::kNone;
    std::vector<std::string> calls;
};

class console_shellConnectCommand : public testing::Test {
protected:
    // With key echo a box logs its text key, so the expected lists do not depend on any language's
    // wording.
    void SetUp() override { shelltest::UseKeyEchoTexts(); }
    void TearDown() override { shelltest::UseEngineTexts(); }
};

TEST_F(console_shellConnectCommand, EachStateAndAnswerHasItsRoad) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        int32_t state;
        bool pageShown, visited;
        int answer;
        bool saves;
        V calls;
        // Handed to RunConnectCommand as its second argument. When true, state 2 takes the same
        // questions as state 1: with a page shown it ends at the box instead of connecting. Being
        // defaulted, it and edits can be left off most rows.
        bool singleKind = false;
        UnappliedEdits edits = UnappliedEdits::kNone;
    };
    // The answers are chosen to show when no question is asked. "Edits settled" carries No and
    // still disconnects, while "edits kept" carries Yes and still stops after "edits". So the
    // result of settling the edits decides alone there, and the box answer counts only when there
    // were no edits.
    const Case cases[] = {
        {"on line, Yes",
         0,
         false,
         false,
         mb::kIdYes,
         true,
         {"edits", "box IDMsgRaduradView_cpp14", "hideButtons", "disconnect", "state 1", "clearModified", "new"}},
        {"on line, No", 0, false, false, mb::kIdNo, true, {"edits", "box IDMsgRaduradView_cpp14"}},
        // Edits the unit has not taken: their own question replaces the plain one.
        {"on line, edits settled",
         0,
         false,
         false,
         mb::kIdNo,
         true,
         {"edits", "hideButtons", "disconnect", "state 1", "clearModified", "new"},
         false,
         UnappliedEdits::kSettled},
        {"on line, edits kept", 0, false, false, mb::kIdYes, true, {"edits"}, false, UnappliedEdits::kKept},
        {"off line", 1, false, false, mb::kIdYes, true, {"connect"}},
        {"off line, page shown", 1, true, false, mb::kIdYes, true, {"box IDMsgRaduradView_cpp2"}},
        {"visited, Yes",
         1,
         false,
         true,
         mb::kIdYes,
         true,
         {"box IDMsgRaduradView_cpp3", "save", "clearVisited", "connect"}},
        {"visited, Yes, save fails", 1, false, true, mb::kIdYes, false, {"box IDMsgRaduradView_cpp3", "save"}},
        {"visited, No", 1, false, true, mb::kIdNo, true, {"box IDMsgRaduradView_cpp3", "connect"}},
        {"visited, Cancel", 1, false, true, mb::kIdCancel, true, {"box IDMsgRaduradView_cpp3"}},
        // The link dropped: straight to connecting, whatever the page.
        {"dropped", 2, true, true, mb::kIdYes, true, {"connect"}},
        // The connect commands of one kind ask as off line does in every state.
        {"one kind, dropped, page shown", 2, true, false, mb::kIdYes, true, {"box IDMsgRaduradView_cpp2"}, true},
        {"one kind, dropped, visited, Cancel", 2, false, true, mb::kIdCancel, true, {"box IDMsgRaduradView_cpp3"}, true},
        {"one kind, dropped, visited, No", 2, false, true, mb::kIdNo, true, {"box IDMsgRaduradView_cpp3", "connect"}, true},
        {"one kind, off line", 1, false, false, mb::kIdYes, true, {"connect"}, true},
    };
    for (const Case& c : cases) {
        // A fresh host for each row, so its log starts empty and no setting leaks from the row
        // before.
        FakeConnectHost host;
        host.state = c.state;
        host.pageShown = c.pageShown;
        host.visited = c.visited;
        host.answer = c.answer;
        host.saves = c.saves;
        host.edits = c.edits;
        RunConnectCommand(host, c.singleKind);
        // Compares the whole list, so an extra or misplaced step fails as surely as a lacking one.
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
}

}  // namespace
