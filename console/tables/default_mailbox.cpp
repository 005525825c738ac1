/*
 * Keeps two mailbox parameter sets in memory: a template decoded from a raw mailbox record, and
 * the default mailbox that is stored in a file through the mailbox host. The default is loaded on
 * first request from its file, else from the template, else from freshly built trees, and is then
 * served from memory. Set the template before the first load if the fallback is to use it. Saving
 * writes the file first and updates memory afterwards. The remaining functions adjust a mailbox's
 * trees: locking fields, prompt languages, delays and the password.
 */
#include "console/tables/default_mailbox.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "console/tables/mailbox_trees.h"
#include "core/codec/encoderdecoder.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace mailboxes {

namespace {

// Owned here and null until a record has been decoded. A successful SetMailboxTemplateRecord
// replaces the object, so pointers from GetTemplateMailbox do not outlive that call.
std::unique_ptr<_MailboxParams> g_templateMailbox;
// Unlike the template, this object is updated in place by a save, so pointers to it stay good
// until FreeMailboxGlobals.
std::unique_ptr<_MailboxParams> g_defaultMailbox;

constexpr const char* kPasswordPath = "IDMailboxParam|IDMbxPassword";
constexpr const char* kPromptModePath = "IDExternalMessageDelivery|IDPromptMode";
// 16 MiB, or 16,777,216 bytes, passed to the file read as its limit; a size up to this also fits
// the 32-bit lengths the memory stream takes.
constexpr size_t kMaxDefaultFile = 16u << 20;

CEncoderDecoder* Codec() {
    IMailboxHost* host = GetMailboxHost();
    return host ? host->GetEncoderDecoder() : nullptr;
}
_ADMIEX* AdminTable() {
    IMailboxHost* host = GetMailboxHost();
    return host ? host->GetAdminTable() : nullptr;
}

std::string DefaultMailboxPath() {
    IMailboxHost* host = GetMailboxHost();
    return host ? host->GetDataFilePath(kDefaultMailboxFile) : std::string();
}

// Reads the default mailbox file into `box`; false (box partly filled) when it
// cannot be read or parsed.
bool ReadDefaultMailboxFile(_MailboxParams& box) {
    // An empty path means that no host is registered or that it gave none; the read then fails and
    // the caller falls back.
    const std::string path = DefaultMailboxPath();
    std::vector<uint8_t> bytes;
    if (path.empty() || !platform::readFile(path, bytes, kMaxDefaultFile)) return false;
    CMemoryStream s(true, static_cast<uint32_t>(bytes.size()));
    if (s.IsNull()) return false;
    if (!bytes.empty() && s.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
    // Writing left the position at the end of the data; without the rewind the reads below would
    // start there.
    s.SeekToBegin();
    try {
        int32_t version = 0;
        s.ReadInt(version);
        // Trees are stored in the order 0, 2, 1, followed by the e-mail values. SaveDefaultMailbox
        // writes the same order, so the two must change together, or existing files would load
        // into the wrong trees.
        for (int t : {0, 2, 1})
            if (!box.tree[t].Load(s.GetStream())) return false;
        if (s.Read(box.emailValues, sizeof box.emailValues) != sizeof box.emailValues) return false;
    } catch (int) {
        return false;
    }
    return true;
}

void ResetMailbox(_MailboxParams& box) {
    box.isNew = 0;
    box.changed = 0;
    std::memset(box.emailValues, 0, sizeof box.emailValues);
    // Without a template this copies nothing and leaves the record as it was.
    CopyMailboxTemplateRecord(box.record);
}

std::string ValueText(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString(true).str() : std::string();
}

}  // namespace

// Builds and decodes into a separate object, so a failure at any step leaves the previous template
// in place. A null record drops the template and counts as success.
bool SetMailboxTemplateRecord(const unsigned char* record) {
    if (!record) {
        g_templateMailbox.reset();
        return true;
    }
    CEncoderDecoder* codec = Codec();
    if (!codec) return false;
    std::unique_ptr<_MailboxParams> box(new (std::nothrow) _MailboxParams);
    if (!box) return false;
    // The trees must exist before decoding, because the decoder is handed the mailbox to fill in;
    // this call leaves the raw record alone, which is copied next.
    InitMailboxParamsFromDefaults(box.get(), 0);
    // The length follows the current record layout, so `record` must hold at least that many
    // bytes. The same layout code is given to the decoder.
    const size_t size = static_cast<size_t>(RecordSize(RecordLayoutCode()));
    std::memcpy(box->record, record, size);
    if (codec->DecodeMailboxParameters(TMailboxRecord(box->record, RecordLayoutCode()), box.get()) != 1) return false;
    g_templateMailbox = std::move(box);
    return true;
}

unsigned char* CopyMailboxTemplateRecord(unsigned char* destination) {
    if (!g_templateMailbox || !destination) return nullptr;
    // Copies the whole record buffer whatever the current layout's length, so the destination
    // needs room for the full size of the field.
    std::memcpy(destination, g_templateMailbox->record, sizeof g_templateMailbox->record);
    return destination;
}

const _MailboxParams* GetTemplateMailbox() {
    return g_templateMailbox.get();
}

// Copies the shared default trees, so the mailbox can be edited without touching them. The raw
// record is not set here.
void InitMailboxParamsFromDefaults(_MailboxParams* mailbox, int32_t isNew) {
    if (!mailbox) return;
    mailbox->tree[0] = g_defaultMailboxTree;
    mailbox->tree[1] = g_defaultNotificationTree;
    mailbox->tree[2] = g_defaultCustomServiceTree;
    mailbox->isNew = isNew;
    mailbox->changed = 0;
    std::memset(mailbox->emailValues, 0, sizeof mailbox->emailValues);
}

// The pointer stays owned by this module; null means that memory ran out. The lock state is
// applied on each call, also to a default already held, so the last caller decides which fields
// are enabled.
_MailboxParams* LoadDefaultMailbox(bool lock) {
    // The default mailbox keeps the password the user gave it; a new one has
    // none (its file would otherwise carry a password nobody chose).
    if (g_defaultMailbox) {
        LockUniqueMailboxFields(g_defaultMailbox->tree[0], lock);
        return g_defaultMailbox.get();
    }
    std::unique_ptr<_MailboxParams> box(new (std::nothrow) _MailboxParams);
    if (!box) return nullptr;
    ResetMailbox(*box);
    // Must be stored before the file is read: RetranslateMailboxTemplate(1) finds the default
    // through this global.
    g_defaultMailbox = std::move(box);
    _MailboxParams& d = *g_defaultMailbox;
    if (ReadDefaultMailboxFile(d)) {
        RetranslateMailboxTemplate(1);
        RetranslateMailboxTemplate(0);
        LockUniqueMailboxFields(d.tree[0], lock);
        return &d;
    }
    // A failed read may have filled some trees, so the fallback sets them again from the template
    // or from new trees.
    if (g_templateMailbox) {
        CopyMailboxParams(&d, g_templateMailbox.get());
    } else {
        d.tree[0] = CMailboxParamsTree();
        d.tree[1] = CNotificationDevicesTree();
        d.tree[2] = CPersonalCustomServiceTree();
        std::memset(d.emailValues, 0, sizeof d.emailValues);
    }
    SetupPromptModeNode(d.tree[0], nullptr);
    LockUniqueMailboxFields(d.tree[0], lock);
    SetMailboxPassword(d.tree[0], "");
    // The first 16-bit word of the administration table selects the delay; without the table the
    // delays stay as they are.
    if (const _ADMIEX* admi = AdminTable()) SetNoAnswerDelayDefaults(d.tree[1], GetLE16(admi->image));
    return &d;
}

bool SaveDefaultMailbox(const _MailboxParams* source) {
    // The values go to the file from a staged copy; the default held in
    // memory takes them only once the file holds them, so a failed save
    // leaves the default that new mailboxes get as it was.
    _MailboxParams* held = g_defaultMailbox.get();
    std::unique_ptr<_MailboxParams> staged;
    _MailboxParams* box = held;
    // A staged copy is needed when no default is held or when the values come from another
    // mailbox. With a null source, or the held default itself as source, the held values are
    // written directly.
    if (!held || (source && source != held)) {
        staged.reset(new (std::nothrow) _MailboxParams);
        if (!staged) return false;
        ResetMailbox(*staged);
        if (held && !CopyMailboxParams(staged.get(), held)) return false;
        if (source) {
            // Only the trees and the e-mail values are taken from the source; its raw record and
            // flags are not.
            for (int t : {0, 2, 1}) staged->tree[t] = source->tree[t];
            std::memcpy(staged->emailValues, source->emailValues, sizeof staged->emailValues);
        }
        box = staged.get();
    }
    CMemoryStream s(true, 0);
    if (s.IsNull()) return false;
    try {
        s.WriteInt(kDefaultMailboxFileVersion);
        for (int t : {0, 2, 1})
            if (!box->tree[t].Save(s.GetStream())) return false;
        if (s.Write(box->emailValues, sizeof box->emailValues) != sizeof box->emailValues) return false;
    } catch (int) {
        return false;
    }
    const std::string path = DefaultMailboxPath();
    if (path.empty()) return false;
    const std::vector<uint8_t> bytes = s.GetContent();
    // Mode 0600 limits the file to its owner, as tree 0 carries the mailbox password.
    if (!platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600)) return false;
    if (!held) {
        g_defaultMailbox = std::move(staged);
        held = g_defaultMailbox.get();
    } else if (box != held) {
        // Pointers to the held default stay valid: it takes the values.
        for (int t : {0, 2, 1}) held->tree[t] = box->tree[t];
        std::memcpy(held->emailValues, box->emailValues, sizeof held->emailValues);
    }
    held->isNew = 0;
    held->changed = 0;
    return true;
}

// 1 selects the default mailbox, other values the template; having none counts as success. False
// means that the administration table was not available, although the tree texts are already
// translated by then.
bool RetranslateMailboxTemplate(int which) {
    _MailboxParams* box = which == 1 ? g_defaultMailbox.get() : g_templateMailbox.get();
    if (!box) return true;
    for (auto& t : box->tree) t.TranslateTree();
    _ADMIEX* admi = AdminTable();
    if (!admi) return false;
    CParametersNode* node = box->tree[0].GetParameterNodeByID(kPromptModePath);
    // Remembered before the language list is set up again, then restored by index. If entry 3 was
    // selected and the new list has 2 entries, entry 0 is selected instead.
    const int selected =
        node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetSelectedEnum() : -1;
    SetupPromptModeNode(box->tree[0], admi->image + kGuidanceOffset);
    if (!node || !node->GetParameterDescriptor()) return true;
    CParameterDescriptor* d = node->GetParameterDescriptor();
    d->SetSelectedEnum(selected >= 0 && selected < d->GetEnumCount() ? selected : 0, true);
    return true;
}

// Also empties the shared default trees, so InitMailboxParamsFromDefaults hands out empty trees
// until they are built again.
void FreeMailboxGlobals() {
    g_defaultMailbox.reset();
    g_templateMailbox.reset();
    g_defaultMailboxTree.DeleteAllItems();
    g_defaultNotificationTree.DeleteAllItems();
    g_defaultCustomServiceTree.DeleteAllItems();
}

// Locking disables the fields that belong to one mailbox and blanks them, except the password and
// the distribution list members, which keep their values. Unlocking enables the fields but does
// not bring blanked values back.
void LockUniqueMailboxFields(CParametersTree& tree0, bool lock) {
    auto desc = [&](const std::string& path) -> CParameterDescriptor* {
        CParametersNode* node = tree0.GetParameterNodeByID(path.c_str());
        return node ? node->GetParameterDescriptor() : nullptr;
    };
    for (const char* path : {"IDMailboxParam|IDMailboxNo", "IDMailboxParam|IDMailboxExt"}) {
        CParameterDescriptor* d = desc(path);
        if (!d) continue;
        if (lock) {
            d->SetValue("");
            d->Disable(true, true);
        } else {
            d->Disable(false, false);
            d->Disable(false, true);
        }
    }
    for (const char* path : {"IDMailboxParam|IDMbxPassword", "IDMailboxParam|IDMailboxExt"})
        if (CParameterDescriptor* d = desc(path)) d->Disable(lock, true);
    for (const char* path : {"IDMailboxParam|IDMbxInterviewMbx", "IDAutoLogin|IDAlCID1", "IDAutoLogin|IDAlCID2",
                             "IDAutoLogin|IDAlDID", "IDAutoLogin|IDAlTrunk"}) {
        CParameterDescriptor* d = desc(path);
        if (!d) continue;
        d->Disable(lock, true);
        if (lock) d->SetValue("");
    }
    for (int n = 1; n <= 4; ++n)
        if (CParameterDescriptor* d = desc("IDPDL|IDPDLNo" + std::to_string(n) + "|IDPersonalDistributionListMembers"))
            d->Disable(lock, true);
}

// Clears text left in options that are not selected. With two options holding "12" and "34" and
// the first one on, "34" is cleared and the result is 1. Options already empty are not counted.
int EmptyNonCheckedRadioButtons(CParametersTree& tree0) {
    constexpr uint32_t kEditField = 0x1, kOptionButton = 0x4, kMemberList = 0x10;
    int emptied = 0;
    std::function<void(CParametersNode*)> walk = [&](CParametersNode* node) {
        for (; node; node = node->GetNextSibling()) {
            if (CParameterDescriptor* d = node->GetParameterDescriptor()) {
                const uint32_t kind = d->GetGenericAttributes();
                // Attributes 0x5 (option with an edit field) qualify; 0x15 does not, because the
                // member list bit excludes it.
                if ((kind & kOptionButton) && (kind & kEditField) && !(kind & kMemberList) &&
                    !(d->GetState() & ParamState::kOn) && !d->GetValueAsString().str().empty()) {
                    d->SetValue("");
                    ++emptied;
                }
            }
            walk(node->GetFirstChild());
        }
    };
    walk(tree0.GetRootItem());
    return emptied;
}

void SetupPromptModeNode(CParametersTree& tree0, const unsigned char* guidance) {
    CParametersNode* node = tree0.GetParameterNodeByID(kPromptModePath);
    CEncoderDecoder* codec = Codec();
    if (!node || !codec) return;
    unsigned char fallback[kGuidanceSize];
    if (!guidance) {
        if (_ADMIEX* admi = AdminTable()) {
            guidance = admi->image + kGuidanceOffset;
        } else {
            std::memset(fallback, 0xFF, sizeof fallback);
            // Zeroes one byte in each of ten 40-byte records, at offsets 32, 72 and so on up to
            // 392; the other bytes stay 0xFF.
            for (size_t r = 0; r < 10; ++r) fallback[40 * r + 32] = 0;
            guidance = fallback;
        }
    }
    // The codec reads the records and never writes them.
    codec->SetupLanguageNode(node, reinterpret_cast<guidance_inf*>(const_cast<unsigned char*>(guidance)), 0, 1, 1, 0);
}

void SetNoAnswerDelayDefaults(CParametersTree& tree1, uint16_t kind) {
    // Kinds 2 and 6 get 60, all others 30. The value goes to the first three devices at most; the
    // loop ends early when the tree has fewer.
    const int32_t value = kind == 2 || kind == 6 ? 60 : 30;
    CParametersNode* device = tree1.GetParameterNodeByID("IDNotifSchedule|IDDeviceNo1");
    for (int i = 0; i < 3 && device; ++i, device = tree1.GetNextSiblingItem(device)) {
        CParametersNode* delay = tree1.GetChild(device, 6);
        if (delay && delay->GetParameterDescriptor()) delay->GetParameterDescriptor()->SetValue(value);
    }
}

// True with an empty text means that no password is stored; false means that the node is missing
// or its stream could not be read. ApplyDefaultPassword relies on this difference.
bool GetMailboxPassword(const CParametersTree& tree0, std::string& password) {
    password.clear();
    CParametersNode* node = tree0.GetParameterNodeByID(kPasswordPath);
    if (!node || !node->GetParameterDescriptor()) return false;
    CMemoryStream* s = node->GetParameterDescriptor()->GetUserStream(false);
    if (!s) return true;
    try {
        int32_t version = 0;
        s->ReadInt(version).ReadString(password);
    } catch (int) {
        password.clear();
        return false;
    }
    return true;
}

// The password lives in the node's user stream, as a version followed by the text, not in its
// displayed value. GetMailboxPassword reads the two in the same order.
bool SetMailboxPassword(CParametersTree& tree0, const std::string& password) {
    CParametersNode* node = tree0.GetParameterNodeByID(kPasswordPath);
    if (!node || !node->GetParameterDescriptor()) return false;
    CMemoryStream* s = node->GetParameterDescriptor()->CreateUserStream();
    if (!s || s->IsNull()) return false;
    try {
        s->WriteInt(vpcodec::kMailboxPasswordStreamVersion).WriteString(password);
    } catch (int) {
        return false;
    }
    return true;
}

// Without `force`, a mailbox that has a password, or whose password cannot be read, is left alone.
void ApplyDefaultPassword(CParametersTree& tree0, bool force) {
    if (!force) {
        std::string current;
        if (!GetMailboxPassword(tree0, current) || !current.empty()) return;
    }
    IMailboxHost* host = GetMailboxHost();
    const CParametersTree* security = host ? host->GetSecurityTree() : nullptr;
    // Without security settings there is no default password: the mailbox
    // gets a blank one.
    const CParametersNode* choice = security ? security->GetParameterNodeByID("IDSubscriber|IDDefPassNewMbx") : nullptr;
    if (!choice || !choice->GetParameterDescriptor() || choice->GetParameterDescriptor()->GetSelectedEnum() != 0) {
        SetMailboxPassword(tree0, "");
        return;
    }
    const CParametersNode* group = security->GetParameterNodeByID("IDSubscriber|IDDefPasswd");
    CParametersNode* first = group ? security->GetChildItem(group) : nullptr;
    if (!first) return;
    int position = -1;
    const CParametersNode* on = security->GetRadioCheck(first, &position);
    // With no option checked the current password stays, unlike the blank one set above.
    if (!on) return;
    std::string password;
    // Option 0 uses its text as it is; option 1 appends the mailbox number, so "9" and mailbox 105
    // give "9105". The number must therefore be in the tree beforehand. Any other option gives a
    // blank password.
    if (position == 0)
        password = ValueText(on);
    else if (position == 1)
        password = ValueText(on) + GetMailboxNumberText(tree0);
    SetMailboxPassword(tree0, password);
}

}  // namespace mailboxes
