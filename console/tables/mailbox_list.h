// The console's mailboxes: every mailbox of the unit kept as its packed unit
// record, decoded into its three trees only while a CMailboxRef holds it.
//
// - The first reference decodes the record (from copies of the three default
//   trees); the last one encodes the trees back into the record and empties
//   them. Only the fields the trees changed are written: a mailbox held and
//   let go unedited keeps its record byte for byte, and values shown only
//   for display (the manager mailboxes' label and extension) never reach
//   it. An encode that fails there is reported to the host and the record
//   keeps what it held.
// - Field texts and searches of mailboxes nobody holds read the packed record
//   and decode nothing.
// - The list is used by one thread at a time; only the use counts are atomic.
//   RemoveAt, Clear, CopyFrom and loading must not run while a reference to
//   one of its mailboxes is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/mailbox.h"
#include "console/schema/mailbox_lookup.h"
#include "core/codec/records.h"
#include "outside/templates/paramset.h"
#include "outside/templates/paramtree.h"

class CEncoderDecoder;

// The administration table's mailbox-number record: the number length and the
// message-manager and system-manager mailbox numbers (3 packed BCD bytes each).
struct ManagerNumberRecord {
    unsigned char numberLength = 0;
    unsigned char messageManager[3] = {0xFF, 0xFF, 0xFF};
    unsigned char systemManager[3] = {0xFF, 0xFF, 0xFF};
};
static_assert(sizeof(ManagerNumberRecord) == 7);

namespace mailboxes {

// Offset of the manager number record in the administration table (1.x layouts).
inline constexpr std::size_t kManagerRecordOffset = 6770;
// Offset of the ten guidance records in the administration table.
inline constexpr std::size_t kGuidanceOffset = 3360;
inline constexpr std::size_t kGuidanceSize = 400;
// Most mailboxes the unit's table holds.
inline constexpr int kMaxMailboxes = 1024;

// What the mailbox model needs of the console around it: the codec, the
// active document's administration table and security settings, and where
// problems are reported. The document installs itself with SetMailboxHost.
class IMailboxHost {
public:
    virtual ~IMailboxHost() = default;
    // The codec; null when the core has none.
    virtual CEncoderDecoder* GetEncoderDecoder() = 0;
    // The active document's administration table; null without a document.
    virtual _ADMIEX* GetAdminTable() = 0;
    // The active document's manager numbers; null when it has none.
    virtual const ManagerNumberRecord* GetManagerNumbers() { return nullptr; }
    // The active document's system security tree; null when none is at hand.
    virtual const CParametersTree* GetSecurityTree() { return nullptr; }
    // The full path of a file in the data folder.
    virtual std::string GetDataFilePath(const std::string& name) = 0;
    // A held mailbox whose edits could not be encoded into its record; the
    // record keeps its previous content.
    virtual void ReportEncodeFailure(const std::string& mailboxNumber) = 0;
};

// The host the model uses (null: none; every operation then fails as without
// a codec and a document).
void SetMailboxHost(IMailboxHost* host);
IMailboxHost* GetMailboxHost();

// The layout code of the records (that of the host's administration table; 20
// without one) and the size of one record in it.
unsigned char RecordLayoutCode();
int RecordSize(unsigned char layoutCode);

// The three default trees every first decode starts from.
extern CParametersTree g_defaultMailboxTree;
extern CParametersTree g_defaultNotificationTree;
extern CParametersTree g_defaultCustomServiceTree;
// Fills the three default trees from the tree builders (at start-up and after
// a change of the user-interface language).
void InitMailboxDefaultTrees();
// After a language change: the default trees take the new language's texts
// and prompt modes (guidance records as for SetupPromptModeNode), so every
// mailbox decoded afterwards shows the new language.
void RetranslateMailboxGlobals(const unsigned char* guidance);
// The longest remote call-forwarding number the unit's PBX takes (24 or 16):
// the two number nodes of the default mailbox tree get it as their maximum
// length, now and whenever the default trees are filled again, so every
// mailbox decoded afterwards has it.
void SetRemoteCallFwdNumberLength(int length);
int GetRemoteCallFwdNumberLength();
// Sets the two remote call-forwarding numbers' maximum length in a mailbox
// tree; false when a node is missing.
bool ApplyRemoteCallFwdNumberLength(CParametersTree& tree, int length);

}  // namespace mailboxes

struct MailboxEntry {
    std::unique_ptr<_MailboxParams> params;
    std::atomic<int32_t> useCount{0};
    // While the mailbox is held: the record as its freshly decoded trees
    // encode (null when that encode failed). The last release writes into
    // the record only the fields whose encoding differs from it, so fields
    // nobody edited keep their bytes, whatever form the unit stored them in.
    std::unique_ptr<unsigned char[]> decodedForm;
    // A value the trees show in place of the record's (the manager
    // mailboxes' label and emptied extension): while a node still holds the
    // shown text, the real one goes back before the trees are encoded.
    struct ShownValue {
        bool set = false;
        std::string shown, real;
    };
    ShownValue shownFirstName, shownExtension;
    // Number, extension and password fixed by whoever made the mailbox (the
    // quick setup's mailboxes for the PBX's extensions): every decode shows
    // them disabled. Not carried by CopyFrom.
    bool identityLocked = false;
};

class CMailboxRef {
public:
    CMailboxRef() = default;
    explicit CMailboxRef(MailboxEntry* entry) { Attach(entry); }
    CMailboxRef(const CMailboxRef& other) { Attach(other.m_entry); }
    CMailboxRef& operator=(const CMailboxRef& other);
    virtual ~CMailboxRef() { Release(); }

    // On an empty reference only. A null entry succeeds and stays empty; FALSE
    // when there is no codec or the record does not decode.
    bool Attach(MailboxEntry* entry);
    void Release();
    _MailboxParams* GetParams() const { return m_entry ? m_entry->params.get() : nullptr; }
    _MailboxParams* GetParamsUnchecked() const { return m_entry->params.get(); }
    bool IsNull() const { return m_entry == nullptr; }

private:
    MailboxEntry* m_entry = nullptr;
};

// A mailbox field that lost a number when mailboxes were deleted: the
// mailbox's number, the field as the mailbox's sheet names it, the deleted
// number it held and what it holds now (empty: nothing).
struct ClearedMailboxReference {
    std::string mailbox;
    std::string field;
    std::string named;
    std::string now;
};

// One line for the user: which mailbox, which field, what it held.
std::string DescribeClearedMailboxReference(const ClearedMailboxReference& reference);

class CMailboxList : public CParameterSet, public schema::IMailboxLookup {
public:
    // Field numbers of GetFieldText.
    enum Field {
        kNumber = 0,
        kExtension,
        kInterviewMailbox,
        kCoveringExtension,
        kClassOfService,
        kAllCallsTransfer,
        kAutoForwardNumber,
        kAutoLoginExtension,
        kCallerId1,
        kCallerId2,
        kDid,
        kTrunk,
        kFirstName,
        kLastName,
    };
    static_assert(int{kNumber} == int{kLookupNumber} && int{kExtension} == int{kLookupExtension} &&
                  int{kInterviewMailbox} == int{kLookupInterviewMailbox} &&
                  int{kAllCallsTransfer} == int{kLookupAllCallsTransfer});

    CMailboxList();
    ~CMailboxList() override;
    CMailboxList(const CMailboxList&) = delete;
    CMailboxList& operator=(const CMailboxList&) = delete;

    int GetCount() const override { return static_cast<int>(m_entries.size()); }
    // The mailbox at the index, decoded and prepared: its number locked, the
    // manager mailboxes and the class-of-service 63/64 mailboxes set up. An
    // empty reference when the index is out of range or the set-up fails.
    CMailboxRef GetAt(int index, const ManagerNumberRecord* managers = nullptr);
    _MailboxParams* GetParamsAt(int index) const;

    // Takes the mailbox over (after encoding its trees when it has any).
    // Throws VMUserException without a codec, a document or when the encode
    // fails (the mailbox stays the caller's).
    void AddMailbox(std::unique_ptr<_MailboxParams>&& params, CMailboxRef* ref = nullptr);
    // From now on the mailbox at the index shows its number, extension and
    // password as not editable, however often it is decoded again.
    void LockIdentity(int index);
    // Adds a unit record (RecordSize bytes) over a copy of the template record.
    bool AddFromRecord(const unsigned char* record);
    // Replaces the list by `count` consecutive unit records. `guidance` (the
    // administration table's guidance records, or null) refreshes the prompt
    // modes of the default tree. `progress` (may be null) gets done and total.
    bool LoadFromTable(const unsigned char* records, int count, const unsigned char* guidance,
                       void (*progress)(int done, int total, void* data) = nullptr, void* data = nullptr);
    void RemoveAt(int index);
    void Clear() override { Clear(0); }
    void Clear(int32_t unused);
    void CopyFrom(const CMailboxList& other);
    int SetAllFlags(int32_t isNew, int32_t changed);
    int Serialize(IStream* stream, int save) override;

    // Field texts and searches (without decoding what nobody holds).
    std::string GetFieldText(int index, int field) override;
    int FindByField(const std::string& text, int field) override;
    int FindByNumber(const std::string& text) { return FindByField(text, kNumber); }
    int FindByExtension(const std::string& text) { return FindByField(text, kExtension); }
    int FindByInterviewMailbox(const std::string& text) { return FindByField(text, kInterviewMailbox); }
    int FindByCoveringExtension(const std::string& text) { return FindByField(text, kCoveringExtension); }
    std::string FindCos63Mailbox(int* index = nullptr) { return FindCosMailbox(63, index); }
    std::string FindCos64Mailbox(int* index = nullptr) override { return FindCosMailbox(64, index); }

    // Mailbox-number references (deleting mailboxes, lengthening numbers). Each
    // visits every mailbox through a reference, sets the changed flag of each
    // mailbox it changes and returns 0, or -1 when a mailbox lacks an expected
    // node or a member list cannot be read or written (the walk stops there).
    // With cleared given, every field emptied or member removed is added to it.
    int PurgeDeletedNumbers(const std::vector<uint32_t>& numbers,
                            std::vector<ClearedMailboxReference>* cleared = nullptr);
    int ClearCustomServiceTargets(uint32_t number);
    int ClearCustomServiceTargets(std::vector<uint32_t>& numbers,  // sorts the list
                                  std::vector<ClearedMailboxReference>* cleared = nullptr);
    int ExtendReferencedNumbers(int newLength, const std::string& messageManager = {},
                                const std::string& systemManager = {});
    // The per-mailbox step of ExtendReferencedNumbers on one held mailbox.
    static int ExtendReferencedNumbers(_MailboxParams* mailbox, int newLength, const std::string& messageManager = {},
                                       const std::string& systemManager = {});

    static bool SetupManagerMailbox(_MailboxParams* mailbox, int manager);

    // After a language change: every decoded mailbox's trees take the new
    // language's texts; prompt modes are refilled, keeping their choice.
    void RetranslateHeld();

    // The remote call-forwarding number length for every mailbox: the default
    // tree for the mailboxes decoded later, the trees of the mailboxes held now.
    // False when a tree lacks the nodes.
    bool SetRemoteCallFwdNumberLength(int length);

private:
    std::string RecordFieldText(const _MailboxParams& params, int field) const;
    std::string FindCosMailbox(int cos, int* index);
    template <class Step>
    int WalkMailboxes(Step step);

    std::vector<std::unique_ptr<MailboxEntry>> m_entries;
};

// Value texts of the decoded tree 0 of a held mailbox.
std::string GetMailboxNumberText(const CParametersTree& tree);
std::string GetMailboxExtensionText(const CParametersTree& tree);
std::string GetMailboxFirstNameText(const CParametersTree& tree);
std::string GetMailboxLastNameText(const CParametersTree& tree);
std::string GetMailboxCosText(const CParametersTree& tree);
std::string GetMailboxInterviewMailboxText(const CParametersTree& tree);
std::string GetMailboxCoveringExtText(const CParametersTree& tree);
std::string GetMailboxAllCallsTransferText(const CParametersTree& tree);
std::string GetMailboxAutoFwdNumberText(const CParametersTree& tree);
std::string GetMailboxAutoLoginExtText(const CParametersTree& tree);
std::string GetMailboxAutoLoginCid1Text(const CParametersTree& tree);
std::string GetMailboxAutoLoginCid2Text(const CParametersTree& tree);
std::string GetMailboxAutoLoginDidText(const CParametersTree& tree);
std::string GetMailboxAutoLoginTrunkText(const CParametersTree& tree);

// Disables what the unit does not let the class-of-service 63 (message
// manager) and 64 (system manager) mailboxes use. FALSE when a node is missing.
bool DisableMessageManagerGroups(CParametersTree& tree);
bool DisableSystemManagerGroups(CParametersTree& tree);

// True when two forms of one mailbox encode into the same unit record (each
// over its own record): nothing the unit would store differs. False when
// either encode fails or there is no codec.
bool MailboxesEncodeAlike(_MailboxParams& a, _MailboxParams& b);
