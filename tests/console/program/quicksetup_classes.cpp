/*
 * Writes a class's name into the document's own set, or reads it from raw table bytes through a
 * temporary set, using one descriptor path for both.
 */
#include "console/tables/cos_parameters.h"
#include "tests/console/program/quicksetup_classes.h"

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"

namespace programtest {

namespace {
constexpr const char* kNamePath = "IDCOS|IDCOSName";
}

bool RenameClassOfService(radurad::CRaduradDoc& doc, int index, const std::string& name) {
    CParametersTree* tree = doc.Groups().ClassesOfService().GetTree(index);
    // A null tree or missing descriptor makes the rename return false with nothing set.
    CParameterDescriptor* d = tree ? tree->GetParameterDescriptorByID(kNamePath) : nullptr;
    if (!d) return false;
    d->SetValue(name);
    return true;
}

std::string ClassOfServiceName(radurad::CRaduradDoc& doc, const std::vector<uint8_t>& table,
                               const std::vector<uint8_t>& admin, int index) {
    // Decode gets bare pointers without lengths, so both sizes are checked before any offset into
    // them is formed.
    if (table.size() < static_cast<size_t>(costable::kTableSize) || admin.size() < radurad::CRaduradDoc::kAdminSize)
        return {};
    CCOSParameters set;
    if (!set.Decode(&doc.Groups().Codec(), table.data(), admin.data() + costable::kGuidanceOffset,
                    admin.data() + costable::kPbxOffset, radurad::CRaduradDoc::CountryCodeOf(admin.data())))
        return {};
    CParametersTree* tree = set.GetTree(index);
    CParameterDescriptor* d = tree ? tree->GetParameterDescriptorByID(kNamePath) : nullptr;
    // An empty string can mean a failed lookup as well as a blank name.
    return d ? d->GetValueAsString().str() : std::string();
}

}  // namespace programtest
