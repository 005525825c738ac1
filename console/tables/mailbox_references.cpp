// Cleaning the mailbox numbers one mailbox names in other mailboxes: the
// members of its distribution lists, the targets of its personal custom
// service, its auto-forwarding mailbox (and, when numbers grow, its own number
// and its interview mailbox).
#include <algorithm>
#include <string>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "core/codec/grouplist.h"
#include "core/foundation/bcd.h"

namespace {

constexpr int kCustomServiceEntries = 8;
constexpr const char* kClearedTargetKey = "IDMessagemailboxparametersCpp04";

// The leading decimal digits of a text as a number (no digits: 0).
uint32_t ReferenceNumberOf(const std::string& text) {
    // The sum is kept in 64 bits so that the check after each digit sees an overflow before it can
    // wrap. "4294967296" returns 0xFFFFFFFF, where 32 bits would have wrapped to 0 and matched a
    // different number.
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

// The field a node shows, as the mailbox's sheet names it: its group's
// name and its own.
std::string FieldName(const CParametersNode* group, const CParametersNode* node) {
    // A group "A" with a node "B" gives "A, B". A null or unnamed part drops out together with the
    // comma.
    std::string name = group ? group->GetName().str() : std::string();
    const std::string own = node ? node->GetName().str() : std::string();
    if (!own.empty()) name += name.empty() ? own : ", " + own;
    return name;
}

std::string MailboxNumberOf(const _MailboxParams& p) {
    const CParameterDescriptor* d = p.tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxNo");
    return d ? d->GetValueAsString(true).str() : std::string();
}

std::string ReferenceValueText(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString(true).str() : std::string();
}

// A set of numbers, tested by bisection over a sorted copy.
class NumberSet {
public:
    explicit NumberSet(std::vector<uint32_t> numbers) : m_sorted(std::move(numbers)) {
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    bool Contains(const std::string& text) const {
        // The comparison is by value, not by spelling: "0012" and "12" are the same number here.
        // Text without leading digits counts as 0, so an empty field matches only if the set holds
        // 0.
        return std::binary_search(m_sorted.begin(), m_sorted.end(), ReferenceNumberOf(text));
    }

private:
    std::vector<uint32_t> m_sorted;
};

// The member-list nodes of the four distribution lists (null entries when a
// node is missing).
bool DistributionMemberNodes(const CParametersTree& tree0, CParametersNode* (&out)[4]) {
    CParametersNode* list = tree0.GetParameterNodeByID("IDPDL|IDPDLNo1");
    for (auto& node : out) {
        // The check stands at the head of the loop because the step to the next sibling may give
        // null after the fourth list, which is no error. After a false return the entries not yet
        // reached are unset, so callers must leave without reading them.
        if (!list) return false;
        node = tree0.GetChild(list, 1);
        if (!node || !node->GetParameterDescriptor()) return false;
        list = tree0.GetNextSiblingItem(list);
    }
    return true;
}

// A node without a stream counts as an empty list and succeeds, with the record list left as the
// caller passed it. False means that a stream was there but did not load.
bool LoadMembers(CParametersNode* node, CMemberRecordList& list) {
    CMemoryStream* s = node->GetParameterDescriptor()->GetUserStream(false);
    if (!s) return true;
    return list.Load(s->GetStream());
}

// Counterpart of LoadMembers: the whole list is written to a stream obtained from
// CreateUserStream. The const_cast is there because Save is called on a const list.
bool SaveMembers(CParametersNode* node, const CMemberRecordList& list) {
    CMemoryStream* s = node->GetParameterDescriptor()->CreateUserStream();
    if (!s || s->IsNull()) return false;
    return const_cast<CMemberRecordList&>(list).Save(s->GetStream());
}

// Step over the eight custom-service entries whose first choice (a mailbox)
// is selected: calls fn(entry, target node). -1 when a node is missing.
template <class Fn>
int ForEachMailboxTarget(CParametersTree& tree2, Fn fn) {
    CParametersNode* root = tree2.GetRootItem();
    if (!root) return -1;
    CParametersNode* entry = tree2.GetChildItem(root);
    for (int i = 0; i < kCustomServiceEntries; ++i, entry = tree2.GetNextSiblingItem(entry)) {
        // All eight entries must exist, even those whose choice is not a mailbox. A missing one
        // ends the walk with -1 after fn has already run on the entries before it, and those edits
        // stay.
        if (!entry || !entry->GetParameterDescriptor()) return -1;
        // Under another choice the target is not taken for a mailbox number, so its value is
        // neither compared nor changed.
        if (entry->GetParameterDescriptor()->GetSelectedEnum() != 0) continue;
        CParametersNode* target = tree2.GetChildItem(entry);
        if (!target || !target->GetParameterDescriptor()) return -1;
        fn(entry, target);
    }
    return 0;
}

// Turns each matching mailbox target into the cleared choice. The same translated text becomes the
// entry's new value and the "now" of the reported row, so the user reads what the tree then shows.
// Returns -1 when ForEachMailboxTarget misses a node.
int ClearTargets(_MailboxParams& p, const NumberSet& numbers, std::vector<ClearedMailboxReference>* out) {
    const std::string cleared = schema::GetTranslatedText(kClearedTargetKey);
    return ForEachMailboxTarget(p.tree[2], [&](CParametersNode* entry, CParametersNode* target) {
        // The number is copied out before the target is emptied, because the reported row still
        // needs it.
        const std::string named = ReferenceValueText(target);
        if (!numbers.Contains(named)) return;
        if (out) out->push_back({MailboxNumberOf(p), FieldName(entry->GetParent(), entry), named, cleared});
        entry->GetParameterDescriptor()->SetValue(cleared);
        target->GetParameterDescriptor()->SetValue("");
        p.changed = 1;
    });
}

// Works in three steps: distribution lists, custom-service targets, then the auto-forwarding
// number. A -1 from a later step does not undo the earlier ones: lists already saved stay saved,
// and rows already added to out remain there.
int PurgeMailbox(_MailboxParams& p, const NumberSet& numbers, std::vector<ClearedMailboxReference>* out) {
    CParametersNode* members[4];
    if (!DistributionMemberNodes(p.tree[0], members)) return -1;
    for (CParametersNode* node : members) {
        CMemberRecordList list;
        if (!LoadMembers(node, list)) return -1;
        CMemberRecordList kept;
        // The survivors go into a new list, which replaces the stored one as a whole, so the clear
        // marks must be carried over or the save would lose them.
        kept.SetClearMarks(list.GetClearMarks());
        int removed = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            const CMemberRecord* m = list.GetAt(i);
            if (numbers.Contains(m->mailboxNumber)) {
                ++removed;
                if (out) {
                    // This list is the tree node of the distribution list and hides the record
                    // list of the same name. The row names it by its own parent's name and its
                    // own.
                    const CParametersNode* list = node->GetParent();
                    out->push_back({MailboxNumberOf(p), FieldName(list ? list->GetParent() : nullptr, list),
                                    m->mailboxNumber, std::string()});
                }
                continue;
            }
            *kept.Add() = *m;
        }
        // A list that lost nobody is not written back and does not mark the mailbox as changed.
        if (removed == 0) continue;
        if (!SaveMembers(node, kept)) return -1;
        p.changed = 1;
    }
    if (ClearTargets(p, numbers, out) != 0) return -1;
    CParametersNode* forward = p.tree[0].GetParameterNodeByID("IDAutoFwd|IDAutoFwdMailboxNumber");
    if (!forward || !forward->GetParameterDescriptor()) return -1;
    if (const std::string named = ReferenceValueText(forward); numbers.Contains(named)) {
        // Only the group's name is given for this field. The empty last value means that nothing
        // takes the number's place.
        if (out) out->push_back({MailboxNumberOf(p), FieldName(forward->GetParent(), nullptr), named, std::string()});
        forward->GetParameterDescriptor()->SetValue("");
        p.changed = 1;
    }
    return 0;
}

// Returns true only when the number was extended and written back; otherwise the node keeps its
// value. Empty special numbers are passed on as null. The node must have a descriptor, which the
// callers check first.
bool ExtendReferenceNode(CParametersNode* node, int length, const std::string& special1, const std::string& special2) {
    std::string text = ReferenceValueText(node);
    if (!schema::ExtendNumberDigits(text, length, special1.empty() ? nullptr : special1.c_str(),
                                    special2.empty() ? nullptr : special2.c_str()))
        return false;
    node->GetParameterDescriptor()->SetValue(text);
    return true;
}

std::string ManagerNumber(const unsigned char* bcd) {
    // Three packed BCD bytes hold at most six digits, so eight characters leave room for the
    // terminator.
    char digits[8] = {};
    BCDToString(digits, bcd, 3);
    return digits;
}

}  // namespace

template <class Step>
int CMailboxList::WalkMailboxes(Step step) {
    for (auto& entry : m_entries) {
        // The reference lives for one turn of the loop. A mailbox nobody else holds is therefore
        // decoded, edited and encoded back into its record before the next one is opened, and the
        // whole table is never decoded at once.
        CMailboxRef ref(entry.get());
        _MailboxParams* p = ref.GetParams();
        // A mailbox that cannot be decoded gives null parameters and stops the walk like a failed
        // step. Mailboxes visited earlier keep their changes.
        if (!p || step(*p) != 0) return -1;
    }
    return 0;
}

std::string DescribeClearedMailboxReference(const ClearedMailboxReference& reference) {
    // Rows from distribution lists and auto-forwarding have an empty "now" and take the three-part
    // text. Custom-service rows carry the cleared choice and take the four-part one.
    if (reference.now.empty())
        return schema::FormatTranslatedText("IDMsgDeletedMailboxRefsMailboxRemoved",
                                            {reference.mailbox.c_str(), reference.field.c_str(), reference.named.c_str()});
    return schema::FormatTranslatedText(
        "IDMsgDeletedMailboxRefsMailboxReplaced",
        {reference.mailbox.c_str(), reference.field.c_str(), reference.named.c_str(), reference.now.c_str()});
}

int CMailboxList::PurgeDeletedNumbers(const std::vector<uint32_t>& numbers,
                                      std::vector<ClearedMailboxReference>* cleared) {
    // The set is built once and shared by all mailboxes, so the numbers are sorted a single time
    // for the whole walk.
    const NumberSet set(numbers);
    return WalkMailboxes([&](_MailboxParams& p) { return PurgeMailbox(p, set, cleared); });
}

int CMailboxList::ClearCustomServiceTargets(uint32_t number) {
    const NumberSet set({number});
    return WalkMailboxes([&](_MailboxParams& p) { return ClearTargets(p, set, nullptr); });
}

int CMailboxList::ClearCustomServiceTargets(std::vector<uint32_t>& numbers,
                                            std::vector<ClearedMailboxReference>* cleared) {
    std::sort(numbers.begin(), numbers.end());
    const NumberSet set(numbers);
    return WalkMailboxes([&](_MailboxParams& p) { return ClearTargets(p, set, cleared); });
}

int CMailboxList::ExtendReferencedNumbers(int newLength, const std::string& messageManager,
                                          const std::string& systemManager) {
    std::string first = messageManager, second = systemManager;
    // The host's manager numbers are used only when the caller gave neither. If just one is given,
    // the other stays empty and is not looked up. Without a host or a manager record both stay
    // empty.
    if (first.empty() && second.empty()) {
        const mailboxes::IMailboxHost* host = mailboxes::GetMailboxHost();
        const ManagerNumberRecord* managers =
            host ? const_cast<mailboxes::IMailboxHost*>(host)->GetManagerNumbers() : nullptr;
        if (managers) {
            first = ManagerNumber(managers->messageManager);
            second = ManagerNumber(managers->systemManager);
        }
    }
    return WalkMailboxes([&](_MailboxParams& p) { return ExtendReferencedNumbers(&p, newLength, first, second); });
}

int CMailboxList::ExtendReferencedNumbers(_MailboxParams* mailbox, int newLength, const std::string& messageManager,
                                          const std::string& systemManager) {
    if (!mailbox) return -1;
    _MailboxParams& p = *mailbox;
    for (const char* path : {"IDMailboxParam|IDMailboxNo", "IDMailboxParam|IDMbxInterviewMbx"}) {
        CParametersNode* node = p.tree[0].GetParameterNodeByID(path);
        // These two nodes may be absent and are then skipped, whereas a missing list,
        // custom-service or auto-forwarding node below returns -1.
        if (node && node->GetParameterDescriptor()) ExtendReferenceNode(node, newLength, messageManager, systemManager);
    }
    CParametersNode* members[4];
    if (!DistributionMemberNodes(p.tree[0], members)) return -1;
    for (CParametersNode* node : members) {
        CMemberRecordList list;
        if (!LoadMembers(node, list)) return -1;
        bool any = false;
        for (int i = 0; i < list.GetCount(); ++i) {
            CMemberRecord* m = list.GetAt(i);
            // The call must stand before "|| any". With the operands swapped, the first extended
            // member would short-circuit the rest, and they would keep their short numbers.
            any = schema::ExtendNumberDigits(m->mailboxNumber, newLength,
                                             messageManager.empty() ? nullptr : messageManager.c_str(),
                                             systemManager.empty() ? nullptr : systemManager.c_str()) ||
                  any;
        }
        if (!any) continue;
        // The members were edited in place, so the loaded list itself is saved and no second list
        // is needed as in PurgeMailbox.
        if (!SaveMembers(node, list)) return -1;
        p.changed = 1;
    }
    // Only the target's number is rewritten; the entry keeps its mailbox choice, unlike in
    // ClearTargets.
    if (ForEachMailboxTarget(p.tree[2], [&](CParametersNode*, CParametersNode* target) {
            if (ExtendReferenceNode(target, newLength, messageManager, systemManager)) p.changed = 1;
        }) != 0)
        return -1;
    CParametersNode* forward = p.tree[0].GetParameterNodeByID("IDAutoFwd|IDAutoFwdMailboxNumber");
    if (!forward || !forward->GetParameterDescriptor()) return -1;
    if (ExtendReferenceNode(forward, newLength, messageManager, systemManager)) p.changed = 1;
    return 0;
}
