// The mailbox usage report's capacity of a mailbox, read from the running
// console's document: the mailbox's class of service and that class's
// maximum message time.
#include "tests/console/program/inprocess_console.h"

#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/text/text_lookup.h"

namespace {

class console_reports_UsageProgram : public programtest::InProcessConsole {};

TEST_F(console_reports_UsageProgram, MailboxCapacityFollowsTheClassOfService) {
    radurad::CRaduradDoc* doc = Document();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->EnsureGroupRead(0));
    ASSERT_TRUE(doc->EnsureGroupRead(1));
    CMailboxList& list = doc->Groups().Mailboxes();
    ASSERT_GT(list.GetCount(), 0);
    const std::string number = list.GetFieldText(0, CMailboxList::kNumber);
    CParameterDescriptor* maxTime = reports::DocumentMaxMessageTime(number);
    ASSERT_TRUE(maxTime);

    ASSERT_TRUE(maxTime->SetValue("5"));
    EXPECT_EQ(reports::DocumentMailboxCapacity(number), 300);
    ASSERT_TRUE(maxTime->SetValue(text::GetSectionText("PARAMETERS.ENUM", "IDCOSMbxCapMaxMessTime_Enum1")));
    EXPECT_EQ(reports::DocumentMailboxCapacity(number), 0);
    // A mailbox the document does not hold has no capacity.
    EXPECT_FALSE(reports::DocumentMailboxCapacity("99999"));
}

}  // namespace
