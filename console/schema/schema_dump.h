// A readable listing of a parameter tree: one line per node with its depth,
// id, id name, name and value. Password nodes show a mask, never their text.
#pragma once

#include <string>

class CParametersTree;

namespace schema {

struct DumpOptions {
    bool choices = false;     // also list each node's choice texts
    bool attributes = false;  // also show editor, type, maximum length, style, state
};

std::string DumpTree(const CParametersTree& tree, const DumpOptions& options = {});

inline constexpr const char* kMaskedValue = "********";

}  // namespace schema
