// The parameter text ids and their numbers: the numbers the language engine
// is given, in registration order.

#include "schedbackup/engine/text_ids.h"

#include "tests/outside/templates/fake_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tressavel {
namespace {

// The numbers span 1 to 519 but 115 and 208 are skipped, which leaves 519 - 2 = 517 rows.
TEST(TextIdsTest, ParameterIdsRunFromOneWithTheirKnownExceptions) {
    const auto rows = ParameterIds();
    ASSERT_EQ(rows.size(), 517u);
    std::set<int32_t> numbers;
    for (const TextIdRow& r : rows) numbers.insert(r.number);
    // A set drops duplicates, so a size equal to the row count shows that no number is used twice.
    EXPECT_EQ(numbers.size(), 517u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 519);
    EXPECT_FALSE(numbers.count(115));
    EXPECT_FALSE(numbers.count(208));

    struct Row {
        size_t call;  // from 1
        int32_t number;
        const char* key;
    };
    // A row's position does not give its number. The two skipped numbers put later rows two ahead,
    // so call 389 has number 391 and call 517 has 519. Calls 387 and 388 are also swapped: they
    // carry 390 and 389, so sorting the table by number would change the registration order.
    const Row cases[] = {
        {1, 1, "IDMailboxNo"},
        {387, 390, "IDPbxWaitTimeForRecCID"},
        {388, 389, "IDPbxWaitTimeRecCallID"},
        {389, 391, "IDPbxTransTableInputDig"},
        {517, 519, "IDEndDate"},
    };
    for (const Row& c : cases) {
        EXPECT_EQ(rows[c.call - 1].number, c.number) << c.key;
        EXPECT_STREQ(rows[c.call - 1].key, c.key);
    }
    // Looks a number up by key, with -1 for a key that is not in the table; no real number is
    // below 1.
    auto numberOf = [&](const std::string& key) {
        for (const TextIdRow& r : rows)
            if (key == r.key) return r.number;
        return -1;
    };
    // 114 and 116 are the neighbours of the skipped 115, as 207 and 209 below are of 208. Closing
    // either gap would shift every number after it.
    EXPECT_EQ(numberOf("IDCOSMessLen"), 114);
    EXPECT_EQ(numberOf("IDCOSMbxCapMaxMessTime_200"), 116);
    EXPECT_EQ(numberOf("IDTrForBreakMbx"), 207);
    EXPECT_EQ(numberOf("IDHolName"), 209);
    EXPECT_EQ(numberOf("IDSMTPServer"), 499);
    EXPECT_EQ(numberOf("IDPOPServer"), 500);
    EXPECT_EQ(numberOf("IDPOPServerAddress"), 501);
}

TEST(TextIdsTest, GlobalParameterIdsFollowWithoutGaps) {
    const std::vector<TextIdRow> rows = GlobalParameterIds();
    ASSERT_EQ(rows.size(), 1522u);
    // The block runs from 520 to 520 + 1522 - 1 = 2041. Within it the prompt keys count up with
    // the numbers: IDPromptNo0 is 771, so IDPromptNo1270 is 771 + 1270 = 2041.
    const std::pair<int32_t, const char*> cases[] = {
        {520, "IDGlbParamDisconnectTime"}, {572, "IDPortParams_m1"}, {573, "IDPortParams_0"},  {637, "IDCompanyGreet0"},
        {670, "IDCustServMenu0"},          {771, "IDPromptNo0"},     {2041, "IDPromptNo1270"},
    };
    for (const auto& [number, key] : cases) {
        // This must come before the subtraction below, where a smaller number would wrap to a huge
        // index.
        ASSERT_GE(number, kFirstGlobalParameterId);
        const TextIdRow& r = rows[static_cast<size_t>(number - kFirstGlobalParameterId)];
        EXPECT_EQ(r.number, number);
        EXPECT_STREQ(r.key, key);
    }
}

TEST(TextIdsTest, NoKeyTwiceWhateverTheCase) {
    std::set<std::string> keys;
    size_t count = 0;
    auto add = [&](const TextIdRow& r) {
        std::string k = r.key;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(k.rfind("ID", 0), 0u) << k;
        // The parameter is unsigned char because std::tolower is undefined for negative char
        // values other than EOF.
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
        keys.insert(k);
        ++count;
    };
    std::set<int32_t> numbers;
    auto addRow = [&](const TextIdRow& r) {
        add(r);
        numbers.insert(r.number);
    };
    for (const TextIdRow& r : ParameterIds()) addRow(r);
    for (const TextIdRow& r : GlobalParameterIds()) addRow(r);
    for (const TextIdRow& r : PromptIds()) addRow(r);
    EXPECT_EQ(keys.size(), count);
    // Every number from 1 to 3147 but 115 and 208, each once.
    EXPECT_EQ(numbers.size(), count);
    // The three tables add up to 517 + 1522 + 1106 = 3145 rows. With that many distinct numbers
    // between 1 and 3147, and 115 and 208 absent, no other gap is possible.
    EXPECT_EQ(count, 3147u - 2u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 3147);
    EXPECT_FALSE(numbers.count(115));
    EXPECT_FALSE(numbers.count(208));
}

TEST(TextIdsTest, PromptIdsGoOnFromTheGlobalOnes) {
    const std::vector<TextIdRow> rows = PromptIds();
    ASSERT_EQ(rows.size(), 1106u);
    // The prompt keys carry on across the table boundary: 2041 is IDPromptNo1270 in the global
    // table and 2042 is IDPromptNo1271 here. The last row is 2042 + 1105 = 3147, with key 1271 +
    // 1105 = 2376.
    EXPECT_EQ(rows.front().number, 2042);
    EXPECT_STREQ(rows.front().key, "IDPromptNo1271");
    EXPECT_EQ(rows.back().number, 3147);
    EXPECT_STREQ(rows.back().key, "IDPromptNo2376");
}

// An engine that refuses every registration still receives every row, in
// table order: the parameter ids, then the global ones.
TEST(TextIdsTest, EveryRowIsRegisteredInOrderWhateverTheEngineAnswers) {
    class RefusingEngine : public FakeEngine {
    public:
        int32_t RegisterTextId(int32_t number, const std::string& key) override {
            // The call is recorded before it is refused, so a registration that stopped at the
            // first error would leave a short list.
            calls.emplace_back(number, key);
            return -1;
        }
        std::vector<std::pair<int32_t, std::string>> calls;
    } engine;
    RegisterParameterIds(engine);
    RegisterGlobalParameterIds(engine);
    std::vector<std::pair<int32_t, std::string>> expected;
    for (const TextIdRow& r : ParameterIds()) expected.emplace_back(r.number, r.key);
    for (const TextIdRow& r : GlobalParameterIds()) expected.emplace_back(r.number, r.key);
    // 517 parameter rows and 1522 global rows.
    ASSERT_EQ(engine.calls.size(), 2039u);
    EXPECT_EQ(engine.calls, expected);
    EXPECT_EQ(engine.calls.front(), std::make_pair(int32_t{1}, std::string("IDMailboxNo")));
    EXPECT_EQ(engine.calls.back(), std::make_pair(int32_t{2041}, std::string("IDPromptNo1270")));
    // The driver runs the three registrations in order.
    engine.calls.clear();
    RegisterTextIds(engine);
    // The expected list still holds the first two tables, so only the prompt rows are added; the
    // engine's list was cleared because RegisterTextIds starts again from number 1.
    for (const TextIdRow& r : PromptIds()) expected.emplace_back(r.number, r.key);
    EXPECT_EQ(engine.calls, expected);
}

}  // namespace
}  // namespace tressavel
