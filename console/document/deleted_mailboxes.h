// Deleted mailboxes leave no reference behind: when a deletion is applied,
// every table of the document that names a mailbox (the service groups of
// the ports and trunks, the routing, the holidays, the operators, the custom
// services, the mailbox groups and the fax manager) drops the deleted
// numbers, whether a page of that table is open or not. Open pages clean
// their own copies on the page notice that follows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/tables/custom_service_refs.h"
#include "console/tables/mailbox_list.h"

namespace radurad {

class CRaduradDoc;

// The port and trunk services live in their own area, which installs the
// step: the number of service groups changed, -1 when the set cannot be
// decoded or lacks a node. Without a step there is nothing to clean: 0.
using PortTrunkMailboxRemover = std::function<int(CRaduradDoc& doc, const std::vector<uint32_t>& numbers)>;
void SetPortTrunkMailboxRemover(PortTrunkMailboxRemover step);

// What a purge changed, as dirty bits per table group.
struct PurgedGroups {
    uint32_t portTrunk = 0;  // group 2
    uint32_t services = 0;   // group 3 (dirty3 bits)
    uint32_t system = 0;     // group 4 (dirty4 bits)
    // The dirty marks of groups 2, 3 and 4 before the purge: other edits'.
    uint32_t earlier[3] = {0, 0, 0};
    // The custom-service operations the purge reset, and whether the
    // mailbox groups and the fax manager lost a deleted number.
    std::vector<ClearedCustomServiceReference> customServices;
    bool Any() const { return portTrunk || services || system; }
};

// What a deletion cleared, for the user: one line per mailbox field the
// mailbox list lost a number from (mailboxes), then one per place of the
// other tables (purged); empty when nothing was cleared.
std::string DescribePurge(const PurgedGroups& purged, const std::vector<ClearedMailboxReference>& mailboxes = {});

// Removes the numbers from every table of the document that names a
// mailbox; the tables not yet decoded are decoded first (from the unit on
// line, from the parameter file's images off line). Every changed group is
// marked dirty. A mailbox group left without members is deleted with it.
PurgedGroups PurgeDeletedMailboxReferences(CRaduradDoc& doc, const std::vector<uint32_t>& numbers);

// On line: writes the groups a purge changed, and only the parts it changed,
// so that no table on the unit still names a deleted mailbox; the dirty
// marks other edits had set stay for their own apply. False when a write
// failed (its writer showed why).
bool WritePurgedGroups(CRaduradDoc& doc, const PurgedGroups& purged);

}  // namespace radurad
