// The parameter tree: every editable table of the unit is held as a tree of nodes,
// each node carrying a name, display attributes and a descriptor with the value.
//
// Structure and ownership
// - A tree owns the nodes inserted into it and deletes them with itself, on
//   DeleteItem and DeleteAllItems. Detach makes the tree forget its nodes without
//   deleting them (the caller, who lent them, keeps them); they come out unlinked.
// - A node belongs to at most one tree at a time: InsertItem refuses (returns null)
//   a node that is in a tree, a parent or an "after" node that is not in this tree,
//   and an "after" node that is not a child of the parent. On refusal the caller
//   keeps the node.
// - Siblings keep insertion order. Single-node InsertItem inserts the node alone
//   (the node brings no children); whole trees are copied with the tree form of
//   InsertItem, copied out with ExtractSubtree, assigned with operator=.
//   MoveItems and the move constructor and assignment hand a tree's nodes over
//   without copying them; the source tree is left empty. A tree that only lends
//   its nodes (CTempParametersTree) keeps them: those forms copy them instead.
// - A node's destructor deletes its descriptor, never other nodes.
//
// Ids and names
// - A descriptor's id is the number under which the node's text key is registered
//   as a text id with the multilanguage engine. The engine has no lookup from a
//   name to its number, so the library keeps its own registration table:
//   CParametersTree::RegisterTextId / RegisterEnumId, called with the same pairs as
//   the engine's RegisterTextId / RegisterEnumId at start-up. Paths of id names
//   joined by "|" (GetParameterNodeByID and friends) resolve each name through that
//   table (exact case first, then ignoring ASCII case), step by step from the top
//   level; empty tokens are skipped; a path without tokens finds nothing.
// - Texts come from the engine handed in with SetMultilanguageEngine: node names by
//   id (GetTextByNumber), enumeration texts by enumeration id (GetEnumTextByNumber).
//   A name set with SetName(text, true) is the program's own (a copy's numbered
//   name, a name with ranges filled in) and TranslateTree leaves it alone; a name
//   set with false is the built-in English text that TranslateTree replaces.
//
// Values
// - Values are CVariant. The parameter type word's low byte is a variant type code
//   (0 none, 3 integer, 4/5 real, 7 date, 8 text); the higher bits are flags kept as
//   given. SetValue(variant) stores the value as given. SetValue(text) converts by the
//   parameter type: integer types take a text that is a whole decimal integer (with
//   optional sign and surrounding blanks) as an integer, reals likewise, and keep
//   any other text as text (special choice texts); date types parse the texts that
//   GetValueAsString makes and refuse others, leaving the value unchanged; every
//   other type stores the text.
// - GetValueAsString: a date with generic attribute 0x400 (time) is "HH:MM", with
//   0x200 (date) "D Mon" (English month names, e.g. "5 Mar"), otherwise
//   "YYYY-MM-DD HH:MM:SS"; every other value as CSTR::GetVariantAsString.
// - Maximum text length and every other length count bytes.
//
// Choices (enumerations)
// - EnumerationML: a zero-terminated list of enumeration ids; each entry's value is
//   the text of its id. Enumeration: a list of literal values ended by an empty
//   value. InsertEnum adds one entry (a literal value, or a text of an enumeration
//   id when one is given).
// - The selected index follows the value text: GetSelectedEnum is the index whose
//   entry text equals the value's text (the index last selected when several
//   match), -1 when none does. SetSelectedEnum(index, true) sets the value to the
//   entry's value.
// - UpdateEnum (and TranslateTree) re-read the texts of enumeration-id entries; a
//   value that showed the old text of its entry shows the new one.
//
// User streams
// A descriptor may carry one user stream (a CMemoryStream beside the value):
// - GetUserStream(false) gives the stream, rewound to position 0, or null when
//   there is none; GetUserStream(true) creates an empty one when there is none.
// - CreateUserStream(reserve) replaces any stream by a new empty one (the old
//   content is gone) and gives it, at position 0.
// - ReleaseUserStream drops it. The descriptor owns the stream: callers never
//   delete it, and a pointer stays valid until the stream is replaced or released
//   or the descriptor goes.
// - Clone, tree copies and Save/Load carry the stream's content along.
//
// Radio groups
// A group starts at the node handed in and runs along its following siblings. When
// the first node is an option button (generic attribute 0x4) the group ends before
// the first sibling that is not one or that starts a new group (0x4 with 0x8); when
// the first node is not an option button, it ends before a sibling that starts a new
// group or at the end of the siblings. A member is on when bit 0 of its state is set.
//
// Serialised form (Save/Load, Serialize): the serialisable base's version, then a
// versioned binary form of this library; Load checks every count, length, type and
// flag against what is left in the stream, limits the depth, and replaces the
// tree's nodes only when the whole tree was read; on failure the tree is unchanged.
// Loaded descriptors are plain CParameterDescriptor objects.
//
// Threads: one thread at a time per tree; the engine and the registration table are
// shared and may be used from any thread.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/templates/cstring.h"
#include "outside/templates/memstream.h"
#include "outside/templates/serializable.h"
#include "outside/templates/variant.h"

class IQMORVMultilanguageEngine;
class CParametersTree;

// Generic attribute bits that the library itself reads.
namespace ParamAttr {
constexpr uint32_t kText = 0x1;
constexpr uint32_t kCheckBox = 0x2;
constexpr uint32_t kOption = 0x4;
constexpr uint32_t kOptionGroupStart = 0x8;
constexpr uint32_t kList = 0x10;
constexpr uint32_t kDate = 0x200;
constexpr uint32_t kTime = 0x400;
}  // namespace ParamAttr

// State bits.
namespace ParamState {
constexpr uint32_t kOn = 0x1;            // checked check box or option button
constexpr uint32_t kValuePresent = 0x8;  // an optional date or time holds a value
}  // namespace ParamState

class CParameterDescriptor {
public:
    static constexpr uint32_t kUserStreamReserve = 10240;

    CParameterDescriptor();
    virtual ~CParameterDescriptor();
    CParameterDescriptor(const CParameterDescriptor& other);
    CParameterDescriptor& operator=(const CParameterDescriptor& other);

    // A copy of the same class (derived descriptors override it).
    virtual CParameterDescriptor* Clone() const;

    void SetID(int32_t id) { m_id = id; }
    int32_t GetID() const { return m_id; }
    void SetParameterType(uint16_t type) { m_type = type; }
    uint16_t GetParameterType() const { return m_type; }
    // The variant type code in the low byte of the type word.
    uint16_t GetValueType() const { return m_type & 0xFF; }
    void SetGenericAttributes(uint32_t attributes) { m_generic = attributes; }
    uint32_t GetGenericAttributes() const { return m_generic; }
    void SetProtocolAttributes(uint32_t attributes) { m_protocol = attributes; }
    uint32_t GetProtocolAttributes() const { return m_protocol; }
    // 0: no limit. Counts bytes.
    void SetMaxTextLen(int32_t bytes) { m_maxTextLen = bytes < 0 ? 0 : bytes; }
    int32_t GetMaxTextLen() const { return m_maxTextLen; }

    void SetState(uint32_t state) { m_state = state; }
    uint32_t GetState() const { return m_state; }
    void ModifyState(uint32_t remove, uint32_t add) { m_state = (m_state & ~remove) | add; }

    // Disable(true) greys the node out; with alsoEditable the editable flag follows
    // (a disabled node is then also read-only, an enabled one editable again).
    void Disable(bool disable = true, bool alsoEditable = false);
    bool IsDisabled() const { return m_disabled; }
    void MakeEditable(bool editable = true) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }

    const CVariant& GetValue() const { return m_value; }
    virtual bool SetValue(const CVariant& value);
    virtual bool SetValue(const char* text);
    bool SetValue(const std::string& text) { return SetValue(text.c_str()); }
    // Numbers go in as numbers (SetValue(0) is the integer 0, not an empty text).
    bool SetValue(int32_t value) { return SetValue(CVariant(value)); }
    bool SetValue(double value) { return SetValue(CVariant(value)); }
    bool SetValue(const CSTR::CString& text) { return SetValue(text.c_str()); }
    // asText: the value as text (the only form the library knows; false gives the same).
    CSTR::CString GetValueAsString(bool asText = true) const;

    // Checks a text about to be stored: its byte length against the maximum text
    // length, and for integer and real types that it is a number or one of the
    // entries' texts. FALSE with a translated message in error when refused.
    virtual bool Validate(const char* text, CSTR::CString& error) const;

    // Choices.
    void Enumeration(const CVariant* values);  // ended by an empty value
    void EnumerationML(const int32_t* ids);    // ended by 0
    // Inserts at index (-1 or past the end: appended); enumId non-zero makes an entry
    // whose value is the text of that enumeration id. flags bit 0: select it (the
    // value becomes the entry's). Returns the entry's index.
    int InsertEnum(const CVariant& value, int32_t enumId = 0, int index = -1, int flags = 0);
    void ClearEnum();
    void UpdateEnum();
    int GetEnumCount() const { return static_cast<int>(m_enum.size()); }
    CVariant GetEnumAt(int index) const;  // empty when out of range
    CSTR::CString GetEnumAsStringAt(int index) const;
    int32_t GetEnumIdAt(int index) const;  // 0 for a literal entry or out of range
    bool SetSelectedEnum(int index, bool setValue = true);
    int GetSelectedEnum() const;

    // User stream (rules in the header comment).
    CMemoryStream* GetUserStream(bool create = false, uint32_t reserve = kUserStreamReserve);
    CMemoryStream* CreateUserStream(uint32_t reserve = kUserStreamReserve);
    void ReleaseUserStream();
    bool HasUserStream() const { return m_userStream != nullptr; }

    // The descriptor's record in the library's serialised form. Throws the int -1 on
    // a short transfer; FALSE for a record that does not hold together.
    virtual bool Serialize(CMemoryStream& stream, bool store);

private:
    struct EnumEntry {
        CVariant value;
        int32_t enumId = 0;
    };

    int32_t m_id = 0;
    uint16_t m_type = 0;
    uint32_t m_generic = 0;
    uint32_t m_protocol = 0;
    int32_t m_maxTextLen = 0;
    uint32_t m_state = 0;
    bool m_disabled = false;
    bool m_editable = true;
    CVariant m_value;
    std::vector<EnumEntry> m_enum;
    int m_selected = -1;
    std::unique_ptr<CMemoryStream> m_userStream;
};

class CParametersNode {
public:
    CParametersNode();
    virtual ~CParametersNode();
    CParametersNode(const CParametersNode&) = delete;
    CParametersNode& operator=(const CParametersNode&) = delete;

    // Takes ownership; a descriptor held before is deleted.
    void SetParameterDescriptor(CParameterDescriptor* descriptor);
    CParameterDescriptor* GetParameterDescriptor() const { return m_descriptor.get(); }
    CParameterDescriptor* operator->() const { return m_descriptor.get(); }

    // keep: the name is the program's own and translation leaves it (see above).
    void SetName(const char* name, bool keep = false);
    void SetName(const std::string& name, bool keep = false) { SetName(name.c_str(), keep); }
    const CSTR::CString& GetName() const { return m_name; }
    bool IsNameKept() const { return m_nameKept; }
    void SetColor(uint32_t color) { m_color = color; }
    uint32_t GetColor() const { return m_color; }
    void SetStyle(uint32_t style) { m_style = style; }
    uint32_t GetStyle() const { return m_style; }

    // A new unlinked node with the same name, attributes and a copy of the
    // descriptor (user stream included); children are not copied.
    virtual CParametersNode* Clone() const;

    // The node's own record (name, attributes, descriptor), not its children.
    virtual bool Serialize(CMemoryStream& stream, bool store);

    // The registered text id name of the descriptor's id; empty without one.
    CSTR::CString ML_GetTextID() const;

    // Links, null at the ends.
    CParametersNode* GetParent() const { return m_parent; }
    CParametersNode* GetFirstChild() const { return m_firstChild; }
    CParametersNode* GetNextSibling() const { return m_next; }
    CParametersNode* GetPrevSibling() const { return m_prev; }
    const CParametersTree* GetOwnerTree() const { return m_owner; }

private:
    friend class CParametersTree;
    void Unlink();

    CSTR::CString m_name;
    bool m_nameKept = false;
    uint32_t m_color = 0;
    uint32_t m_style = 0;
    std::unique_ptr<CParameterDescriptor> m_descriptor;

    CParametersTree* m_owner = nullptr;
    CParametersNode* m_parent = nullptr;
    CParametersNode* m_firstChild = nullptr;
    CParametersNode* m_lastChild = nullptr;
    CParametersNode* m_next = nullptr;
    CParametersNode* m_prev = nullptr;
};

class CParametersTree : public CSerializableObject {
public:
    static constexpr int32_t kSerializeVersion = 1;
    static constexpr int kMaxDepth = 64;

    CParametersTree();
    CParametersTree(const CParametersTree& other);
    CParametersTree& operator=(const CParametersTree& other);
    // Take the nodes of `other`, which is left empty (the assignment deletes this
    // tree's old nodes first); nodes that `other` only lends are copied.
    CParametersTree(CParametersTree&& other);
    CParametersTree& operator=(CParametersTree&& other);
    ~CParametersTree() override;

    // Builds the nodes (derived trees); the base builds nothing.
    virtual void DescribeParameters() {}

    // One node: under parent (null: top level), after `after` (null: as last child).
    // Returns the node, or null when refused (see the header comment).
    CParametersNode* InsertItem(CParametersNode* node, CParametersNode* parent = nullptr,
                                CParametersNode* after = nullptr);
    // A copy of every node of source (which may be this tree) under parent after
    // `after`, top-level nodes in order. Returns the first inserted node; null when
    // source is empty or the position is refused.
    CParametersNode* InsertItem(const CParametersTree& source, CParametersNode* parent = nullptr,
                                CParametersNode* after = nullptr);
    CParametersNode* InsertItem(const CParametersTree* source, CParametersNode* parent, CParametersNode* after) {
        return source ? InsertItem(*source, parent, after) : nullptr;
    }
    // Moves every node of source (another tree) under parent after `after`,
    // top-level nodes in order, without copying; source is left empty (nodes it
    // only lends are copied instead). Returns the first moved node; null (source
    // untouched) when source is empty or this tree, or the position is refused.
    CParametersNode* MoveItems(CParametersTree& source, CParametersNode* parent = nullptr,
                               CParametersNode* after = nullptr);
    // Deletes the node and its descendants. FALSE when the node is not in this tree.
    bool DeleteItem(CParametersNode* node);
    void DeleteAllItems();
    // The target's old nodes are deleted and it receives a copy of node and its
    // descendants as its only top-level node. FALSE (target untouched) when the node
    // is not in this tree or the path finds nothing.
    bool ExtractSubtree(const CParametersNode* node, CParametersTree& target) const;
    bool ExtractSubtree(const char* path, CParametersTree& target) const;
    // Forgets every node without deleting it; the nodes come out unlinked.
    void Detach();
    int GetItemCount() const { return m_count; }

    // Navigation. A null node stands for the top level where a parent is meant.
    CParametersNode* GetRootItem() const { return m_firstTop; }
    CParametersNode* GetChildItem(const CParametersNode* node) const;
    CParametersNode* GetNextSiblingItem(const CParametersNode* node) const;
    CParametersNode* GetPrevSiblingItem(const CParametersNode* node) const;
    CParametersNode* GetParentItem(const CParametersNode* node) const;
    // The index-th child (0-based); null past the end.
    CParametersNode* GetChild(const CParametersNode* node, int index) const;
    int GetChildCount(const CParametersNode* node) const;
    bool ItemHasChildren(const CParametersNode* node) const;

    // Lookups by a path of registered text id names joined by "|".
    CParametersNode* GetParameterNodeByID(const char* path) const;
    CParameterDescriptor* GetParameterDescriptorByID(const char* path) const;
    // FALSE (out untouched) when the path finds no node with a descriptor.
    bool GetValueAsStringByID(const char* path, CSTR::CString& out) const;

    // Radio groups (rules in the header comment). GetRadioCheck: the first member
    // that is on and its 0-based position; null (position -1) when none is on.
    CParametersNode* GetRadioCheck(const CParametersNode* first, int* position = nullptr) const;
    // Turns the member at position on and every other member off; returns it, or null
    // (nothing changed) when the group has no such member.
    CParametersNode* SetRadioCheck(CParametersNode* first, int position);

    // Takes the node names and enumeration texts again from the engine's open
    // language file (names set with keep stay), and the text values that the
    // value-text translation knows (a path item's "click" text).
    void TranslateTree();
    // Gives the text a value shows in the language now open, when the text is
    // one that a language gave (true, with `now` set); process-wide.
    using ValueTextTranslation = std::function<bool(const std::string& shown, std::string& now)>;
    static void SetValueTextTranslation(ValueTextTranslation translation);

    bool Serialize(IStream* stream, bool store) override;

    // The engine through which texts are looked up (a reference is taken).
    static void SetMultilanguageEngine(IQMORVMultilanguageEngine* engine);
    static void ReleaseMultilanguageEngine();
    // The text of an enumeration id in the open language file; a marker text naming
    // the number when there is no engine or no text.
    static CSTR::CString GetEnumTextByID(int32_t enumId);

    // The library's registration table (see the header comment).
    static void RegisterTextId(int32_t number, const std::string& name);
    static void RegisterEnumId(int32_t number, const std::string& name);
    // 0 when the name is not registered.
    static int32_t LookupTextId(const std::string& name);
    static std::string LookupTextIdName(int32_t number);  // empty when unregistered
    static void ClearRegistrations();

protected:
    // For trees whose nodes belong to somebody else (see CTempParametersTree).
    void SetLendsNodes() { m_lendsNodes = true; }

private:
    // Moves every node of `from` into this tree (whose nodes are deleted first).
    void TakeNodes(CParametersTree& from);
    void LinkNode(CParametersNode* node, CParametersNode* parent, CParametersNode* after);
    void UnlinkSubtree(CParametersNode* node);
    bool ValidPosition(const CParametersNode* parent, const CParametersNode* after) const;
    CParametersNode* CopySubtreeInto(const CParametersNode* source, CParametersNode* parent, CParametersNode* after);
    static void DeleteSubtree(CParametersNode* node);
    static int SetSubtreeOwner(CParametersNode* top, CParametersTree* owner);
    void CollectGroup(const CParametersNode* first, std::vector<CParametersNode*>& out) const;

    CParametersNode* m_firstTop = nullptr;
    CParametersNode* m_lastTop = nullptr;
    int m_count = 0;
    bool m_lendsNodes = false;
};

// A tree that only lends nodes: it forgets them when it goes instead of deleting
// them (used to view nodes that somebody else owns).
class CTempParametersTree : public CParametersTree {
public:
    CTempParametersTree() { SetLendsNodes(); }
    ~CTempParametersTree() override { Detach(); }
};
