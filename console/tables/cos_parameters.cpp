/*
 * Turns the unit's class-of-service table into one editable parameter tree per class and back,
 * keeping record bytes the user did not change. The static rows describe two parameter groups;
 * Decode builds one blank tree from them, gives each class a copy filled from its record, and
 * remembers in m_decoded both the record read and what the untouched tree encodes to. Encode
 * compares against that memory to write only the edited fields of ordinary classes, while manager
 * classes are written whole. Serialize stores the trees without that memory, which Assign
 * therefore copies itself.
 */
#include "console/tables/cos_parameters.h"

#include <cctype>
#include <cstring>
#include <string>
#include <typeinfo>

#include "console/schema/schema_text.h"
#include "core/codec/admin.h"
#include "core/codec/cos.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/vmexception.h"

using namespace schema;

namespace {

constexpr uint32_t kCombo = 0x11;

// Each list of choices ends with 0. The default in a ListNode row is the id of an entry, not its
// index: kEnvelope holds 11, 12 and 13, and its row starts at 11.
constexpr int32_t kMessageLength[] = {1, 0};
constexpr int32_t kCapacity[] = {2, 0};
constexpr int32_t kNewRetention[] = {3, 0};
constexpr int32_t kSavedRetention[] = {4, 0};
constexpr int32_t kRetrievalOrder[] = {5, 6, 0};
constexpr int32_t kPagingGroup[] = {7, 0};
constexpr int32_t kPromptMode[] = {8, 9, 0};
constexpr int32_t kCallerNames[] = {10, 0};
constexpr int32_t kEnvelope[] = {11, 12, 13, 0};
constexpr int32_t kNewAnnouncement[] = {14, 15, 16, 0};
constexpr int32_t kTotalAnnouncement[] = {17, 18, 19, 0};
constexpr int32_t kWarning[] = {20, 0};
constexpr int32_t kCosYesNo[] = {107, 108, 0};

// An editable combo box with its special entry that starts at a number.
constexpr NodeDef CapacityNode() {
    NodeDef d = TextNode(0, 116, "Mailbox Capacity Maximum Message Time (1-600 min/unlimited)", "100");
    d.editor = kCombo;
    d.enums = kCapacity;
    return d;
}

constexpr NodeDef kMainRows[] = {
    Group(-1, 122, "Class Of Service", 1),
    TextNode(0, 112, "Class of Service Name (Up to 32 ASCII characters)", "", 32),
    IntNode(0, 113, "Personal Greeting Length (1-360 s)", 60),
    ListNode(0, 114, "Message Length (1-60 min/unlimited)", kMessageLength, 1).WithEditor(kCombo),
    CapacityNode(),
    ListNode(0, 117, "New Message Retention Time (1-30 days/unlimited)", kNewRetention, 3).WithEditor(kCombo),
    ListNode(0, 118, "Saved Message Retention Time (1-30 days/unlimited)", kSavedRetention, 4).WithEditor(kCombo),
    ListNode(0, 123, "Message Retrieval Order (LIFO/FIFO)", kRetrievalOrder, 5),
    ListNode(0, 119, "Intercom Paging Group (1-32/All)", kPagingGroup, 7).WithEditor(kCombo),
    ListNode(0, 124, "Prompt Mode", kPromptMode, 8),
    ListNode(0, 120, "Number of CIDs for Caller Name Announcement (1-30/None)", kCallerNames, 10).WithEditor(kCombo),
    ListNode(0, 125, "Message Envelope Setting", kEnvelope, 11),
    ListNode(0, 126, "Number of New Messages Announcement", kNewAnnouncement, 14),
    ListNode(0, 127, "Total Number of Message Announcement", kTotalAnnouncement, 17),
    ListNode(0, 121, "Mailbox Capacity Warning (1-60min/None)", kWarning, 20).WithEditor(kCombo),
};

constexpr NodeDef YesNo(int32_t id, const char* name, int32_t def) {
    return ListNode(0, id, name, kCosYesNo, def);
}

constexpr NodeDef kOptionRows[] = {
    Group(-1, 128, "Personal Options", 1),
    YesNo(129, "VM Menu", 107),
    YesNo(130, "Play System Prompt after Personal Greeting", 108),
    YesNo(615, "Use Call Waiting on Busy", 108),
    YesNo(616, "Message Cancel for Live Call Screening", 107),
    YesNo(131, "Remote Call Forward to CO", 108),
    YesNo(132, "Delete Message Confirmation", 108),
    YesNo(133, "Personal Greeting for Caller ID", 107),
    YesNo(134, "Caller ID Screen", 107),
    YesNo(135, "Caller ID Callback", 108),
    YesNo(136, "Notify of Transfer", 108),
    YesNo(137, "Directory Listing", 107),
    YesNo(138, "Tutorial", 107),
    YesNo(139, "Auto Receipt", 108),
    YesNo(140, "Autoplay New Message", 108),
    YesNo(141, "First Playback Urgent Messages", 107),
    YesNo(142, "Announce Message Transferred Information", 108),
    YesNo(143, "Caller ID Number Announcement", 107),
    YesNo(144, "Announce Option Menu After Erasing Messages", 107),
    YesNo(145, "Call Transfer to Outside", 107),
    YesNo(146, "New Message Length Announcement", 108),
};

// Group and parameter ids of the fields switched off for both manager classes; a path that the
// tree does not have is passed over.
constexpr const char* kDisabledBoth[] = {
    "IDCOS|IDCOSIntercomPagingGroup",
    "IDCOS|IDCOSNoOfCIDSforSCNA",
    "IDCOS|IDCOSPersGreetLen",
    "IDCOSPersOptions|IDCOSVMMenu",
    "IDCOSPersOptions|IDCOSPlaySysPrompts",
    "IDCOSPersOptions|IDCallWaitingOnBusy",
    "IDCOSPersOptions|IDMessageCancelForLiveCallScreening",
    "IDCOSPersOptions|IDCOSPerGreetingCID",
    "IDCOSPersOptions|IDCOSCIDScreen",
    "IDCOSPersOptions|IDCOSDirListing",
    "IDCOSPersOptions|IDCOSTut",
    "IDCOSPersOptions|IDCOSCAllTransOut",
};

constexpr uint32_t kPureBlue = 0xFF0000;  // 0x00BBGGRR

// Runs after the class is decoded, so that the fixed translated name replaces the one from the
// record. The name is found by position, so it must stay the first row below the group in
// kMainRows. The system manager has one more field disabled than the message manager.
void SetUpManagerClass(CParametersTree& tree, bool systemManager) {
    CParametersNode* name = tree.GetChildItem(tree.GetRootItem());
    if (name && name->GetParameterDescriptor()) {
        name->GetParameterDescriptor()->SetValue(
            GetTranslatedText(systemManager ? "IDNewMessagecosparameters01" : "IDNewMessagecosparameters00"));
        name->GetParameterDescriptor()->MakeEditable(false);
        name->SetColor(kPureBlue);
    }
    for (const char* path : kDisabledBoth)
        if (CParameterDescriptor* d = tree.GetParameterDescriptorByID(path)) d->Disable(true, true);
    if (systemManager)
        if (CParameterDescriptor* d = tree.GetParameterDescriptorByID("IDCOSPersOptions|IDCOSRemCallFwdCO"))
            d->Disable(true, true);
}

// Gives `tree` the names, attributes and values of `blank` node by node when
// both have the same shape, so that a re-read reuses the stored nodes instead
// of deleting them and building new ones. FALSE (the tree partly assigned) when
// the shapes or the node or descriptor classes differ.
bool AssignInPlace(CParametersTree& tree, const CParametersTree& blank) {
    if (tree.GetItemCount() != blank.GetItemCount()) return false;
    const CParametersNode* s = blank.GetRootItem();
    CParametersNode* d = tree.GetRootItem();
    if (!s || !d) return false;
    for (;;) {
        if (typeid(*s) != typeid(*d)) return false;
        const CParameterDescriptor* from = s->GetParameterDescriptor();
        CParameterDescriptor* to = d->GetParameterDescriptor();
        // The assignment below goes through a base reference and cannot change an object's class,
        // so both descriptors must be of one class, or both absent.
        if (!from != !to || (from && typeid(*from) != typeid(*to))) return false;
        if (from) *to = *from;
        // A re-read also has to undo the names RenameRange set, including the kept flag; an equal
        // name is not set again.
        if (d->GetName().str() != s->GetName().str() || d->IsNameKept() != s->IsNameKept())
            d->SetName(s->GetName().c_str(), s->IsNameKept());
        d->SetColor(s->GetColor());
        d->SetStyle(s->GetStyle());
        // Depth first along both trees at once.
        if (s->GetFirstChild() && d->GetFirstChild()) {
            s = s->GetFirstChild();
            d = d->GetFirstChild();
            continue;
        }
        if (s->GetFirstChild() || d->GetFirstChild()) return false;
        // At the end of a branch both cursors climb together until a next sibling appears. For
        // groups A (a1, a2) and B (no children) the order is A, a1, a2, up to A, then B; climbing
        // past the last group leaves both null, and only then is the result true.
        while (!s->GetNextSibling() && !d->GetNextSibling()) {
            s = s->GetParent();
            d = d->GetParent();
            if (!s || !d) return !s && !d;
        }
        if (!s->GetNextSibling() || !d->GetNextSibling()) return false;
        s = s->GetNextSibling();
        d = d->GetNextSibling();
    }
}

// Changes only the range shown in the name, not the node's value; a missing node or a name with
// fewer than two numbers stays as it is.
void RenameRange(CParametersTree& tree, const char* path, int minimum, int maximum) {
    CParametersNode* node = tree.GetParameterNodeByID(path);
    if (!node) return;
    std::string name = node->GetName().str();
    if (ReplaceRangeNumbers(name, minimum, maximum)) node->SetName(name, true);
}

}  // namespace

// Replaces the first two digit runs and keeps the text between and around them: "Message Length
// (1-60 min/unlimited)" with 1 and 30 becomes "Message Length (1-30 min/unlimited)". Later numbers
// stay, and text with fewer than two runs is left unchanged with a false result.
bool ReplaceRangeNumbers(std::string& text, int first, int second) {
    // Finds the next digit run at or after `from` as [begin, end). The cast to unsigned char is
    // needed because std::isdigit is undefined for negative values, which bytes of translated text
    // may be.
    auto run = [&](size_t from, size_t& begin, size_t& end) {
        begin = from;
        while (begin < text.size() && !std::isdigit(static_cast<unsigned char>(text[begin]))) ++begin;
        end = begin;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        return begin < text.size();
    };
    size_t b1, e1, b2, e2;
    if (!run(0, b1, e1) || !run(e1, b2, e2)) return false;
    text = text.substr(0, b1) + std::to_string(first) + text.substr(e1, b2 - e1) + std::to_string(second) +
           text.substr(e2);
    return true;
}

void CCOSMainSubtree::DescribeParameters() {
    BuildNodes(*this, kMainRows);
}
void CCOSPersonalOptionsSubtree::DescribeParameters() {
    BuildNodes(*this, kOptionRows);
}
// The main group has to come first, since SetUpManagerClass takes the name from the root item's
// first child.
void CCOSTree::DescribeParameters() {
    InsertParameterNode(*this, new CCOSMainSubtree(), nullptr);
    InsertParameterNode(*this, new CCOSPersonalOptionsSubtree(), nullptr);
}

bool CCOSParameters::Decode(CEncoderDecoder* codec, const unsigned char* table, const unsigned char* guidance,
                            const unsigned char* pbx, uint32_t productCode) {
    if (!codec || !table || !guidance || !pbx) return false;
    const ORV_TYPE model =
        codec->GetSelectedORVFromAdmi(reinterpret_cast<pbxinf*>(const_cast<unsigned char*>(pbx)), productCode & 0xFFFF);
    // Every class starts from the same tree with the unit's prompt languages:
    // it is described and its languages set once. A re-read assigns it to the
    // stored trees in place; the first read copies it into new trees.
    CCOSTree blank;
    CParametersNode* prompt = blank.GetParameterNodeByID("IDCOS|IDCOSPromptMode");
    if (!prompt || codec->SetupLanguageNode(prompt, reinterpret_cast<guidance_inf*>(const_cast<unsigned char*>(guidance)),
                                            0, 1, 0, 0) != 1) {
        // A failure here empties the set, while a record that fails below keeps the classes before
        // it.
        Clear();
        return false;
    }
    // A set of another size is dropped, for example one cut short by a failed read, so the loop
    // below either reuses every stored tree or builds each one anew.
    if (GetCount() != costable::kClasses) Clear();
    m_trees.reserve(costable::kClasses);
    for (int i = 0; i < costable::kClasses; ++i) {
        CParametersTree* tree;
        if (static_cast<size_t>(i) < m_trees.size()) {
            tree = m_trees[static_cast<size_t>(i)].get();
            // A failed AssignInPlace may have changed part of the tree; the full copy overwrites
            // that.
            if (!AssignInPlace(*tree, blank)) *tree = blank;
        } else {
            m_trees.push_back(std::make_unique<CParametersTree>(blank));
            tree = m_trees.back().get();
        }
        // The codec reads the record; a copy keeps the caller's table const.
        unsigned char record[costable::kRecordSize];
        std::memcpy(record, table + costable::kRecordSize * i, sizeof record);
        if (codec->DecodeClassOfService(reinterpret_cast<cls_srv_inf*>(record), tree) != 1) {
            m_trees.resize(static_cast<size_t>(i));  // the classes decoded before stay
            // The remembered records are cut along with the trees, so that none outlives its
            // class: a failure at class 5 leaves classes 0 to 4.
            if (m_decoded.size() > static_cast<size_t>(i)) m_decoded.resize(static_cast<size_t>(i));
            return false;
        }
        if (i == costable::kMessageManagerClass) SetUpManagerClass(*tree, false);
        if (i == costable::kSystemManagerClass) SetUpManagerClass(*tree, true);
        // Model 11 shows 1-30 for the message length and 1-120 for the greeting, models 8 to 10
        // show 1-60 and 1-360, and the others keep the names of the blank tree.
        if (model >= 8 && model <= 11) {
            const bool small = model == 11;
            RenameRange(*tree, "IDCOS|IDCOSMessLen", 1, small ? 30 : 60);
            RenameRange(*tree, "IDCOS|IDCOSPersGreetLen", 1, small ? 120 : 360);
        }
        // What the untouched class encodes to, to tell an edited class from one
        // whose record holds values its tree cannot show.
        DecodedClass decoded;
        std::memcpy(decoded.read.data(), table + costable::kRecordSize * i, costable::kRecordSize);
        // The encoding starts from the record's own bytes, so that bytes the codec does not write
        // are equal in both copies.
        decoded.encoded = decoded.read;
        if (codec->EncodeClassOfService(reinterpret_cast<cls_srv_inf*>(decoded.encoded.data()), tree,
                                        i >= costable::kMessageManagerClass) != 1)
            decoded.encoded.fill(0);  // never matches a class that encodes
        if (static_cast<size_t>(i) < m_decoded.size())
            m_decoded[static_cast<size_t>(i)] = decoded;
        else
            m_decoded.push_back(decoded);
    }
    return true;
}

namespace {

// Writes into a class record the fields whose bytes in `edited` differ from
// those in `unedited` (the tree as it was decoded, encoded over the same
// record); every other field keeps the record's bytes.
void TakeEditedCosFields(unsigned char* record, const unsigned char* edited, const unsigned char* unedited) {
    namespace cos = vpcodec::cos;
    // Field starts in byte order; the personal options go byte by byte.
    static constexpr int kStarts[] = {cos::kName,
                                      cos::kGreetingLength,
                                      cos::kMaxMessageTime,
                                      cos::kMessageLength,
                                      cos::kNewRetention,
                                      cos::kSavedRetention,
                                      cos::kRetrievalOrder,
                                      cos::kPagingGroup,
                                      cos::kPromptMode,
                                      cos::kCidsForAnnouncement,
                                      cos::kEnvelope,
                                      cos::kNewAnnouncement,
                                      cos::kTotalAnnouncement,
                                      cos::kOptions,
                                      cos::kOptions + 1,
                                      cos::kOptions + 2,
                                      cos::kCapacityWarning,
                                      costable::kRecordSize};
    // The last start is the record size and only closes the field before it, hence f + 1. A field
    // is taken whole even when one byte differs, so a value is never mixed from old and new bytes.
    // If only the greeting length was edited, its bytes alone are copied.
    for (size_t f = 0; f + 1 < std::size(kStarts); ++f) {
        const size_t from = static_cast<size_t>(kStarts[f]), size = static_cast<size_t>(kStarts[f + 1] - kStarts[f]);
        if (std::memcmp(edited + from, unedited + from, size) != 0) std::memcpy(record + from, edited + from, size);
    }
}

}  // namespace

bool CCOSParameters::Encode(CEncoderDecoder* codec, unsigned char* table) const {
    if (!codec || !table || GetCount() != costable::kClasses) return false;
    unsigned char staged[costable::kTableSize];
    // All classes are encoded into a copy first, so a class that fails leaves the caller's table
    // as it was.
    std::memcpy(staged, table, sizeof staged);
    for (int i = 0; i < costable::kClasses; ++i) {
        unsigned char* record = staged + costable::kRecordSize * i;
        unsigned char encoded[costable::kRecordSize];
        std::memcpy(encoded, record, sizeof encoded);
        if (codec->EncodeClassOfService(reinterpret_cast<cls_srv_inf*>(encoded), m_trees[static_cast<size_t>(i)].get(),
                                        i >= costable::kMessageManagerClass) != 1)
            return false;
        // A class read from this table takes only the fields the user changed;
        // the manager classes are always written with their names blanked.
        const bool asRead = i < costable::kMessageManagerClass && static_cast<size_t>(i) < m_decoded.size() &&
                            std::memcmp(record, m_decoded[static_cast<size_t>(i)].read.data(), sizeof encoded) == 0;
        // The remembered encoding is a baseline only for the very record it was made from. Over
        // another table, or once an earlier Encode has changed this record, the comparison fails
        // and the class is written whole. An untouched class encodes to the remembered bytes
        // again, so its record stays as it is.
        if (asRead)
            TakeEditedCosFields(record, encoded, m_decoded[static_cast<size_t>(i)].encoded.data());
        else
            std::memcpy(record, encoded, sizeof encoded);
    }
    std::memcpy(table, staged, sizeof staged);
    return true;
}

// The stream holds the base class part, the tree count and then the trees. A load accepts other
// counts than kClasses, but Encode refuses such a set.
int CCOSParameters::Serialize(IStream* stream, int save) {
    if (!CParameterSet::Serialize(stream, save)) return 0;
    CMemoryStream s(stream);
    try {
        if (save) {
            s.WriteInt(GetCount());
            for (const auto& tree : m_trees)
                if (!tree->Save(stream)) return 0;
            return 1;
        }
        Clear();
        int32_t count = 0;
        s.ReadInt(count);
        if (count < 0) return 0;
        for (int32_t i = 0; i < count; ++i) {
            auto tree = std::make_unique<CParametersTree>();
            if (!tree->Load(stream)) return 0;
            m_trees.push_back(std::move(tree));
        }
        return 1;
    } catch (int) {
        return 0;
    }
}

// Copies by saving the other set to a memory stream and loading it here. The const_cast is needed
// because Serialize also loads and so is not const; on the other set it is only asked to save.
void CCOSParameters::Assign(const CCOSParameters& other) {
    if (&other == this) return;
    CMemoryStream s(true);
    if (s.IsNull()) throw VMMemoryException();
    if (!const_cast<CCOSParameters&>(other).Serialize(s.GetStream(), 1)) throw VMUserException();
    // The save leaves the position behind the last tree, and the load has to read from the start.
    s.SeekToBegin();
    if (!Serialize(s.GetStream(), 0)) throw VMUserException();
    // The stream does not carry this, and without it Encode would have no baseline from the
    // original's read.
    m_decoded = other.m_decoded;  // the copy's classes were read as the original's
}
