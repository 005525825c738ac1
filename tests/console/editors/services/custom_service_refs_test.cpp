// Mailbox numbers in the raw custom-service table: deleted mailboxes reset
// the operations that name them; longer numbers lengthen them.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "console/schema/schema_text.h"
#include "console/tables/custom_service_refs.h"
#include "core/foundation/bcd.h"

namespace {

struct Table {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(customservice::kTableSize, 0xFF);
    uint8_t* record(int r) { return bytes.data() + customservice::kRecordSize * r; }
    void ToMailbox(int r, int code, int parameter, const char* number, uint8_t op = customservice::kToMailbox) {
        record(r)[code] = op;
        StringToBCD(record(r) + parameter, number, 4);
    }
    std::string Param(int r, int parameter) {
        char digits[16] = {};
        BCDToString(digits, record(r) + parameter, 4);
        return digits;
    }
};

TEST(CustomServiceRefs, DeletedMailboxesResetEveryKindOfOperation) {
    Table t;
    t.record(0)[0] = 0;  // menu: keys 0, 5 and 10 and the no-input operation
    t.ToMailbox(0, 44, 56, "123");
    t.ToMailbox(0, 49, 76, "123");
    t.ToMailbox(0, 54, 96, "123");
    t.ToMailbox(0, 39, 40, "124");
    t.record(1)[0] = 1;  // day: day 0 and the holiday operation
    t.ToMailbox(1, 34, 41, "123");
    t.ToMailbox(1, 69, 70, "200");
    t.record(2)[0] = 3;  // date: period 2 and after the last period
    t.ToMailbox(2, 104, 105, "124");
    t.ToMailbox(2, 175, 176, "123");
    t.record(3)[0] = 4;  // password: password 1 and the operation at 125
    t.ToMailbox(3, 63, 64, "123");
    t.ToMailbox(3, 125, 126, "0123");  // another text: stays
    t.ToMailbox(4, 44, 56, "123");     // free record: stays
    t.record(5)[0] = 0;
    t.ToMailbox(5, 45, 60, "123", 2);  // not a mailbox operation: stays
    const std::vector<uint8_t> before = t.bytes;

    EXPECT_EQ(PurgeCustomServiceReferences(t.bytes.data(), {}), 0);
    EXPECT_EQ(t.bytes, before);
    std::vector<ClearedCustomServiceReference> cleared;
    EXPECT_EQ(PurgeCustomServiceReferences(t.bytes.data(), {123, 124}, &cleared), 0);
    // Each reset, listed where the node names it: service, kind, operation
    // (0 the no-input or the kind's first one, keys from 1), mailbox and the
    // operation it now has.
    struct Reset {
        int service;
        unsigned char kind;
        int operation;
        uint32_t mailbox;
        unsigned char now;
    };
    const Reset resets[] = {{1, 0, 1, 123, 3}, {1, 0, 6, 123, 0}, {1, 0, 11, 123, 4}, {2, 1, 1, 123, 3},
                            {3, 3, 0, 123, 3}, {4, 4, 4, 123, 3}, {1, 0, 0, 124, 3}, {3, 3, 3, 124, 3}};
    ASSERT_EQ(cleared.size(), std::size(resets));
    for (size_t i = 0; i < cleared.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cleared[i].service, resets[i].service);
        EXPECT_EQ(cleared[i].kind, resets[i].kind);
        EXPECT_EQ(cleared[i].operation, resets[i].operation);
        EXPECT_EQ(cleared[i].mailbox, resets[i].mailbox);
        EXPECT_EQ(cleared[i].now, resets[i].now);
    }
    const std::string key5 = DescribeClearedReference(cleared[1]);
    EXPECT_NE(key5.find("123"), std::string::npos) << key5;
    EXPECT_NE(key5.find(schema::GetTranslatedText("IDMessageFunctionCpp07")), std::string::npos) << key5;

    struct Case {
        int record, code, parameter;
        uint8_t op;
        std::string param;
    };
    const Case cases[] = {
        {0, 44, 56, 3, ""}, {0, 49, 76, 0, ""},       {0, 54, 96, 4, ""},    {0, 39, 40, 3, ""},
        {1, 34, 41, 3, ""}, {1, 69, 70, 1, "200"},    {2, 104, 105, 3, ""},  {2, 175, 176, 3, ""},
        {3, 63, 64, 3, ""}, {3, 125, 126, 1, "0123"}, {4, 44, 56, 1, "123"}, {5, 45, 60, 2, "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + "/" + std::to_string(c.code));
        EXPECT_EQ(t.record(c.record)[c.code], c.op);
        EXPECT_EQ(t.Param(c.record, c.parameter), c.param);
    }
    EXPECT_EQ(t.record(0)[56 + 3], 0xFF);  // the fourth byte keeps its value
}

TEST(CustomServiceRefs, LongerNumbers) {
    Table t;
    t.record(0)[0] = 1;
    t.ToMailbox(0, 35, 45, "123");
    t.ToMailbox(0, 36, 49, "998");
    t.ToMailbox(5, 44, 56, "123");  // free record
    EXPECT_TRUE(ExtendCustomServiceMailboxDigits(t.bytes.data(), 4, "998", "999"));
    EXPECT_EQ(t.Param(0, 45), "1230");
    EXPECT_EQ(t.Param(0, 49), "9998");
    EXPECT_EQ(t.Param(5, 56), "123");
    EXPECT_FALSE(ExtendCustomServiceMailboxDigits(t.bytes.data(), 4));
}

}  // namespace
