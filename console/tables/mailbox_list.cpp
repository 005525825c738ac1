/*
 * Keeps each mailbox as a packed record and expands it into three parameter trees only while a
 * CMailboxRef holds it. The first Attach decodes the record over copies of the default trees; the
 * last Release encodes the trees, merges the edited fields into the record and empties the trees.
 * Queries therefore read the record of an unheld mailbox but the trees of a held one. The codec
 * and the admin table come from the host, so SetMailboxHost and InitMailboxDefaultTrees must run
 * before a mailbox is attached. The list owns the entries, while a reference only counts itself on
 * one.
 */
#include "console/tables/mailbox_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_trees.h"
#include "console/schema/schema_text.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/bcd.h"
#include "core/foundation/vmexception.h"

namespace mailboxes {

namespace {
// Stored as a plain pointer and never deleted here, so the host must outlive the lists and
// references that use it.
IMailboxHost* g_host = nullptr;
}  // namespace

// Attach copies these three trees whenever a mailbox gets its first holder. A change made here
// reaches mailboxes attached afterwards, not those already held.
CParametersTree g_defaultMailboxTree;
CParametersTree g_defaultNotificationTree;
CParametersTree g_defaultCustomServiceTree;

void SetMailboxHost(IMailboxHost* host) {
    g_host = host;
}
IMailboxHost* GetMailboxHost() {
    return g_host;
}

unsigned char RecordLayoutCode() {
    // Without a host or an admin table the layout falls back to 20, so records can still be
    // measured and read.
    const _ADMIEX* admi = g_host ? g_host->GetAdminTable() : nullptr;
    return admi ? admi->version : 20;
}

int RecordSize(unsigned char layoutCode) {
    return vpcodec::MailboxLayoutFor(layoutCode).size;
}

namespace {
// The unit's remote call-forwarding number length (the tree builder's 24 until a
// document says otherwise).
std::atomic<int> g_remoteCallFwdLength{24};
constexpr const char* kRemoteNumberPaths[] = {"IDRemCallFWD|IDRcTelNumber1", "IDRemCallFWD|IDRcTelNumber2"};
}  // namespace

// Both numbers are tried even when the first is missing; the result is true only if both were
// found.
bool ApplyRemoteCallFwdNumberLength(CParametersTree& tree, int length) {
    bool complete = true;
    for (const char* path : kRemoteNumberPaths) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
        if (d)
            d->SetMaxTextLen(length);
        else
            complete = false;
    }
    return complete;
}

void SetRemoteCallFwdNumberLength(int length) {
    g_remoteCallFwdLength.store(length);
    // Updating the default tree covers mailboxes that are not held yet;
    // CMailboxList::SetRemoteCallFwdNumberLength goes on to those already held.
    ApplyRemoteCallFwdNumberLength(g_defaultMailboxTree, length);
}

int GetRemoteCallFwdNumberLength() {
    return g_remoteCallFwdLength.load();
}

// Deals with the default trees only; CMailboxList::RetranslateHeld does the same for the trees of
// the list's mailboxes.
void RetranslateMailboxGlobals(const unsigned char* guidance) {
    g_defaultMailboxTree.TranslateTree();
    g_defaultNotificationTree.TranslateTree();
    g_defaultCustomServiceTree.TranslateTree();
    SetupPromptModeNode(g_defaultMailboxTree, guidance);
}

void InitMailboxDefaultTrees() {
    {
        CMailboxParamsTree tree;
        g_defaultMailboxTree = tree;
        // The newly built tree has the builder's own length, so a length set earlier has to be
        // applied again.
        ApplyRemoteCallFwdNumberLength(g_defaultMailboxTree, g_remoteCallFwdLength.load());
    }
    {
        CNotificationDevicesTree tree;
        g_defaultNotificationTree = tree;
    }
    {
        CPersonalCustomServiceTree tree;
        g_defaultCustomServiceTree = tree;
    }
}

}  // namespace mailboxes

using namespace mailboxes;

namespace {

CEncoderDecoder* ListCodec() {
    IMailboxHost* host = GetMailboxHost();
    return host ? host->GetEncoderDecoder() : nullptr;
}
_ADMIEX* ListAdminTable() {
    IMailboxHost* host = GetMailboxHost();
    return host ? host->GetAdminTable() : nullptr;
}

// An empty tree[0] also tells AddMailbox that the record is already up to date and needs no
// encoding.
void EmptyTrees(_MailboxParams& p) {
    p.tree[0].DeleteAllItems();
    p.tree[2].DeleteAllItems();
    p.tree[1].DeleteAllItems();
}

std::string BcdField(const unsigned char* field, int width) {
    // Room for two digits from each of 10 bytes plus the terminator, which is why the width is
    // capped at 10.
    char digits[2 * 10 + 1] = {};
    if (width > 10) width = 10;
    BCDToString(digits, field, width);
    return digits;
}

std::string TextField(const unsigned char* field, int width) {
    char text[64] = {};
    // Leaves the last of the 64 characters for the terminator.
    if (width > 63) width = 63;
    MBToString(text, field, width);
    return text;
}

// A missing node or one without a descriptor reads as empty text, so the getters built on this
// need no checks of their own.
std::string ListValueText(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString(true).str() : std::string();
}

std::string ValueAtPath(const CParametersTree& tree, const char* path) {
    return ListValueText(tree.GetParameterNodeByID(path));
}

// Reads by position: 0 is the number, 1 the extension, 2 and 3 the names, 5 the class of service
// and 7 the interview mailbox. Reordering these children in the tree would silently change what
// the getters below return.
std::string RootChildText(const CParametersTree& tree, int index) {
    return ListValueText(tree.GetChild(tree.GetRootItem(), index));
}

// Encodes the held trees into the record; the record changes only when the
// whole encode succeeds.
bool EncodeInto(CEncoderDecoder& codec, _MailboxParams& p, _ADMIEX& admi) {
    unsigned char staged[mbx_tbl_inf::kSize];
    // Encoding starts from a copy of the record, so bytes the codec does not write keep their
    // present values.
    std::memcpy(staged, p.record, sizeof staged);
    if (codec.EncodeMailboxParameters(TMailboxRecord(staged, admi.version), &p, &admi) != 1) return false;
    std::memcpy(p.record, staged, sizeof staged);
    return true;
}

void DisableNode(CParametersNode* node) {
    if (node && node->GetParameterDescriptor()) node->GetParameterDescriptor()->Disable(true, true);
}
// Disables the node first and then, by recursion, its whole subtree. Unlike DisableNode it also
// walks the children, so callers check for a null node beforehand.
void DisableWhole(const CParametersTree& tree, CParametersNode* node) {
    DisableNode(node);
    for (CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c)) DisableWhole(tree, c);
}

// Steps of the class-of-service 63/64 set-ups: a path and whether the whole
// subtree goes.
struct DisableStep {
    const char* path;
    bool whole;
};
// Applied for both managers. DisableMessageManagerGroups then adds the auto-login group, and
// DisableSystemManagerGroups adds the groups in kSystemManagerWhole.
constexpr DisableStep kMessageManagerSteps[] = {
    {"IDExternalMessageDelivery", true},
    {"IDPDL", true},
    {"IDPersonalCustomService", false},
    {"IDMailboxParam|IDMbxCoveringExt", false},
    {"IDMailboxParam|IDMbxInterviewMbx", false},
    {"IDMailboxParam|IDAllCallsTransfer", false},
    {"IDMailboxParam|IDMbxCallTransferSeq", false},
    {"IDMailboxParam|IDMbxNoAnswerTime", false},
    {"IDMailboxParam|IDIncompleteCallHandNoAns", true},
    {"IDMailboxParam|IDIncompleteCallHandBusy", true},
    {"IDMailboxParam|IDCallTransferStatus", true},
};
constexpr const char* kSystemManagerWhole[] = {"IDNotifParams", "IDAutoFwd", "IDRemCallFWD", "IDAutoLogin",
                                               "IDEmailOption"};

bool RunSteps(CParametersTree& tree) {
    for (const DisableStep& step : kMessageManagerSteps) {
        CParametersNode* node = tree.GetParameterNodeByID(step.path);
        // Stops at the first path that is missing or has no descriptor; the steps before it stay
        // applied.
        if (!node || !node->GetParameterDescriptor()) return false;
        if (step.whole)
            DisableWhole(tree, node);
        else
            DisableNode(node);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- references

CMailboxRef& CMailboxRef::operator=(const CMailboxRef& other) {
    // Without this check, assigning a sole holder to itself would drop the count to 0, encoding
    // and emptying the trees only to decode them again.
    if (this == &other) return *this;
    MailboxEntry* entry = other.m_entry;
    Release();
    // Release has already cleared m_entry, so if this Attach fails the reference is simply left
    // empty.
    Attach(entry);
    return *this;
}

namespace {

// The record as the mailbox's trees encode now, over a copy of its record;
// null when the encode fails.
std::unique_ptr<unsigned char[]> EncodedForm(CEncoderDecoder& codec, _MailboxParams& p, _ADMIEX& admi) {
    auto form = std::make_unique<unsigned char[]>(mbx_tbl_inf::kSize);
    std::memcpy(form.get(), p.record, mbx_tbl_inf::kSize);
    // The codec works on the copy, so p.record is unchanged whether or not the encode succeeds.
    if (codec.EncodeMailboxParameters(TMailboxRecord(form.get(), admi.version), &p, &admi) != 1) return nullptr;
    return form;
}

// The fields of a record: each runs from its offset in the layout to the
// next field's.
std::vector<int> FieldStarts(const vpcodec::MailboxLayout& at) {
    // Layouts may place the fields in different orders, so the offsets are sorted and duplicates
    // dropped; neighbouring entries then delimit one field. Starts of 0, 3 and 7 mean fields at
    // bytes 0-2 and 3-6. The layout size closes the last field. An offset left out of this list
    // would make its bytes travel with the field before it.
    std::vector<int> starts = {at.number,           at.extension,        at.firstName,      at.lastName,
                               at.password,         at.cos,              at.covering,       at.interview,
                               at.allCalls,         at.transferSequence, at.noAnswerTime,   at.transferStatus,
                               at.transferService,  at.handlingNoAnswer, at.handlingBusy,   at.transferNumber,
                               at.serviceNoAnswer,  at.serviceBusy,      at.mwn,            at.emd,
                               at.autoForward,      at.customService,    at.remoteForward,  at.autoLogin,
                               at.email,            at.dtmfFirst,        at.dtmfLast,       at.distribution,
                               at.size};
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// Writes into the record the fields whose bytes in `edited` differ from
// those in `unedited` (both encodings over the same record); every other
// field keeps the record's bytes.
void TakeEditedFields(unsigned char* record, const unsigned char* edited, const unsigned char* unedited,
                      unsigned char layoutCode) {
    // Comparing two encodings, rather than an encoding with the record, singles out real edits:
    // bytes the codec would rewrite even without an edit are the same in both and stay out of the
    // record. A field is taken whole, so one changed byte in a field at 3-6 copies all four.
    const std::vector<int> starts = FieldStarts(vpcodec::MailboxLayoutFor(layoutCode));
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const size_t from = static_cast<size_t>(starts[i]), size = static_cast<size_t>(starts[i + 1] - starts[i]);
        if (std::memcmp(edited + from, unedited + from, size) != 0) std::memcpy(record + from, edited + from, size);
    }
}

// Puts the real value back into a node that still shows a display value.
void RestoreShown(CParametersTree& tree, const char* path, MailboxEntry::ShownValue& value) {
    if (!value.set) return;
    CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
    // The real value goes back only while the node still shows the display text; anything else
    // there is an edit and is kept. The remembered pair is then cleared so that it cannot be
    // applied twice.
    if (d && d->GetValueAsString(true).str() == value.shown) d->SetValue(value.real);
    value = {};
}

}  // namespace

// Returns true for a null entry, leaving the reference as it was. It does not let go of an entry
// held before, so operator= and AddMailbox call Release first.
bool CMailboxRef::Attach(MailboxEntry* entry) {
    if (!entry) return true;
    CEncoderDecoder* codec = ListCodec();
    if (!codec) return false;
    // fetch_add returns the old count, so the sum is 1 only for the first holder. Later holders
    // share the trees already decoded and see each other's edits.
    if (entry->useCount.fetch_add(1) + 1 == 1) {
        _MailboxParams& p = *entry->params;
        // The decode fills existing nodes, so the trees must start as copies of the defaults;
        // EmptyTrees left them without items at the last release.
        p.tree[0] = g_defaultMailboxTree;
        p.tree[1] = g_defaultNotificationTree;
        p.tree[2] = g_defaultCustomServiceTree;
        entry->decodedForm.reset();
        entry->shownFirstName = {};
        entry->shownExtension = {};
        if (codec->DecodeMailboxParameters(TMailboxRecord(p.record, RecordLayoutCode()), &p) != 1) {
            // Takes back the count added above, so that the next Attach is again the first and
            // retries the decode.
            entry->useCount.fetch_sub(1);
            return false;
        }
        // This baseline must be taken before anyone can edit the trees, as Release finds the edits
        // by comparing against it. Without an admin table there is none.
        if (_ADMIEX* admi = ListAdminTable()) entry->decodedForm = EncodedForm(*codec, p, *admi);
    }
    m_entry = entry;
    return true;
}

void CMailboxRef::Release() {
    MailboxEntry* entry = m_entry;
    if (!entry) return;
    // Clearing the pointer first makes a second Release on the same reference do nothing.
    m_entry = nullptr;
    // Holders other than the last only lower the count; edits reach the record when the last one
    // lets go.
    if (entry->useCount.fetch_sub(1) - 1 != 0) return;
    CEncoderDecoder* codec = ListCodec();
    if (!codec) return;  // the trees stay filled; nothing can encode them
    _MailboxParams& p = *entry->params;
    // Display texts put in by GetAt are swapped back before encoding, otherwise the manager's
    // label would be written into the record as its first name.
    RestoreShown(p.tree[0], "IDMailboxParam|IDMailboxFName", entry->shownFirstName);
    RestoreShown(p.tree[0], "IDMailboxParam|IDMailboxExt", entry->shownExtension);
    if (_ADMIEX* admi = ListAdminTable()) {
        std::unique_ptr<unsigned char[]> edited = EncodedForm(*codec, p, *admi);
        if (!edited) {
            // On a failed encode the record keeps its old bytes, and the host is told which
            // mailbox was concerned. The number comes from the record, not from the trees that
            // failed to encode.
            const std::string number = BcdField(p.record, vpcodec::MailboxLayoutFor(admi->version).numberWidth);
            GetMailboxHost()->ReportEncodeFailure(number);
        } else if (entry->decodedForm) {
            TakeEditedFields(p.record, edited.get(), entry->decodedForm.get(), admi->version);
        } else {
            // With no baseline to compare against, the complete encoding replaces the record.
            std::memcpy(p.record, edited.get(), mbx_tbl_inf::kSize);
        }
    }
    entry->decodedForm.reset();
    EmptyTrees(p);
}

// Each side is encoded over its own record, so differences in bytes the codec leaves alone count
// as well. Both mailboxes need filled trees, and a failed encode on either side gives false.
bool MailboxesEncodeAlike(_MailboxParams& a, _MailboxParams& b) {
    CEncoderDecoder* codec = ListCodec();
    _ADMIEX* admi = ListAdminTable();
    if (!codec || !admi) return false;
    const std::unique_ptr<unsigned char[]> first = EncodedForm(*codec, a, *admi);
    const std::unique_ptr<unsigned char[]> second = EncodedForm(*codec, b, *admi);
    return first && second && std::memcmp(first.get(), second.get(), mbx_tbl_inf::kSize) == 0;
}

// ---------------------------------------------------------------- tree texts

std::string GetMailboxNumberText(const CParametersTree& tree) {
    return RootChildText(tree, 0);
}
std::string GetMailboxExtensionText(const CParametersTree& tree) {
    return RootChildText(tree, 1);
}
std::string GetMailboxFirstNameText(const CParametersTree& tree) {
    return RootChildText(tree, 2);
}
std::string GetMailboxLastNameText(const CParametersTree& tree) {
    return RootChildText(tree, 3);
}
std::string GetMailboxCosText(const CParametersTree& tree) {
    return RootChildText(tree, 5);
}
std::string GetMailboxInterviewMailboxText(const CParametersTree& tree) {
    return RootChildText(tree, 7);
}
std::string GetMailboxCoveringExtText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDMailboxParam|IDMbxCoveringExt");
}
std::string GetMailboxAllCallsTransferText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDMailboxParam|IDAllCallsTransfer");
}
std::string GetMailboxAutoFwdNumberText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoFwd|IDAutoFwdMailboxNumber");
}
std::string GetMailboxAutoLoginExtText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoLogin|IDExtension");
}
std::string GetMailboxAutoLoginCid1Text(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoLogin|IDAlCID1");
}
std::string GetMailboxAutoLoginCid2Text(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoLogin|IDAlCID2");
}
std::string GetMailboxAutoLoginDidText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoLogin|IDAlDID");
}
std::string GetMailboxAutoLoginTrunkText(const CParametersTree& tree) {
    return ValueAtPath(tree, "IDAutoLogin|IDAlTrunk");
}

bool DisableMessageManagerGroups(CParametersTree& tree) {
    // If a step is missing, the auto-login group is left as it is and false is returned.
    if (!RunSteps(tree)) return false;
    CParametersNode* login = tree.GetParameterNodeByID("IDAutoLogin");
    if (!login) return false;
    DisableWhole(tree, login);
    return true;
}

bool DisableSystemManagerGroups(CParametersTree& tree) {
    if (!RunSteps(tree)) return false;
    for (const char* path : kSystemManagerWhole) {
        CParametersNode* node = tree.GetParameterNodeByID(path);
        if (!node) return false;
        DisableWhole(tree, node);
    }
    return true;
}

// ---------------------------------------------------------------- the list

CMailboxList::CMailboxList() : CParameterSet(kDefaultVersion) {}

// The entries are destroyed here, as they are by Clear, RemoveAt and CopyFrom, without regard to
// their use count. References hold plain pointers to them, so they must be released first; edits
// still in the trees are otherwise lost.
CMailboxList::~CMailboxList() {
    Clear(0);
}

void CMailboxList::Clear(int32_t) {
    m_entries.clear();
}

// Takes no hold on the mailbox: its trees are filled only while some reference holds it, and until
// the last release the record lacks the edits made in them.
_MailboxParams* CMailboxList::GetParamsAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_entries[static_cast<size_t>(index)]->params.get();
}

bool CMailboxList::SetRemoteCallFwdNumberLength(int length) {
    mailboxes::SetRemoteCallFwdNumberLength(length);
    bool complete = true;
    for (const auto& entry : m_entries) {
        // A mailbox nobody holds is decoded from the default tree when next held.
        if (entry->useCount.load() < 1 || !entry->params) continue;
        // One tree lacking a number node does not stop the pass; the remaining held mailboxes
        // still get the new length.
        if (!ApplyRemoteCallFwdNumberLength(entry->params->tree[0], length)) complete = false;
    }
    return complete;
}

namespace {

// Translates a mailbox's three trees again and refills its prompt modes,
// keeping the chosen mode while the new list still has it.
void RetranslateMailboxTrees(CParametersTree (&trees)[3], const unsigned char* guidance) {
    for (CParametersTree& t : trees) t.TranslateTree();
    CParametersNode* node = trees[0].GetParameterNodeByID("IDExternalMessageDelivery|IDPromptMode");
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    // The choice has to be read before SetupPromptModeNode refills the list.
    const int selected = d ? d->GetSelectedEnum() : -1;
    mailboxes::SetupPromptModeNode(trees[0], guidance);
    // The choice is kept by position: with 2 selected it is restored if the new list has at least
    // 3 entries. Position 0 or -1 is left to whatever the refill selects.
    if (d && selected > 0 && selected < d->GetEnumCount()) d->SetSelectedEnum(selected, true);
}

}  // namespace

void CMailboxList::RetranslateHeld() {
    const _ADMIEX* admi = ListAdminTable();
    // The guidance data lies inside the admin table image; without a table the prompt modes are
    // set up from a null pointer.
    const unsigned char* guidance = admi ? admi->image + mailboxes::kGuidanceOffset : nullptr;
    for (const auto& entry : m_entries)
        if (entry->params) RetranslateMailboxTrees(entry->params->tree, guidance);
}

// Turns the held trees into the fixed view of a manager mailbox, with 0 for the message manager
// and any other value for the system manager. It overwrites the first name and possibly the
// extension, so GetAt saves the real values around the call. On false, the nodes handled so far
// stay changed.
bool CMailboxList::SetupManagerMailbox(_MailboxParams* mailbox, int manager) {
    if (!mailbox) return false;
    CParametersTree& t = mailbox->tree[0];
    CParametersNode* number = t.GetParameterNodeByID("IDMailboxParam|IDMailboxNo");
    if (!number) return false;
    DisableNode(number);
    CParametersNode* first = t.GetParameterNodeByID("IDMailboxParam|IDMailboxFName");
    if (!first || !first->GetParameterDescriptor()) return false;
    first->GetParameterDescriptor()->SetValue(schema::GetTranslatedText(
        manager == 0 ? "IDMessagemailboxparametersCpp01" : "IDMessagemailboxparametersCpp02"));
    first->GetParameterDescriptor()->MakeEditable(false);
    first->SetColor(0xFF0000);
    CParametersNode* last = first->GetNextSibling();
    if (!last) return false;
    DisableNode(last);
    CParametersNode* extension = nullptr;
    // The extension path must stay last, because the pointer left over from the loop is the node
    // emptied below.
    for (const char* path :
         {"IDMailboxParam|IDMailboxCOS", "IDMailboxParam|IDMbxPassword", "IDMailboxParam|IDMailboxExt"}) {
        CParametersNode* node = t.GetParameterNodeByID(path);
        if (!node || !node->GetParameterDescriptor()) return false;
        DisableNode(node);
        extension = node;
    }
    if (manager == 0 && !ListValueText(extension).empty()) extension->GetParameterDescriptor()->SetValue("");
    return true;
}

// Returns a held mailbox with the nodes the user may not change disabled. A bad index or a failed
// decode gives an empty reference, whereas a tree without a number node throws.
CMailboxRef CMailboxList::GetAt(int index, const ManagerNumberRecord* managers) {
    if (index < 0 || index >= GetCount()) return CMailboxRef();
    MailboxEntry* entry = m_entries[static_cast<size_t>(index)].get();
    CMailboxRef local(entry);
    _MailboxParams* p = local.GetParams();
    if (!p) return CMailboxRef();
    CParametersNode* number = p->tree[0].GetChild(p->tree[0].GetParameterNodeByID("IDMailboxParam"), 0);
    if (!number) throw VMUserException();
    DisableNode(number);
    // LockIdentity only sets the flag; the two nodes are disabled here, the next time the mailbox
    // is fetched.
    if (entry->identityLocked)
        for (const char* path : {"IDMailboxParam|IDMailboxExt", "IDMailboxParam|IDMbxPassword"})
            DisableNode(p->tree[0].GetParameterNodeByID(path));

    // A caller's own manager numbers take precedence; the host is asked only when none are passed.
    if (!managers && GetMailboxHost() && ListAdminTable()) managers = GetMailboxHost()->GetManagerNumbers();
    if (managers) {
        int manager = -1;
        // The first three record bytes are compared in their stored form, so no text conversion is
        // needed. If both managers had the same number, the message manager would win.
        if (std::memcmp(p->record, managers->messageManager, 3) == 0)
            manager = 0;
        else if (std::memcmp(p->record, managers->systemManager, 3) == 0)
            manager = 1;
        if (manager >= 0) {
            // The set-up shows a label and (message manager) an empty
            // extension; the record keeps its own values.
            CParametersTree& t = p->tree[0];
            // Both values must be read before SetupManagerMailbox overwrites them.
            const std::string first = ValueAtPath(t, "IDMailboxParam|IDMailboxFName");
            const std::string extension = ValueAtPath(t, "IDMailboxParam|IDMailboxExt");
            if (!SetupManagerMailbox(p, manager)) return CMailboxRef();
            auto remember = [&](MailboxEntry::ShownValue& value, const char* path, const std::string& real) {
                const std::string shown = ValueAtPath(t, path);
                // Only the first replacement is remembered. On a second GetAt while the mailbox is
                // still held, the node already shows the label, so what was read as real is the
                // label itself and must not replace the saved value.
                if (!value.set && shown != real) value = {true, shown, real};
            };
            remember(entry->shownFirstName, "IDMailboxParam|IDMailboxFName", first);
            remember(entry->shownExtension, "IDMailboxParam|IDMailboxExt", extension);
        }
    }
    // The class is read from the record, so a class edited in the trees has no effect here until
    // it has been released. It is stored counting from 0: 62 is class 63 and 63 is class 64.
    const unsigned char cos = p->record[vpcodec::MailboxLayoutFor(RecordLayoutCode()).cos];
    if (cos == 62) DisableMessageManagerGroups(p->tree[0]);
    if (cos == 63) DisableSystemManagerGroups(p->tree[0]);
    // The copy takes its own hold before local gives up its one, so the count does not fall to 0
    // and the trees stay filled.
    return CMailboxRef(local);
}

// Takes ownership of the mailbox only once nothing more can fail: after a throw the caller still
// has params. Entries are allocated one by one, so growing the list does not move those that
// references point to.
void CMailboxList::AddMailbox(std::unique_ptr<_MailboxParams>&& params, CMailboxRef* ref) {
    CEncoderDecoder* codec = ListCodec();
    if (!codec || !params) throw VMUserException();
    _ADMIEX* admi = ListAdminTable();
    if (!admi) throw VMUserException();
    // Filled trees, as Serialize passes them, must go into the record now, since they are emptied
    // below and the record is all that remains.
    if (params->tree[0].GetItemCount() != 0 && !EncodeInto(*codec, *params, *admi)) throw VMUserException();
    std::unique_ptr<MailboxEntry> entry;
    try {
        entry = std::make_unique<MailboxEntry>();
        // Reserving the place first means the push_back below needs no allocation and cannot throw
        // after params has been moved.
        m_entries.reserve(m_entries.size() + 1);
    } catch (const std::bad_alloc&) {
        throw VMMemoryException();
    }
    EmptyTrees(*params);
    entry->params = std::move(params);
    MailboxEntry* added = entry.get();
    m_entries.push_back(std::move(entry));
    if (ref) {
        // Attach does not drop an earlier hold, so it has to be released here.
        ref->Release();
        ref->Attach(added);
    }
}

void CMailboxList::LockIdentity(int index) {
    if (index >= 0 && index < GetCount()) m_entries[static_cast<size_t>(index)]->identityLocked = true;
}

bool CMailboxList::AddFromRecord(const unsigned char* record) {
    if (!record) return false;
    std::unique_ptr<_MailboxParams> p(new (std::nothrow) _MailboxParams);
    if (!p) return false;
    // The template fills the buffer before the record goes over it. Only RecordSize bytes are
    // copied below, so where a layout is shorter than the buffer the rest keeps the template's
    // bytes.
    if (!CopyMailboxTemplateRecord(p->record)) return false;
    p->isNew = 0;
    p->changed = 0;
    std::memset(p->emailValues, 0, sizeof p->emailValues);
    std::memcpy(p->record, record, static_cast<size_t>(RecordSize(RecordLayoutCode())));
    try {
        AddMailbox(std::move(p));
    } catch (const VMException&) {
        return false;
    }
    return true;
}

bool CMailboxList::LoadFromTable(const unsigned char* records, int count, const unsigned char* guidance,
                                 void (*progress)(int, int, void*), void* data) {
    // The old contents go before the arguments are checked, so a false result leaves the list
    // empty or with the records added up to the failure.
    Clear(0);
    SetupPromptModeNode(g_defaultMailboxTree, guidance);
    if (count > 0 && !records) return false;
    const size_t size = static_cast<size_t>(RecordSize(RecordLayoutCode()));
    for (int i = 0; i < count; ++i) {
        // Records follow each other without gaps, so record 2 starts at twice the record size.
        if (!AddFromRecord(records + size * static_cast<size_t>(i))) return false;
        if (progress) progress(i + 1, count, data);
    }
    return true;
}

void CMailboxList::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return;
    m_entries.erase(m_entries.begin() + index);
}

// Copies records, flags and e-mail values but not trees, so edits in a mailbox still held in the
// other list are not included. The new entries start without holders and are decoded when first
// attached.
void CMailboxList::CopyFrom(const CMailboxList& other) {
    if (&other == this) return;
    Clear(0);
    m_entries.reserve(other.m_entries.size());
    for (const auto& from : other.m_entries) {
        auto entry = std::make_unique<MailboxEntry>();
        entry->params = std::make_unique<_MailboxParams>();
        _MailboxParams& to = *entry->params;
        to.isNew = from->params->isNew;
        to.changed = from->params->changed;
        std::memcpy(to.emailValues, from->params->emailValues, sizeof to.emailValues);
        std::memcpy(to.record, from->params->record, sizeof to.record);
        m_entries.push_back(std::move(entry));
    }
}

int CMailboxList::SetAllFlags(int32_t isNew, int32_t changed) {
    for (auto& e : m_entries) {
        e->params->isNew = isNew;
        e->params->changed = changed;
    }
    return GetCount();
}

int CMailboxList::Serialize(IStream* stream, int save) {
    if (!CParameterSet::Serialize(stream, save)) return 0;
    CMemoryStream s(stream);
    try {
        if (save) {
            s.WriteInt(GetCount());
            for (int i = 0; i < GetCount(); ++i) {
                // Holding the mailbox fills its trees for saving. For one nobody else holds, the
                // end of each pass empties them again, so the whole list is not expanded at once.
                CMailboxRef ref(m_entries[static_cast<size_t>(i)].get());
                _MailboxParams* p = ref.GetParams();
                if (!p) return 0;
                for (int t = 0; t < 3; ++t)
                    if (!p->tree[t].Save(stream)) return 0;
                if (s.Write(p->emailValues, sizeof p->emailValues) != sizeof p->emailValues) return 0;
            }
            return 1;
        }
        int32_t count = 0;
        s.ReadInt(count);
        // Checked before the loop, so a damaged count cannot start a huge load.
        if (count < 0 || count > kMaxMailboxes) return 0;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<_MailboxParams> p(new (std::nothrow) _MailboxParams);
            // The stream holds trees but no record. AddMailbox encodes them over this template,
            // which supplies the bytes the codec does not write.
            if (!p || !CopyMailboxTemplateRecord(p->record)) return 0;
            for (int t = 0; t < 3; ++t)
                if (!p->tree[t].Load(stream)) return 0;
            if (s.Read(p->emailValues, sizeof p->emailValues) != sizeof p->emailValues) return 0;
            p->isNew = 0;
            p->changed = 0;
            try {
                AddMailbox(std::move(p));
            } catch (const VMException&) {
                return 0;
            }
        }
        return 1;
    } catch (int) {
        return 0;
    }
}

// ---------------------------------------------------------------- field texts

std::string CMailboxList::RecordFieldText(const _MailboxParams& p, int field) const {
    // Reads the field straight from the packed bytes, which saves decoding three trees just to
    // show a text.
    const unsigned char code = RecordLayoutCode();
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(code);
    const unsigned char* r = p.record;
    const bool is20 = code == 20;
    // The mailbox number follows 2 leading bytes of the auto-forward field in layout 20 and 1 in
    // the others.
    const int forwardMailbox = at.autoForward + (is20 ? 2 : 1);
    switch (field) {
        case kNumber:
            return BcdField(r + at.number, at.numberWidth);
        case kExtension:
            return BcdField(r + at.extension, 4);
        case kInterviewMailbox:
            return BcdField(r + at.interview, at.numberWidth);
        case kCoveringExtension:
            return BcdField(r + at.covering, 4);
        case kClassOfService:
            // Stored from 0 but shown from 1: a byte of 62 gives "63".
            return std::to_string(r[at.cos] + 1);
        case kAllCallsTransfer:
            // Only the top bit matters here: 0x80 gives text 107 and 0x7F gives 108.
            return CParametersTree::GetEnumTextByID((r[at.allCalls] & 0x80) ? 107 : 108).str();
        case kAutoForwardNumber:
            return BcdField(r + forwardMailbox, at.numberWidth);
        case kAutoLoginExtension:
            return CParametersTree::GetEnumTextByID(r[at.autoLogin] == 1 ? 105 : 106).str();
        case kCallerId1:
            // The auto-login field starts with its flag at offset 0, followed by three numbers of
            // 10 bytes at 1, 11 and 21 and the trunk byte at 31.
            return BcdField(r + at.autoLogin + 1, 10);
        case kCallerId2:
            return BcdField(r + at.autoLogin + 11, 10);
        case kDid:
            return BcdField(r + at.autoLogin + 21, 10);
        case kTrunk:
            // 255 means no trunk and gives an empty text; other values count from 0, so 4 gives
            // "5".
            return r[at.autoLogin + 31] == 255 ? std::string() : std::to_string(r[at.autoLogin + 31] + 1);
        case kFirstName:
            return TextField(r + at.firstName, 20);
        case kLastName:
            return TextField(r + at.lastName, 20);
        default:
            return std::string();
    }
}

std::string CMailboxList::GetFieldText(int index, int field) {
    if (index < 0 || index >= GetCount()) return std::string();
    MailboxEntry* entry = m_entries[static_cast<size_t>(index)].get();
    // The record is current only while nobody holds the mailbox; once it is held, edits may exist
    // in the trees alone. The reference taken below then just joins the existing holders.
    if (entry->useCount.load() < 1) return RecordFieldText(*entry->params, field);
    CMailboxRef ref(entry);
    const _MailboxParams* p = ref.GetParams();
    if (!p) return std::string();
    const CParametersTree& t = p->tree[0];
    switch (field) {
        case kNumber:
            return GetMailboxNumberText(t);
        case kExtension:
            return GetMailboxExtensionText(t);
        case kInterviewMailbox:
            return GetMailboxInterviewMailboxText(t);
        case kCoveringExtension:
            return GetMailboxCoveringExtText(t);
        case kClassOfService:
            return GetMailboxCosText(t);
        case kAllCallsTransfer:
            return GetMailboxAllCallsTransferText(t);
        case kAutoForwardNumber:
            return GetMailboxAutoFwdNumberText(t);
        case kAutoLoginExtension:
            return GetMailboxAutoLoginExtText(t);
        case kCallerId1:
            return GetMailboxAutoLoginCid1Text(t);
        case kCallerId2:
            return GetMailboxAutoLoginCid2Text(t);
        case kDid:
            return GetMailboxAutoLoginDidText(t);
        case kTrunk:
            return GetMailboxAutoLoginTrunkText(t);
        case kFirstName:
            return GetMailboxFirstNameText(t);
        case kLastName:
            return GetMailboxLastNameText(t);
        default:
            return std::string();
    }
}

// Finds the first exact text match, so the text must be written as GetFieldText gives it. No match
// returns -1, and unheld mailboxes are searched without decoding.
int CMailboxList::FindByField(const std::string& text, int field) {
    for (int i = 0; i < GetCount(); ++i)
        if (GetFieldText(i, field) == text) return i;
    return -1;
}

// Takes the class as shown, counting from 1, and returns the number of the first mailbox having
// it. Going through GetAt decodes each unheld mailbox in turn, so this costs more than
// FindByField. With no match the text is empty and the index is -1.
std::string CMailboxList::FindCosMailbox(int cos, int* index) {
    if (index) *index = -1;
    const std::string wanted = std::to_string(cos);
    for (int i = 0; i < GetCount(); ++i) {
        CMailboxRef ref = GetAt(i);
        const _MailboxParams* p = ref.GetParams();
        // A mailbox that cannot be decoded is passed over and does not end the search.
        if (!p) continue;
        if (RootChildText(p->tree[0], 5) == wanted) {
            if (index) *index = i;
            return RootChildText(p->tree[0], 0);
        }
    }
    return std::string();
}
