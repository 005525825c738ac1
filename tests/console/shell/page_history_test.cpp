/*
 * Replays short scripts of pushes, steps and removals on a page history, then compares the
 * entries, the current index and the last answer with a table row. A second test walks the two
 * "can go" questions through a two-page history. Each test builds its own history, so no state
 * passes between them.
 */
#include "console/shell/page_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using radurad::PageHistory;

namespace {

// Replays steps on a history: "p<n>" push, "b" back, "f" forward, "r<n>" remove
// (r-1: the current entry), and checks entries, current entry and the last answer.
struct HistoryCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<int32_t> entries;
    // Index into entries, not a page id; -1 when the history is empty.
    int current;
    int32_t lastAnswer;
};

class console_shellPageHistoryTable : public testing::TestWithParam<HistoryCase> {};

TEST_P(console_shellPageHistoryTable, Replays) {
    const HistoryCase& c = GetParam();
    PageHistory h(10);
    int32_t answer = 0;
    for (const std::string& s : c.steps) {
        // A step without a number gives 0, and "r-1" gives -1.
        const int32_t n = s.size() > 1 ? std::stoi(s.substr(1)) : 0;
        switch (s[0]) {
            case 'p':
                answer = h.Push(n) ? 1 : 0;
                break;
            case 'b':
                // A failed ASSERT leaves the test, so GoBack is not called with nothing behind the
                // current entry.
                ASSERT_TRUE(h.CanGoBack());
                answer = h.GoBack();
                break;
            case 'f':
                ASSERT_TRUE(h.CanGoForward());
                answer = h.GoForward();
                break;
            case 'r':
                answer = h.Remove(n);
                break;
        }
    }
    EXPECT_EQ(h.entries(), c.entries);
    EXPECT_EQ(h.current(), c.current);
    EXPECT_EQ(answer, c.lastAnswer);
}

// In RemoveMergesEqualNeighbours, 3, 5, 3 and one step back make 5 current; removing it would
// leave 3, 3, which become one entry at index 0. In LimitDropsTheOldest the eleventh push exceeds
// the limit of 10, so the first 0 goes and the current index stays 9.
INSTANTIATE_TEST_SUITE_P(
    console_shellSteps, console_shellPageHistoryTable,
    testing::Values(HistoryCase{"PushAppends", {"p1", "p2", "p3"}, {1, 2, 3}, 2, 1},
                    HistoryCase{"PushOfTheCurrentChangesNothing", {"p1", "p2", "p2"}, {1, 2}, 1, 0},
                    HistoryCase{"PushAfterBackDropsForwardEntries", {"p1", "p2", "p3", "b", "b", "p4"}, {1, 4}, 1, 1},
                    HistoryCase{"LimitDropsTheOldest",
                                {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p0", "p1", "p2"},
                                {1, 2, 3, 4, 5, 6, 7, 0, 1, 2},
                                9,
                                1},
                    HistoryCase{"BackAnswersThePreviousPage", {"p1", "p2", "p3", "b"}, {1, 2, 3}, 1, 2},
                    HistoryCase{"RemoveFromEmpty", {"r-1"}, {}, -1, -1},
                    HistoryCase{"RemoveNewestShowsTheOneBefore", {"p1", "p2", "p3", "r-1"}, {1, 2}, 1, 2},
                    HistoryCase{"RemoveMiddleShowsTheOneAfter", {"p1", "p2", "p3", "b", "r-1"}, {1, 3}, 1, 3},
                    HistoryCase{"RemoveTheOnlyEntry", {"p4", "r-1"}, {}, -1, -1},
                    HistoryCase{"RemoveMergesEqualNeighbours", {"p3", "p5", "p3", "b", "r-1"}, {3}, 0, 3},
                    HistoryCase{"RemoveEveryEntryOfAnId", {"p1", "p2", "p1", "p3", "r1"}, {2, 3}, 1, 1}),
    [](const testing::TestParamInfo<HistoryCase>& i) { return std::string(i.param.name); });

TEST(console_shellPageHistory, CanGoBackAndForwardFollowThePosition) {
    PageHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    h.Push(1);
    EXPECT_FALSE(h.CanGoBack());
    h.Push(2);
    EXPECT_TRUE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    h.GoBack();
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_TRUE(h.CanGoForward());
}

}  // namespace
