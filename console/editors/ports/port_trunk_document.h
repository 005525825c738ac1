// The document's port and trunk call services (table group 2): decoded from
// the document's administration table when first needed, and joined to the
// document's group-2 writer, so that a write or a saved parameter file
// carries the model's edits.
#pragma once

class CTrunkPortParams;

namespace radurad {
class CRaduradDoc;
}

namespace ports {

// The document's set; null when the administration table cannot be decoded
// (nothing is installed then, and the group is written as read).
CTrunkPortParams* DocumentPortTrunkServices(radurad::CRaduradDoc& doc);

}  // namespace ports
