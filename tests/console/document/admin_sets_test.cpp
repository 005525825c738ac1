// Decoding the administration table into the system schema's sets.
#include "console/document/admin_sets.h"
#include "console/schema/schema_dump.h"
#include "tests/console/document/support.h"

#include <gtest/gtest.h>

namespace doctest {
namespace {

using namespace radurad;

TEST(console_document_AdminSets, DecodesWhatTheSchemaAcceptsAndNamesTheFailingStep) {
    ASSERT_TRUE(StartTextEngine());
    struct Case {
        const char* name;
        Bytes table;
        int step;
    } cases[] = {
        {"empty settings", Bytes(8192, 0), 0},
        {"out-of-range values", Bytes(8192, 2), 1},
        {"layout 20 size", Bytes(16784, 0), 1},
    };
    for (const Case& c : cases) {
        AdminSets sets;
        EXPECT_EQ(sets.Decode(c.table.data(), static_cast<uint32_t>(c.table.size()), 0), c.step) << c.name;
        EXPECT_EQ(sets.Decoded(), c.step == 0) << c.name;
        EXPECT_EQ(sets.Describe().empty(), c.step != 0) << c.name;
    }
}

// The sets decode the first table into the trees they were built with and
// every later one into fresh trees: a table's values never depend on the
// tables before it, nor on a tree handed out before the decode.
TEST(console_document_AdminSets, EachDecodeShowsItsOwnTableWhateverCameBefore) {
    ASSERT_TRUE(StartTextEngine());
    constexpr size_t kCpcSignal = 6124 + 1;  // the global hardware record's CPC signal choice
    Bytes first(8192, 0), second(8192, 0);
    first[kCpcSignal] = 3;
    second[kCpcSignal] = 200;  // no such choice: the node keeps the value it had
    auto describe = [](const Bytes& table, const Bytes* before, bool handedOut) {
        AdminSets sets;
        if (handedOut) EXPECT_NE(sets.Hardware(), nullptr);
        if (before) EXPECT_EQ(sets.Decode(before->data(), static_cast<uint32_t>(before->size()), 0), 0);
        EXPECT_EQ(sets.Decode(table.data(), static_cast<uint32_t>(table.size()), 0), 0);
        return schema::DumpTree(*sets.Hardware());
    };
    const std::string alone = describe(second, nullptr, false);
    EXPECT_NE(describe(first, nullptr, false), alone);
    EXPECT_EQ(describe(second, &first, false), alone);
    EXPECT_EQ(describe(second, &first, true), alone);
    EXPECT_EQ(describe(second, nullptr, true), alone);
}

}  // namespace
}  // namespace doctest
