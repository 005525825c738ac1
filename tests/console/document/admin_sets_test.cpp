// Decoding the administration table into the system schema's sets.
#include "console/document/admin_sets.h"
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

}  // namespace
}  // namespace doctest
