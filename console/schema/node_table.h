// Table-driven construction of parameter trees.
//
// Every schema tree is described by a table of node rows in creation order. A
// row names its parent by its index in the same table (-1: the top level, or the
// node the table is built under), so the table is the tree's shape and the
// order of the unit's record fields at once. One builder turns a table into
// nodes; the tree classes only choose tables and assemble subtrees.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "outside/templates/paramtree.h"

namespace schema {

// Generic attributes (the editor the parameters tree control uses). The bits
// the template library reads are its own (ParamAttr); the schema adds the
// editors the library leaves to the control.
namespace Editor {
constexpr uint32_t kGroup = 0x0;  // no editor: a heading
constexpr uint32_t kEdit = ParamAttr::kText;
constexpr uint32_t kOption = ParamAttr::kOption;
constexpr uint32_t kOptionFirst = ParamAttr::kOption | ParamAttr::kOptionGroupStart;
constexpr uint32_t kList = ParamAttr::kList;
constexpr uint32_t kCombo = ParamAttr::kList | ParamAttr::kText;  // a choice list that also takes typed text
constexpr uint32_t kExpanded = 0x20;
constexpr uint32_t kPath = 0x100;
constexpr uint32_t kDate = ParamAttr::kDate;
constexpr uint32_t kTime = ParamAttr::kTime;
}  // namespace Editor

// Parameter types (variant type codes).
namespace PType {
constexpr uint16_t kNone = 0;
constexpr uint16_t kInt = 3;
constexpr uint16_t kReal = 4;
constexpr uint16_t kDate = 7;
constexpr uint16_t kText = 8;
}  // namespace PType

// The key whose text path items show.
inline constexpr const char* kClickToEditKey = "IDClickToEdit";

enum class DefaultKind : uint8_t {
    kEmpty,      // an empty value
    kInt,        // the integer `number`
    kReal,       // the single-precision real `real`
    kText,       // the text `text`
    kEnumText,   // the text of the enumeration id `number` in the current language
    kKeyText,    // the translated text of the key `text`
    kTimeOfDay,  // a date value holding the time of day "HH:MM" given in `text`
    kNow,        // the current date and time (UTC)
};

struct NodeDef {
    int parent = -1;  // row index of the parent; -1 for the top level
    int32_t id = 0;
    const char* name = "";
    uint32_t editor = Editor::kGroup;
    uint16_t type = PType::kNone;
    DefaultKind def = DefaultKind::kEmpty;
    int32_t number = 0;
    float real = 0.0f;
    const char* text = "";
    const int32_t* enums = nullptr;  // enumeration ids, ended by 0
    int32_t maxLen = 0;              // 0: none set
    int32_t style = -1;              // -1: none set
    uint32_t state = 0;              // 0: none set

    constexpr NodeDef Max(int32_t n) const {
        NodeDef d = *this;
        d.maxLen = n;
        return d;
    }
    constexpr NodeDef Style(int32_t s) const {
        NodeDef d = *this;
        d.style = s;
        return d;
    }
    constexpr NodeDef State(uint32_t s) const {
        NodeDef d = *this;
        d.state = s;
        return d;
    }
    constexpr NodeDef WithEditor(uint32_t e) const {
        NodeDef d = *this;
        d.editor = e;
        return d;
    }
};

// Row makers for the kinds of node the schema uses.
constexpr NodeDef Group(int parent, int32_t id, const char* name, int32_t style = -1) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.style = style;
    return d;
}
constexpr NodeDef IntNode(int parent, int32_t id, const char* name, int32_t value) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kEdit;
    d.type = PType::kInt;
    d.def = DefaultKind::kInt;
    d.number = value;
    return d;
}
constexpr NodeDef RealNode(int parent, int32_t id, const char* name, float value) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kEdit;
    d.type = PType::kReal;
    d.def = DefaultKind::kReal;
    d.real = value;
    return d;
}
constexpr NodeDef TextNode(int parent, int32_t id, const char* name, const char* value, int32_t maxLen = 0) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kEdit;
    d.type = PType::kText;
    d.def = DefaultKind::kText;
    d.text = value;
    d.maxLen = maxLen;
    return d;
}
// A drop-down list of enumeration ids whose default is the text of `defaultEnum`.
constexpr NodeDef ListNode(int parent, int32_t id, const char* name, const int32_t* enums, int32_t defaultEnum) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kList;
    d.type = PType::kText;
    d.def = DefaultKind::kEnumText;
    d.number = defaultEnum;
    d.enums = enums;
    return d;
}
// A path item: shows the text of `key` and opens the page's own editor.
constexpr NodeDef PathNode(int parent, int32_t id, const char* name, const char* key = kClickToEditKey) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kPath;
    d.type = PType::kText;
    d.def = DefaultKind::kKeyText;
    d.text = key;
    return d;
}
constexpr NodeDef TimeNode(int parent, int32_t id, const char* name, const char* hhmm) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kTime;
    d.type = PType::kDate;
    d.def = DefaultKind::kTimeOfDay;
    d.text = hhmm;
    return d;
}
constexpr NodeDef DateNowNode(int parent, int32_t id, const char* name) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = Editor::kDate;
    d.type = PType::kDate;
    d.def = DefaultKind::kNow;
    return d;
}

// The shared enabled/disabled pair of every on/off node.
inline constexpr int32_t kEnableDisable[] = {105, 106, 0};
inline constexpr int32_t kEnabled = 105;
inline constexpr int32_t kDisabled = 106;

// Builds the rows into `tree`: top-level rows under `under` (null: the tree's
// top level), every other row as the last child of its parent row. Each node is
// set up, inserted, and then given its maximum length, enumeration and state.
// Returns the node of the first row (null for an empty table).
CParametersNode* BuildNodes(CParametersTree& tree, std::span<const NodeDef> rows, CParametersNode* under = nullptr);

// The default value of a row as the builder sets it.
CVariant DefaultValue(const NodeDef& row);

// Moves the whole template tree under `parent` (null: the top level) after its
// existing children, then deletes the template. Returns the descriptor of the
// template's first top-level node, or null when there was no template or nothing
// was inserted.
CParameterDescriptor* InsertParameterNode(CParametersTree& target, CParametersTree* templ, CParametersNode* parent);
inline CParameterDescriptor* InsertParameterNode(CParametersTree& target, std::unique_ptr<CParametersTree> templ,
                                                 CParametersNode* parent) {
    return InsertParameterNode(target, templ.release(), parent);
}

// printf-style "%d"/"%02d" of one number for node names built with a number.
std::string FormatNumbered(const char* format, int number);

}  // namespace schema

// Declares a schema tree class: built completely by its constructor, emptied by
// its destructor, its nodes described by DescribeParameters.
#define VP_SCHEMA_TREE(Name)                   \
    class Name : public CParametersTree {      \
    public:                                    \
        Name() { Name::DescribeParameters(); } \
        ~Name() override { DeleteAllItems(); } \
        void DescribeParameters() override;    \
    }
