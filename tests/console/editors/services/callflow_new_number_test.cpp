// The change-number dialog's rules.
#include <gtest/gtest.h>

#include "console/editors/services/callflow_new_number.h"
#include "tests/console/editors/support/editors_env.h"

namespace customservice {
namespace {

// Drives the change-number logic on a day node with number 7, without a dialog. Each logic gets
// the node and a table of numbers used elsewhere, where index 2 means number 3. A text that Accept
// takes is written straight into the node, and a refused one leaves its number alone.
TEST(CallFlowNewNumber, OffersFreeNumbersAndChecksTheChoice) {
    editorstest::InstallTexts();
    CDayFunction node(7);
    std::array<bool, kRecords> none{};
    CNewNumberLogic alone(node, none);
    ASSERT_EQ(alone.OfferedNumbers().size(), 100u);
    EXPECT_EQ(alone.OfferedNumbers()[static_cast<std::size_t>(alone.PreselectedIndex())], "7");
    EXPECT_EQ(alone.CurrentNumber(), 7);

    std::array<bool, kRecords> used{};
    used[2] = used[99] = true;  // 3 and 100 belong to other nodes
    struct Case {
        const char* text;
        bool accepted;
        int number;  // the node's number afterwards
    };
    // The cases share one node, so their order matters: " 12" sets 12, and the refused "1000" must
    // leave that 12, not the first 7.
    const Case cases[] = {
        {"", false, 7},    {"abc", false, 7}, {"0", false, 7}, {"-5", false, 7}, {"101", false, 7}, {"3", false, 7},
        {"100", false, 7}, {"7", true, 7},    {"7x", true, 7}, {"99", true, 99}, {" 12", true, 12}, {"1000", false, 12},
    };
    CNewNumberLogic logic(node, used);
    EXPECT_EQ(logic.OfferedNumbers().size(), 98u);
    for (const Case& c : cases) {
        EXPECT_EQ(logic.Accept(c.text), c.accepted) << c.text;
        EXPECT_EQ(node.m_number, c.number) << c.text;
    }
}

}  // namespace
}  // namespace customservice
