// The classes of service for the quick-setup tests, in a source of
// their own: the set's header cannot share a source with Qt's headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radurad {
class CRaduradDoc;
}

namespace programtest {

// Renames class `index` (0 is class 1) in the document's class-of-service set.
bool RenameClassOfService(radurad::CRaduradDoc& doc, int index, const std::string& name);
// The name of class `index` as a class-of-service table (table 2) holds it,
// decoded with the administration table `admin`; empty when it does not decode.
std::string ClassOfServiceName(radurad::CRaduradDoc& doc, const std::vector<uint8_t>& table,
                               const std::vector<uint8_t>& admin, int index);

}  // namespace programtest
