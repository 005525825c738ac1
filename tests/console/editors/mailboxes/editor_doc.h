// A document off line that holds the mailboxes of a simulated unit (layout
// 1.0): what the mailbox editor page works on in tests without a unit.
#pragma once

#include <cstring>
#include <memory>

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace editorstest {

inline std::unique_ptr<radurad::CRaduradDoc> MakeMailboxDocument(int mailboxCount = 0) {
    auto doc = std::make_unique<radurad::CRaduradDoc>(radurad::DocumentServices{});
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(10);
    const unitsim::Bytes* admin = unit.find(unitsim::table::kAdmin);
    std::memcpy(doc->AdminTable().data(), admin->data(), std::min(admin->size(), doc->AdminTable().size()));
    const unitsim::Bytes table =
        mailboxCount > 0 ? unitsim::BuildFullMailboxTable(10, mailboxCount) : *unit.find(unitsim::table::kMailboxes);
    const int count = static_cast<int>(table.size() / unitsim::MailboxRecordSize(10));
    doc->Groups().InstallMailboxHost();
    mailboxes::InitMailboxDefaultTrees();
    mailboxes::SetMailboxTemplateRecord(table.data());
    doc->Groups().Mailboxes().LoadFromTable(table.data(), count, doc->AdminTable().data() + mailboxes::kGuidanceOffset);
    doc->SetGroupRead(radurad::group::kMailboxes, true);
    return doc;
}

}  // namespace editorstest
