// Shared helpers of the schema tests: the English language file is open and the
// id tables are registered before any test runs (see schema_env.cpp).
#pragma once

#include <string>

#include "outside/templates/paramtree.h"

namespace schematest {

// The node at a key path; fails the test (and returns null) when missing.
CParametersNode* NodeAt(const CParametersTree& tree, const char* path);
// Number of nodes of a subtree (the node and its descendants).
int CountNodes(const CParametersTree& tree, const CParametersNode* node);
// The value text of the node at a path ("<missing>" when there is none).
std::string ValueAt(const CParametersTree& tree, const char* path);
// The English text of a key or an enumeration id.
std::string Text(const char* key);
std::string EnumText(int id);

}  // namespace schematest
