// The system-security set (table group 7) and its tree: the administrator's
// and the subscribers' settings, in the order of the unit's records (key 1,
// 36 bytes; key 2, 14 bytes).
#pragma once

#include <string>

#include "console/schema/node_table.h"
#include "core/codec/encoderdecoder.h"
#include "outside/templates/paramset.h"

VP_SCHEMA_TREE(CAdministratorTree);
VP_SCHEMA_TREE(CSubscriberTree);
VP_SCHEMA_TREE(CSystemSecurityTree);

class CSystemSecurity : public CParameterSet {
public:
    CSystemSecurity();
    ~CSystemSecurity() override;

    // The version, then the tree; 1 on success, 0 on failure. Reading empties the
    // tree first and leaves it empty when the stream does not hold a whole tree.
    int Serialize(IStream* stream, int save) override;
    // Empties the tree (it is not reset to its defaults).
    void Clear() override;
    // Back to the default tree (what a decode starts from).
    void ResetToDefaults();

    CParametersTree& GetTree() { return m_tree; }

    // Rebuilds the default tree and has the codec fill it from the
    // administration table's records (key 1 and key 2); 1 or 0.
    int Decode(CEncoderDecoder& codec, _ADMIEX* admi);
    // Has the codec write the tree into those records; 1 or 0.
    int Encode(CEncoderDecoder& codec, _ADMIEX* admi);

private:
    CParametersTree m_tree;
};

namespace schema {
// Nodes whose value is a password or login code: their text goes to the unit
// through the codec and is never logged or shown in a dump.
bool IsSecretNodeId(int32_t id);
// A password node keeps its text in its user stream (a 32-bit length and the
// bytes), not in its shown value, which stays the "click to change" prompt.
bool SetNodePassword(CParametersNode* node, const std::string& password);
// The text of a password node's user stream; empty when it has none.
std::string GetNodePassword(const CParametersNode* node);
}  // namespace schema
