// Giving several voice ports the same line parameters: the 24 port trees of
// the hardware settings taken out for editing, and the edits put back. The
// ports chosen get the tree the user finished with; every other port keeps
// its values, whatever was tried in its tree in the dialog.
#pragma once

#include "outside/templates/paramtree.h"

#include <memory>
#include <vector>

namespace ports {

inline constexpr const char* kFirstPortPath = "IDEditAllPorts|IDPortParams_1";

// The port trees of a hardware-settings tree, port 1 first (each an
// all-ports tree holding that port's values); empty when the tree has no
// port items.
std::vector<std::unique_ptr<CParametersTree>> TakePortTrees(const CParametersTree& hardware);

// Writes back: ports in `chosen` (0-based) get the values of `shown`; the
// others are left as they are. Returns the 0-based ports whose values
// changed; false through `ok` when the hardware tree lacks a chosen port.
std::vector<int> PutPortTrees(CParametersTree& hardware, const CParametersTree& shown, const std::vector<int>& chosen,
                              bool* ok = nullptr);

// Copies the values of the children of `from`'s root onto those of `to`'s
// root, in order; true when a value changed.
bool CopyPortValues(const CParametersTree& from, CParametersTree& to);

}  // namespace ports
