// What names a mailbox or extension group elsewhere in the document: the
// routing entries and custom-service operations that send callers to its
// number. Deleting the group leaves them sending callers to a number that is
// no group any more, so the deletion's question lists them first.
#pragma once

#include <string>
#include <vector>

namespace radurad {

class CRaduradDoc;

// One line per place that sends callers to one of the groups' numbers, each
// group headed by its own line; empty when nothing names them. The service
// settings are read first when they are not yet (from the unit on line, from
// the parameter file's images off line).
std::string DescribeGroupReferences(CRaduradDoc& doc, const std::vector<std::string>& numbers, bool extensionGroups);

}  // namespace radurad
