// The maximum message capacity of a mailbox from the active document: the
// mailbox's class of service and that class's maximum message time.
#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/document/table_groups.h"
#include "console/tables/cos_parameters.h"
#include "console/tables/mailbox_list.h"
#include "console/reports/kinds/usage_reports.h"

#include <cstdlib>

namespace reports {

// Finds the mailbox by its number, reads its class of service from the list and returns the
// message time parameter of that class. No active document, an empty or unknown number, or a class
// without a tree gives null.
CParameterDescriptor* DocumentMaxMessageTime(const std::string& mailboxDigits) {
    radurad::CRaduradDoc* doc = radurad::GetActiveRaduradDoc();
    if (!doc || mailboxDigits.empty()) return nullptr;
    CMailboxList& list = doc->Groups().Mailboxes();
    const int index = list.FindByNumber(mailboxDigits);
    if (index < 0) return nullptr;
    const int cos = std::atoi(list.GetFieldText(index, CMailboxList::kClassOfService).c_str());
    // Classes are numbered from 1 and their trees from 0: class 3 is tree 2.
    const CParametersTree* tree = doc->Groups().ClassesOfService().GetTree(cos - 1);
    return tree ? tree->GetParameterDescriptorByID("IDCOS|IDCOSMbxCapMaxMessTime_200") : nullptr;
}

std::optional<int32_t> DocumentMailboxCapacity(const std::string& mailboxDigits) {
    const CParameterDescriptor* maxTime = DocumentMaxMessageTime(mailboxDigits);
    // No descriptor means that no capacity is known, which is kept apart from a capacity of zero.
    if (!maxTime) return std::nullopt;
    return CapacityOfMessageTime(maxTime->GetValueAsString().c_str());
}

}  // namespace reports
