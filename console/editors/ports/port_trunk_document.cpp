#include "console/editors/ports/port_trunk_document.h"

#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/ports/trunk_port_params.h"

#include <cstring>
#include <memory>

namespace ports {

CTrunkPortParams* DocumentPortTrunkServices(radurad::CRaduradDoc& doc) {
    radurad::CTableGroups& groups = doc.Groups();
    // Decoded again after the document read its administration table anew
    // (a reload or an initialisation clears the group's read flag); the set
    // stays the same object, so the writer's hook keeps pointing at it.
    if (groups.portTrunkServices && doc.GroupRead(radurad::group::kPortTrunkServices))
        return groups.portTrunkServices.get();
    auto set = groups.portTrunkServices ? groups.portTrunkServices : std::make_shared<CTrunkPortParams>();
    if (set->Decode(&groups.Codec(), groups.RefreshAdmin()) != 1) return nullptr;
    doc.SetGroupRead(radurad::group::kPortTrunkServices, true);
    if (groups.portTrunkServices) return set.get();
    groups.portTrunkServices = set;
    // The writer runs on the document's worker while the user-interface
    // thread waits in the progress window, so the set is not edited meanwhile.
    std::weak_ptr<CTrunkPortParams> weak = set;
    radurad::CRaduradDoc* owner = &doc;
    groups.encodePortTrunkServices = [owner, weak](uint8_t* admin) {
        std::shared_ptr<CTrunkPortParams> model = weak.lock();
        if (!model) return true;
        CEncoderDecoder* codec = &owner->Groups().Codec();
        _ADMIEX* admi = owner->Groups().RefreshAdmin();
        if (model->EncodeServiceGroups(codec, admi) != 1 || model->EncodePortGroups(codec, admi) != 1 ||
            model->EncodeTrunkGroups(codec, admi) != 1)
            return false;
        std::memcpy(admin, admi->image, radurad::CRaduradDoc::kAdminSize);
        return true;
    };
    return set.get();
}

}  // namespace ports
