/*
 * Builds the text naming the caller-ID, DID and PIN routes and the custom-service operations that
 * send callers to given group numbers. The service settings are made available first, then each
 * number is looked up in the routing and in the custom-service table, and what is found is listed
 * under that number.
 */
#include "console/document/deleted_groups.h"

#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/schema/schema_text.h"
#include "console/tables/call_routing.h"
#include "console/tables/custom_service_refs.h"
#include "console/tables/service_settings.h"

#include <cstdlib>

namespace radurad {

std::string DescribeGroupReferences(CRaduradDoc& doc, const std::vector<std::string>& numbers, bool extensionGroups) {
    if (numbers.empty()) return {};
    // The tests short-circuit, so settings already read are not fetched again. Failure gives the
    // same empty text as finding no reference.
    const bool available = doc.GroupRead(group::kServiceSettings) ||
                           (doc.ConnectionState() == 0 ? doc.EnsureGroupRead(group::kServiceSettings)
                                                       : CGroupOperations(doc).DecodeGroupFromImages(
                                                             group::kServiceSettings));
    if (!available) return {};
    CServiceSettings& settings = doc.Groups().ServiceSettings();
    // Indexed by the entry's kind, so the order must follow the routing kinds. A kind added
    // without a key here would leave a null pointer.
    static const char* const kRouteKeys[routing::kKinds] = {"IDMsgGroupNamedByCallerIdRoute", "IDMsgGroupNamedByDidRoute",
                                                            "IDMsgGroupNamedByPinRoute"};
    std::string text;
    for (const std::string& number : numbers) {
        // strtoul would read "12a" as 12 and "abc" as 0 and report another number's references, so
        // text that is not all digits is skipped.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto value = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
        std::vector<std::string> places;
        for (const CCallRouting::NamingEntry& e : settings.GetCallRouting().EntriesTransferringTo(
                 value, extensionGroups ? routing::kExtensionOption : routing::kMailboxOption))
            places.push_back(schema::FormatTranslatedText(kRouteKeys[e.kind], {e.number.c_str()}));
        for (const ClearedCustomServiceReference& r :
             FindCustomServiceReferences(settings.GetCustomServiceTable(), value,
                                         extensionGroups ? customservice::kToExtension : customservice::kToMailbox))
            places.push_back(DescribeServiceOperation(r));
        // A number without places gets no heading.
        if (places.empty()) continue;
        if (!text.empty()) text += "\n";
        text += schema::FormatTranslatedText("IDMsgGroupNamedBy", {number.c_str()});
        for (const std::string& place : places) text += "\n- " + place;
    }
    return text;
}

}  // namespace radurad
