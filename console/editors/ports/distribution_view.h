// The service-group distribution view of the port and trunk page: which group
// each run of ports and trunks has (view 0), or which ports and trunks each
// group has (view 1), as one HTML page for a text browser. Element ids and
// row colours follow the page's template: "ID_TITLE", "ID_DESCRIPTION", the
// tables "ID_TABLE_PORT" and "ID_TABLE_TRUNK", data cells "ID_LEFT_PORTn",
// "ID_RIGHT_PORTn" (and _TRUNK), header rows #FFEFCE, data rows #D9ECFF
// (even) and #F3F3F3 (odd).
#pragma once

#include <string>
#include <vector>

class CTrunkPortParams;

namespace ports {

// "n" when first equals last, else "first-last".
std::string FormatNumberRange(int first, int last);

struct DistributionData {
    std::vector<unsigned char> ports;   // 24 group bytes (0-7, 0xFF none)
    std::vector<unsigned char> trunks;  // 64 group bytes
    std::vector<std::string> groupNames;
};
DistributionData DistributionDataOf(const CTrunkPortParams& set);

// view 0: port and trunk assignment; any other: service-group assignment.
// The program's report page with its title, description and tables filled
// by element id; group names are escaped, the fixed texts come from the
// language file.
std::string BuildDistributionHtml(const DistributionData& data, int view);

}  // namespace ports
