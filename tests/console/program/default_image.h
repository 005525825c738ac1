// A default configuration for the program tests, until the build ships
// its own: the simulator's new-unit tables in a complete system data image.
#pragma once

#include "console/document/imagefile.h"
#include "tools/unitsim/data/realistic_unit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A default configuration from the simulator's new-unit administration
// table: a complete system data image whose mailbox records are all the
// empty template record.
inline std::vector<uint8_t> defaultImageFromSimulator() {
    using namespace radurad::imagefile;
    std::vector<uint8_t> image(kFileSize, 0);
    MakeHeader(image.data());
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(10);
    // The unit's tables in the sections that hold them.
    namespace t = unitsim::table;
    const std::pair<uint32_t, int> tables[] = {
        {t::kAdmin, kAdministration},          {t::kClassesOfService, kClassesOfService},
        {t::kMailboxGroups, kMailboxGroups},   {t::kExtensionGroups, kExtensionGroups},
        {t::kCustomServices, kCustomServices}, {t::kCallerIdRouting, kCallerIdRouting},
        {t::kDidRouting, kDidRouting},         {t::kPinRouting, kPinRouting},
        {t::kCallerNames, kCallerNames},       {t::kTrunkGroups, kTrunkGroups},
        {t::kOutsideNumbers, kOutsideNumbers},
    };
    for (const auto& [id, section] : tables)
        if (const unitsim::Bytes* bytes = unit.find(id))
            std::copy_n(bytes->begin(), std::min<size_t>(bytes->size(), SectionSize(section)),
                        image.begin() + SectionOffset(section));
    for (int i = 0; i < kMailboxRecords; ++i)
        std::fill_n(image.begin() + SectionOffset(kMailboxes) + i * kMailboxRecordSize, 3, uint8_t(0xFF));
    return image;
}

}  // namespace
