/*
 * Holds parameter nodes in an ordered tree, finds them by registered text ids, translates their
 * texts and stores and loads them. Nodes are joined by parent, child and sibling pointers, and
 * each carries the tree it belongs to, which is how the tree refuses positions from elsewhere.
 * Copying and loading build a separate tree first and then move its nodes over, so a failure
 * midway is cleaned up by that tree's destructor. The engine and the id tables are common to all
 * trees and guarded by one lock, while the trees themselves have no lock.
 */
#include "outside/templates/paramtree.h"

#include <map>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "outside/mlengine/mlengine.h"
#include "outside/templates/detail.h"

using templates_detail::ReadU32;
using templates_detail::Remaining;

// ---------------------------------------------------------------------------
// Engine and registration table, shared by every tree of the process.

namespace {

// ASCII case-blind hash and equality, for the fallback look-up of a name.
char LowerAscii(char c) {
    // Bytes outside A to Z pass unchanged, so accented letters and multi-byte text still compare
    // by exact bytes.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Not noexcept, so the table keeps each key's hash instead of working it out again.
struct NoCaseHash {
    size_t operator()(std::string_view s) const {
        char small[64];
        std::string large;
        char* lowered = small;
        // Names of up to 64 bytes are lowered on the stack, so the usual look-up allocates
        // nothing.
        if (s.size() > sizeof small) {
            large.resize(s.size());
            lowered = large.data();
        }
        for (size_t i = 0; i < s.size(); ++i) lowered[i] = LowerAscii(s[i]);
        return std::hash<std::string_view>{}(std::string_view(lowered, s.size()));
    }
};

// Must fold letters exactly as NoCaseHash does; two names that compare equal here but hash
// differently would not be found.
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
        return true;
    }
};

// The lock covers all the members below: shared for look-ups, exclusive for changes.
struct Shared {
    std::shared_mutex lock;
    IQMORVMultilanguageEngine* engine = nullptr;
    // Each text id name is kept once, as a key of textIdByName; the other two tables
    // refer to those keys (a node never moves, and entries go only all together).
    std::unordered_map<std::string, int32_t> textIdByName;
    std::unordered_map<std::string_view, int32_t, NoCaseHash, NoCaseEqual> textIdByNameNoCase;  // first spelling wins
    std::unordered_map<int32_t, const std::string*> textNameById;
    std::unordered_map<int32_t, std::string> enumNameById;
};

// Room for the console's whole vocabulary, so the tables grow once.
constexpr size_t kExpectedTextIds = 4096;
constexpr size_t kExpectedEnumIds = 256;

// Built on first use, so registration also works from static initialisers that run before this
// file's own.
Shared& State() {
    static Shared s;
    return s;
}

// A reference to the engine for the time of one call.
class EngineRef {
public:
    EngineRef() {
        // The lock is held just long enough to take the pointer and a reference together. The
        // engine call itself then runs unlocked, and another thread may replace the engine
        // meanwhile without destroying the one in use.
        std::shared_lock lk(State().lock);
        m_engine = State().engine;
        if (m_engine) m_engine->AddRef();
    }
    ~EngineRef() {
        if (m_engine) m_engine->Release();
    }
    EngineRef(const EngineRef&) = delete;
    EngineRef& operator=(const EngineRef&) = delete;
    IQMORVMultilanguageEngine* get() const { return m_engine; }

private:
    IQMORVMultilanguageEngine* m_engine = nullptr;
};

}  // namespace

namespace templates_detail {

bool EngineTextByNumber(int32_t number, std::string& out) {
    EngineRef e;
    // The engine fills a local text, so out keeps its old content when the call reports a failure.
    // The two functions below work the same way.
    std::string text;
    if (!e.get() || e.get()->GetTextByNumber(number, text) != 0) return false;
    out = std::move(text);
    return true;
}

bool EngineEnumText(int32_t number, std::string& out) {
    EngineRef e;
    std::string text;
    if (!e.get() || e.get()->GetEnumTextByNumber(number, text) != 0) return false;
    out = std::move(text);
    return true;
}

bool EngineTextById(const std::string& name, std::string& out) {
    EngineRef e;
    std::string text;
    if (!e.get() || e.get()->GetTextById(name, text) != 0) return false;
    out = std::move(text);
    return true;
}

}  // namespace templates_detail

void CParametersTree::SetMultilanguageEngine(IQMORVMultilanguageEngine* engine) {
    // The new engine gets its reference before the old one is released, so setting the same engine
    // again cannot drop its count to zero in between.
    if (engine) engine->AddRef();
    IQMORVMultilanguageEngine* old;
    {
        std::unique_lock lk(State().lock);
        old = State().engine;
        State().engine = engine;
    }
    // Done after the lock is given up, because a last release may run the engine's own clean-up,
    // which must be free to use the tables.
    if (old) old->Release();
}

void CParametersTree::ReleaseMultilanguageEngine() {
    SetMultilanguageEngine(nullptr);
}

CSTR::CString CParametersTree::GetEnumTextByID(int32_t enumId) {
    std::string text;
    if (templates_detail::EngineEnumText(enumId, text)) return CSTR::CString(std::move(text));
    // A missing text stays visible instead of turning empty: number 7 gives "*** Enum 7 not found
    // ***".
    return CSTR::CString("*** Enum " + std::to_string(enumId) + " not found ***");
}

void CParametersTree::RegisterTextId(int32_t number, const std::string& name) {
    std::unique_lock lk(State().lock);
    Shared& s = State();
    if (s.textIdByName.empty()) {
        s.textIdByName.reserve(kExpectedTextIds);
        s.textIdByNameNoCase.reserve(kExpectedTextIds);
        s.textNameById.reserve(kExpectedTextIds);
    }
    auto [it, added] = s.textIdByName.try_emplace(name, number);
    if (!added) it->second = number;
    // The view is made from the stored key, not from the argument, whose characters may be gone
    // after the call. emplace leaves an entry that is already there.
    s.textIdByNameNoCase.emplace(std::string_view(it->first), number);
    s.textNameById[number] = &it->first;
}

void CParametersTree::RegisterEnumId(int32_t number, const std::string& name) {
    std::unique_lock lk(State().lock);
    Shared& s = State();
    if (s.enumNameById.empty()) s.enumNameById.reserve(kExpectedEnumIds);
    s.enumNameById[number] = name;
}

int32_t CParametersTree::LookupTextId(const std::string& name) {
    std::shared_lock lk(State().lock);
    const Shared& s = State();
    // The exact spelling goes first and the case-blind table is the fallback. With "Speed"
    // registered as 5 and then "SPEED" as 9, "SPEED" gives 9 and "speed" gives 5. A result of 0
    // stands for not found, so 0 cannot serve as a usable id.
    auto it = s.textIdByName.find(name);
    if (it != s.textIdByName.end()) return it->second;
    auto nc = s.textIdByNameNoCase.find(name);
    return nc != s.textIdByNameNoCase.end() ? nc->second : 0;
}

std::string CParametersTree::LookupTextIdName(int32_t number) {
    std::shared_lock lk(State().lock);
    auto it = State().textNameById.find(number);
    // Returns a copy made while the lock is held; a reference to the key could dangle after
    // ClearRegistrations.
    return it != State().textNameById.end() ? *it->second : std::string();
}

void CParametersTree::ClearRegistrations() {
    std::unique_lock lk(State().lock);
    // The two tables that point into the keys of textIdByName go first, so they never refer to
    // freed names.
    State().textNameById.clear();
    State().textIdByNameNoCase.clear();
    State().textIdByName.clear();
    State().enumNameById.clear();
}

// ---------------------------------------------------------------------------
// Nodes

namespace {
constexpr uint32_t kNodeNameKept = 0x1;
}

CParametersNode::CParametersNode() = default;
CParametersNode::~CParametersNode() = default;

void CParametersNode::SetParameterDescriptor(CParameterDescriptor* descriptor) {
    // Takes ownership and deletes the previous descriptor. Handing in the one already held does
    // nothing, since a reset to the same pointer would delete it.
    if (descriptor != m_descriptor.get()) m_descriptor.reset(descriptor);
}

void CParametersNode::SetName(const char* name, bool keep) {
    m_name = name;
    // With keep set, TranslateTree leaves this name alone.
    m_nameKept = keep;
}

// Copies the node's own data and descriptor but no links: the copy has no owner, parent or
// children. CopySubtreeInto rebuilds the structure around such copies.
CParametersNode* CParametersNode::Clone() const {
    auto* copy = new CParametersNode();
    copy->m_name = m_name;
    copy->m_nameKept = m_nameKept;
    copy->m_color = m_color;
    copy->m_style = m_style;
    if (m_descriptor) {
        try {
            copy->m_descriptor.reset(m_descriptor->Clone());
        } catch (...) {
            delete copy;
            throw;
        }
    }
    return copy;
}

bool CParametersNode::Serialize(CMemoryStream& ms, bool store) {
    if (store) {
        // The order of the fields is the stored format and must match the reading half below:
        // name, flags, colour, style, descriptor flag, then the descriptor if there is one.
        ms.WriteString(m_name);
        ms.WriteInt(static_cast<int32_t>(m_nameKept ? kNodeNameKept : 0));
        ms.WriteInt(static_cast<int32_t>(m_color));
        ms.WriteInt(static_cast<int32_t>(m_style));
        ms.WriteInt(m_descriptor ? 1 : 0);
        return m_descriptor ? m_descriptor->Serialize(ms, true) : true;
    }
    // Everything is read into locals and assigned at the end, so a refused or short record leaves
    // the node as it was.
    std::string name;
    ms.ReadString(name);
    const uint32_t flags = ReadU32(ms);
    // An unknown flag bit refuses the record instead of being dropped: flags of 1 pass, 3 does
    // not.
    if (flags & ~kNodeNameKept) return false;
    const uint32_t color = ReadU32(ms);
    const uint32_t style = ReadU32(ms);
    const uint32_t hasDescriptor = ReadU32(ms);
    if (hasDescriptor > 1) return false;
    std::unique_ptr<CParameterDescriptor> d;
    if (hasDescriptor) {
        d = std::make_unique<CParameterDescriptor>();
        if (!d->Serialize(ms, false)) return false;
    }
    m_name = CSTR::CString(std::move(name));
    m_nameKept = flags & kNodeNameKept;
    m_color = color;
    m_style = style;
    m_descriptor = std::move(d);
    return true;
}

CSTR::CString CParametersNode::ML_GetTextID() const {
    if (!m_descriptor) return CSTR::CString();
    // The reverse of the look-up by name; the result is empty without a descriptor or when its id
    // is not registered.
    return CSTR::CString(CParametersTree::LookupTextIdName(m_descriptor->GetID()));
}

// Clears this node's own pointers and does not repair its neighbours, so it suits nodes already
// out of a list or lists given up as a whole, as in Detach.
void CParametersNode::Unlink() {
    m_owner = nullptr;
    m_parent = m_firstChild = m_lastChild = m_next = m_prev = nullptr;
}

// ---------------------------------------------------------------------------
// Trees

CParametersTree::CParametersTree() : CSerializableObject(kSerializeVersion) {}

CParametersTree::CParametersTree(const CParametersTree& other) : CSerializableObject(kSerializeVersion) {
    InsertItem(other, nullptr, nullptr);
}

CParametersTree& CParametersTree::operator=(const CParametersTree& other) {
    if (this == &other) return *this;
    CParametersTree copy(other);  // fully built before this tree changes
    TakeNodes(copy);
    return *this;
}

CParametersTree::CParametersTree(CParametersTree&& other) : CSerializableObject(kSerializeVersion) {
    // Nodes of a tree with m_lendsNodes set must stay where they are, so such a source is copied
    // instead of emptied.
    if (other.m_lendsNodes)
        InsertItem(other, nullptr, nullptr);
    else
        TakeNodes(other);
}

CParametersTree& CParametersTree::operator=(CParametersTree&& other) {
    if (other.m_lendsNodes) return *this = static_cast<const CParametersTree&>(other);
    if (this != &other) TakeNodes(other);
    return *this;
}

// Deletes this tree's nodes and takes over those of the source, which ends up empty. The source
// must be another tree, or its nodes would be deleted first; the callers see to that.
void CParametersTree::TakeNodes(CParametersTree& from) {
    DeleteAllItems();
    m_firstTop = from.m_firstTop;
    m_lastTop = from.m_lastTop;
    m_count = from.m_count;
    from.m_firstTop = from.m_lastTop = nullptr;
    from.m_count = 0;
    // Each node names its tree, so the labels have to follow the move; otherwise ValidPosition and
    // DeleteItem would refuse these nodes.
    for (CParametersNode* n = m_firstTop; n; n = n->m_next) SetSubtreeOwner(n, this);
}

// Walks the subtree of `top` by its links (no allocation), setting each node's
// owner; returns the number of nodes.
int CParametersTree::SetSubtreeOwner(CParametersNode* top, CParametersTree* owner) {
    int count = 0;
    CParametersNode* n = top;
    for (;;) {
        n->m_owner = owner;
        ++count;
        if (n->m_firstChild) {
            n = n->m_firstChild;
            continue;
        }
        while (n != top && !n->m_next) n = n->m_parent;
        // The climb stops at top, so its siblings are not visited. For a top with children a and
        // b, where a has a child x, the order is top, a, x, b and the count is 4.
        if (n == top) return count;
        n = n->m_next;
    }
}

CParametersTree::~CParametersTree() {
    DeleteAllItems();
}

// The node to insert after must be a child of that same parent, or a top-level node when parent is
// null. LinkNode relies on this and checks nothing itself.
bool CParametersTree::ValidPosition(const CParametersNode* parent, const CParametersNode* after) const {
    if (parent && parent->m_owner != this) return false;
    if (after && (after->m_owner != this || after->m_parent != parent)) return false;
    return true;
}

// Sets pointers only; the caller has checked the position and adjusts m_count.
void CParametersTree::LinkNode(CParametersNode* node, CParametersNode* parent, CParametersNode* after) {
    // References to the real end pointers, of the parent or of the tree, so that one code path
    // serves both levels.
    CParametersNode*& first = parent ? parent->m_firstChild : m_firstTop;
    CParametersNode*& last = parent ? parent->m_lastChild : m_lastTop;
    node->m_owner = this;
    node->m_parent = parent;
    if (!after) after = last;  // append
    node->m_prev = after;
    // Read before the predecessor's next pointer is overwritten below. Appending C to A, B makes B
    // the predecessor and leaves no successor, so C also becomes the last node.
    node->m_next = after ? after->m_next : first;
    if (node->m_next)
        node->m_next->m_prev = node;
    else
        last = node;
    if (after)
        after->m_next = node;
    else
        first = node;
}

CParametersNode* CParametersTree::InsertItem(CParametersNode* node, CParametersNode* parent, CParametersNode* after) {
    // On null nothing was taken and the node still belongs to the caller; on success the tree owns
    // and later deletes it. A node that is already in a tree is refused, since it would end up in
    // two lists.
    if (!node || node->m_owner || !ValidPosition(parent, after)) return nullptr;
    node->Unlink();
    LinkNode(node, parent, after);
    ++m_count;
    return node;
}

CParametersNode* CParametersTree::CopySubtreeInto(const CParametersNode* source, CParametersNode* parent,
                                                  CParametersNode* after) {
    // The copy is made in a tree of its own and moved in afterwards: a source inside
    // this tree is never walked while it changes, and a failed copy (the tree of the
    // copy deletes what was made) leaves this tree as it was.
    CParametersTree copy;
    // Links each clone at once, so it already belongs to the copy if a later clone throws.
    auto append = [&copy](const CParametersNode* from, CParametersNode* under) {
        CParametersNode* node = from->Clone();
        copy.LinkNode(node, under, nullptr);
        ++copy.m_count;
        return node;
    };
    // Depth first by the links; `c` is the copy of `s`.
    const CParametersNode* s = source;
    CParametersNode* c = append(source, nullptr);
    for (;;) {
        if (s->m_firstChild) {
            s = s->m_firstChild;
            c = append(s, c);
            continue;
        }
        // Both pointers climb together, which keeps c the counterpart of s at every level.
        while (s != source && !s->m_next) {
            s = s->m_parent;
            c = c->m_parent;
        }
        if (s == source) break;
        s = s->m_next;
        // At this point c is the copy of the previous sibling, so the new node goes under that
        // copy's parent, at the end.
        c = append(s, c->m_parent);
    }
    return MoveItems(copy, parent, after);
}

CParametersNode* CParametersTree::InsertItem(const CParametersTree& source, CParametersNode* parent,
                                             CParametersNode* after) {
    if (!ValidPosition(parent, after)) return nullptr;
    // When copying this tree into itself, take the copy from a snapshot.
    if (&source == this) {
        // Without the snapshot, a copy appended to the list being walked would be met as the next
        // source node and the loop would not end.
        CParametersTree snapshot(*this);
        return InsertItem(snapshot, parent, after);
    }
    CParametersNode* first = nullptr;
    for (const CParametersNode* n = source.m_firstTop; n; n = n->m_next) {
        CParametersNode* copy = CopySubtreeInto(n, parent, after);
        if (!first) first = copy;
        // Each copy goes behind the one before it, which keeps the source order also in the middle
        // of a list. With a null after, the first copy is appended.
        after = copy;
    }
    return first;
}

// Ignores the siblings and the parent of node, so the caller unlinks it first or discards the
// whole list. For a node with children a and c, where a has a child b, the order is b, a, c, node.
void CParametersTree::DeleteSubtree(CParametersNode* node) {
    // Leaf first, by the links: each deleted node is its parent's first child, so
    // the parent's first link moves on to the next one.
    CParametersNode* n = node;
    for (;;) {
        while (n->m_firstChild) n = n->m_firstChild;
        if (n == node) {
            delete n;
            return;
        }
        CParametersNode* parent = n->m_parent;
        parent->m_firstChild = n->m_next;
        delete n;
        n = parent->m_firstChild ? parent->m_firstChild : parent;
    }
}

// Takes the node out of its sibling list and closes the gap; its children stay attached. Owner and
// count are left to the caller.
void CParametersTree::UnlinkSubtree(CParametersNode* node) {
    CParametersNode*& first = node->m_parent ? node->m_parent->m_firstChild : m_firstTop;
    CParametersNode*& last = node->m_parent ? node->m_parent->m_lastChild : m_lastTop;
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        first = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    else
        last = node->m_prev;
    node->m_prev = node->m_next = nullptr;
    node->m_parent = nullptr;
}

bool CParametersTree::DeleteItem(CParametersNode* node) {
    if (!node || node->m_owner != this) return false;
    UnlinkSubtree(node);
    // The relabelling walk also yields the number of nodes, which keeps m_count right without a
    // second pass.
    m_count -= SetSubtreeOwner(node, nullptr);
    DeleteSubtree(node);
    return true;
}

// Moves the nodes without copying, so pointers to them stay valid and source ends up empty. A
// source with m_lendsNodes set is copied and keeps its nodes. Null comes back for an empty source
// as well as for a bad position.
CParametersNode* CParametersTree::MoveItems(CParametersTree& source, CParametersNode* parent, CParametersNode* after) {
    if (&source == this || !source.m_firstTop || !ValidPosition(parent, after)) return nullptr;
    if (source.m_lendsNodes) return InsertItem(source, parent, after);
    CParametersNode* first = source.m_firstTop;
    m_count += source.m_count;
    source.m_firstTop = source.m_lastTop = nullptr;
    source.m_count = 0;
    for (CParametersNode* n = first; n;) {
        // Fetched first because LinkNode overwrites m_next.
        CParametersNode* next = n->m_next;
        SetSubtreeOwner(n, this);
        LinkNode(n, parent, after);
        after = n;
        n = next;
    }
    return first;
}

void CParametersTree::DeleteAllItems() {
    for (CParametersNode* n = m_firstTop; n;) {
        CParametersNode* next = n->m_next;
        DeleteSubtree(n);
        n = next;
    }
    m_firstTop = m_lastTop = nullptr;
    m_count = 0;
}

// Empties the tree without deleting nodes, for nodes that something else owns. The destructor
// deletes whatever is still linked, so this has to be called before it in that case.
void CParametersTree::Detach() {
    std::vector<CParametersNode*> stack;
    for (CParametersNode* n = m_firstTop; n; n = n->m_next) stack.push_back(n);
    while (!stack.empty()) {
        CParametersNode* n = stack.back();
        stack.pop_back();
        // The children go on the stack before Unlink wipes the links that lead to them.
        for (CParametersNode* c = n->m_firstChild; c; c = c->m_next) stack.push_back(c);
        n->Unlink();
    }
    m_firstTop = m_lastTop = nullptr;
    m_count = 0;
}

bool CParametersTree::ExtractSubtree(const CParametersNode* node, CParametersTree& target) const {
    if (!node || node->m_owner != this) return false;
    // The copy is finished before target is touched, so target may be the very tree that holds
    // node; the node itself is then gone afterwards.
    CParametersTree copy;
    copy.CopySubtreeInto(node, nullptr, nullptr);
    target = copy;
    return true;
}

bool CParametersTree::ExtractSubtree(const char* path, CParametersTree& target) const {
    return ExtractSubtree(GetParameterNodeByID(path), target);
}

CParametersNode* CParametersTree::GetChildItem(const CParametersNode* node) const {
    // Null stands for the invisible root, so it gives the first top-level node. GetChild,
    // GetChildCount and the path search inherit this, while ItemHasChildren gives false for null.
    return node ? node->m_firstChild : m_firstTop;
}

CParametersNode* CParametersTree::GetNextSiblingItem(const CParametersNode* node) const {
    return node ? node->m_next : nullptr;
}

CParametersNode* CParametersTree::GetPrevSiblingItem(const CParametersNode* node) const {
    return node ? node->m_prev : nullptr;
}

CParametersNode* CParametersTree::GetParentItem(const CParametersNode* node) const {
    return node ? node->m_parent : nullptr;
}

CParametersNode* CParametersTree::GetChild(const CParametersNode* node, int index) const {
    if (index < 0) return nullptr;
    CParametersNode* c = GetChildItem(node);
    while (c && index-- > 0) c = c->m_next;
    return c;
}

int CParametersTree::GetChildCount(const CParametersNode* node) const {
    int n = 0;
    for (CParametersNode* c = GetChildItem(node); c; c = c->m_next) ++n;
    return n;
}

bool CParametersTree::ItemHasChildren(const CParametersNode* node) const {
    return node && node->m_firstChild != nullptr;
}

// Walks down one level per id separated by bars, starting at the top level. Among children with
// the same id the first one wins, and any step without a match gives null.
CParametersNode* CParametersTree::GetParameterNodeByID(const char* path) const {
    if (!path) return nullptr;
    const std::string_view p(path);
    CParametersNode* current = nullptr;
    bool any = false;
    std::size_t pos = 0;
    while (pos <= p.size()) {
        std::size_t bar = p.find('|', pos);
        if (bar == std::string_view::npos) bar = p.size();
        const std::string token(p.substr(pos, bar - pos));
        pos = bar + 1;
        // Skips empty parts, so "|A||B|" finds the same node as "A|B". A path of nothing but bars,
        // or an empty one, matches no node and gives null.
        if (token.empty()) continue;
        const int32_t id = LookupTextId(token);
        // 0 means the name is not registered; going on would match nodes whose descriptor has id
        // 0.
        if (id == 0) return nullptr;
        CParametersNode* found = nullptr;
        for (CParametersNode* c = GetChildItem(current); c; c = c->m_next) {
            if (c->m_descriptor && c->m_descriptor->GetID() == id) {
                found = c;
                break;
            }
        }
        if (!found) return nullptr;
        current = found;
        any = true;
    }
    return any ? current : nullptr;
}

CParameterDescriptor* CParametersTree::GetParameterDescriptorByID(const char* path) const {
    CParametersNode* n = GetParameterNodeByID(path);
    return n ? n->GetParameterDescriptor() : nullptr;
}

bool CParametersTree::GetValueAsStringByID(const char* path, CSTR::CString& out) const {
    CParameterDescriptor* d = GetParameterDescriptorByID(path);
    // On failure out keeps its old content.
    if (!d) return false;
    out = d->GetValueAsString(true);
    return true;
}

// Collects from first onwards and does not look back for the start of its group. With A (option,
// group start), B and C (options) and D (option, group start), A gives A, B, C and B gives B, C.
void CParametersTree::CollectGroup(const CParametersNode* first, std::vector<CParametersNode*>& out) const {
    out.clear();
    if (!first || first->m_owner != this) return;
    auto attrs = [](const CParametersNode* n) {
        return n->m_descriptor ? n->m_descriptor->GetGenericAttributes() : 0u;
    };
    auto startsGroup = [&](const CParametersNode* n) {
        // Both bits are required; the start bit on a node that is no option does not end the
        // group.
        return (attrs(n) & (ParamAttr::kOption | ParamAttr::kOptionGroupStart)) ==
               (ParamAttr::kOption | ParamAttr::kOptionGroupStart);
    };
    const bool options = attrs(first) & ParamAttr::kOption;
    out.push_back(const_cast<CParametersNode*>(first));
    for (CParametersNode* n = first->m_next; n; n = n->m_next) {
        if (startsGroup(n)) break;
        // A group of options also ends at the first node that is no option, including one without
        // a descriptor, whose attributes count as 0.
        if (options && !(attrs(n) & ParamAttr::kOption)) break;
        out.push_back(n);
    }
}

// The position counts from first, not from the start of the sibling list. If several nodes are on,
// the first of them is reported; if none is, the result is null and the position -1.
CParametersNode* CParametersTree::GetRadioCheck(const CParametersNode* first, int* position) const {
    if (position) *position = -1;
    std::vector<CParametersNode*> group;
    CollectGroup(first, group);
    for (std::size_t i = 0; i < group.size(); ++i) {
        const CParameterDescriptor* d = group[i]->GetParameterDescriptor();
        if (d && (d->GetState() & ParamState::kOn)) {
            if (position) *position = static_cast<int>(i);
            return group[i];
        }
    }
    return nullptr;
}

CParametersNode* CParametersTree::SetRadioCheck(CParametersNode* first, int position) {
    std::vector<CParametersNode*> group;
    CollectGroup(first, group);
    // Checked before any state changes, so a bad position or a chosen node without a descriptor
    // leaves the group as it was.
    if (position < 0 || static_cast<std::size_t>(position) >= group.size() ||
        !group[static_cast<std::size_t>(position)]->GetParameterDescriptor())
        return nullptr;
    for (std::size_t i = 0; i < group.size(); ++i) {
        CParameterDescriptor* d = group[i]->GetParameterDescriptor();
        if (!d) continue;
        if (static_cast<int>(i) == position)
            d->ModifyState(0, ParamState::kOn);
        else
            d->ModifyState(ParamState::kOn, 0);
    }
    return group[static_cast<std::size_t>(position)];
}

namespace {
CParametersTree::ValueTextTranslation& ValueTextTranslationSlot() {
    // One translation for all trees, kept without a lock, so it should be set before other threads
    // translate trees.
    static CParametersTree::ValueTextTranslation translation;
    return translation;
}
}  // namespace

void CParametersTree::SetValueTextTranslation(ValueTextTranslation translation) {
    ValueTextTranslationSlot() = std::move(translation);
}

// Visits each node on its own account, so the order in which the stack yields them does not
// matter. Names are looked up by id rather than from the old text, so the tree can be translated
// again after the engine changes.
void CParametersTree::TranslateTree() {
    const ValueTextTranslation& values = ValueTextTranslationSlot();
    std::vector<CParametersNode*> stack;
    for (CParametersNode* n = m_firstTop; n; n = n->m_next) stack.push_back(n);
    while (!stack.empty()) {
        CParametersNode* n = stack.back();
        stack.pop_back();
        for (CParametersNode* c = n->m_firstChild; c; c = c->m_next) stack.push_back(c);
        CParameterDescriptor* d = n->GetParameterDescriptor();
        if (!d) continue;
        std::string text;
        // A name stays as it is when it is marked as kept, when the id is 0 or when the engine has
        // no text for it.
        if (!n->m_nameKept && d->GetID() != 0 && templates_detail::EngineTextByNumber(d->GetID(), text))
            n->m_name = CSTR::CString(std::move(text));
        d->UpdateEnum();
        std::string now;
        // Only text values are offered to the translation, and its result is used only when it
        // reports success.
        if (values && d->GetValue().IsText() && values(d->GetValue().GetText(), now)) d->SetValue(CVariant(now));
    }
}

// Serialised form behind the base part: a magic word, the format number, then the
// top-level nodes, each as its record, its child count and its children.
namespace {
// Written low byte first, so the letters appear in the stream in reading order: 50 54 52 45.
constexpr uint32_t kTreeMagic = 0x45525450;  // "PTRE"
// Loading accepts exactly this number, so a change to the node record needs a new one.
constexpr uint32_t kTreeFormat = 1;
// The smallest node record: empty name (4), flags, colour, style, descriptor flag,
// child count.
constexpr uint64_t kMinNodeBytes = 24;
}  // namespace

namespace {

void WriteSubtree(CMemoryStream& ms, CParametersNode* node, int depth) {
    // Top-level nodes have depth 1. The same limit applies when loading, so a tree too deep to be
    // read back is not stored as complete.
    if (depth > CParametersTree::kMaxDepth) throw -1;
    if (!node->Serialize(ms, true)) throw -1;
    int children = 0;
    for (CParametersNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) ++children;
    // The count precedes the children because the reader has no end mark to go by.
    ms.WriteInt(children);
    for (CParametersNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) WriteSubtree(ms, c, depth + 1);
}

}  // namespace

// Reports failure in two ways: false for content it refuses, and a thrown -1 for a short transfer
// or a tree that is too deep. Callers have to handle both.
bool CParametersTree::Serialize(IStream* stream, bool store) {
    if (!CSerializableObject::Serialize(stream, store)) return false;
    // Borrows the stream, so the wrapper's destructor does not release it.
    CMemoryStream ms(stream);
    if (store) {
        ms.WriteInt(static_cast<int32_t>(kTreeMagic));
        ms.WriteInt(static_cast<int32_t>(kTreeFormat));
        ms.WriteInt(GetChildCount(nullptr));
        for (CParametersNode* n = m_firstTop; n; n = n->m_next) WriteSubtree(ms, n, 1);
        return true;
    }

    if (ReadU32(ms) != kTreeMagic || ReadU32(ms) != kTreeFormat) return false;
    // Nodes are read into a tree of their own. If loading returns false or throws, that tree
    // deletes what was read and the nodes of this tree stay as they were.
    CParametersTree loaded;
    // Reads `count` children under parent; depth-limited.
    struct Reader {
        CMemoryStream& ms;
        CParametersTree& tree;
        bool Children(CParametersNode* parent, uint32_t count, int depth) {
            // Tested only when there are children to read, so a leaf at exactly kMaxDepth is
            // accepted.
            if (count > 0 && depth > kMaxDepth) return false;
            // Refuses an impossible count before any node is made: with 240 bytes left at most 10
            // nodes fit, so a count of 11 fails here.
            if (count > Remaining(ms) / kMinNodeBytes) return false;
            for (uint32_t i = 0; i < count; ++i) {
                auto node = std::make_unique<CParametersNode>();
                if (!node->Serialize(ms, false)) return false;
                // The node joins the tree before its children are read, so they have a parent to
                // attach to. It is new and its parent is in the same tree, so the insertion is not
                // refused.
                CParametersNode* n = tree.InsertItem(node.release(), parent, nullptr);
                const uint32_t children = ReadU32(ms);
                if (!Children(n, children, depth + 1)) return false;
            }
            return true;
        }
    } reader{ms, loaded};
    if (!reader.Children(nullptr, ReadU32(ms), 1)) return false;
    TakeNodes(loaded);
    return true;
}
