// The system-parameter set (table group 4): the thirteen trees of the system
// part of the administration table, the local area codes of the four caller-ID
// modify tables, the mailbox and extension groups, the system caller-name
// announcements and the 64 trunk groups; their stream form and lookups.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <map>
#include <vector>

#include "core/codec/admin.h"
#include "core/codec/defaults.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "outside/templates/paramset.h"
#include "outside/templates/paramtree.h"

namespace schema {
inline constexpr int kSystemTreeCount = 13;
inline constexpr int kLanguageTreeCount = 10;
inline constexpr int kLocalAreaTables = 4;
inline constexpr int kLocalAreaEntries = 10;
inline constexpr int kTrunkGroupCount = 64;
inline constexpr int kMaxSystemGroups = 20;
inline constexpr int kMaxGroupMembers = 100;
inline constexpr int kMaxCallerNameAnnouncements = 200;
}  // namespace schema

// _LocalAreaCallCode / _LocalAreaCodeVector are the codec's (code, its length,
// the digits to remove in `flag`, the additional digits in `second` and their
// count), so the set hands its records to the codec as they are.

// _SystemParameters is the codec's record: trees[13] (0 the main tree, 1 the
// translation tables, 2 the VPS port extensions, 3..12 the select-language
// trees of prompt-language entries 1..10) and codes[4], the local area codes
// of the four caller-ID modify tables.

// One mailbox group or extension group: the codec's group record (name,
// number, member list, value1 = the slot 0..19 in the unit's table or -1,
// value2 = the change mark).
using CSystemGroup = _Group;
void SetGroupName(CSystemGroup& group, const std::string& name);      // cut to the field
void SetGroupNumber(CSystemGroup& group, const std::string& number);  // cut to the field

// One system caller-name announcement: the codec's record (number, name,
// slot = the entry 0..199 in the unit's table or -1, value = the change mark).

class CSystemParameters : public CParameterSet {
public:
    // Clear mask bits (also the document's system-parameter change mask).
    enum : unsigned {
        kMailboxGroups = 1,
        kExtensionGroups = 2,
        kCallerNames = 4,
        kTrees = 8,
    };

    CSystemParameters();
    ~CSystemParameters() override;
    CSystemParameters(const CSystemParameters&) = delete;
    CSystemParameters& operator=(const CSystemParameters&) = delete;

    // save != 0 writes the set, save == 0 reads it; 1 on success, 0 on failure
    // (a short or corrupt stream, a failed tree load or save).
    int Serialize(IStream* stream, int save) override;
    using CParameterSet::Clear;
    void Clear(unsigned mask);
    // Copies `other` completely through a memory stream; throws the int -1 when
    // it cannot be saved or the copy cannot be loaded.
    CSystemParameters& Assign(CSystemParameters& other);

    // Trees.
    _SystemParameters& GetRecord() { return m_record; }
    CParametersTree& GetMainTree() { return m_record.trees[0]; }
    CParametersTree& GetTranslationTablesTree() { return m_record.trees[1]; }
    CParametersTree& GetVpsPortExtensionTree() { return m_record.trees[2]; }
    CParametersTree& GetSelectLanguageTree(int entry) { return m_record.trees[3 + entry]; }  // 0..9
    CParametersTree& GetTrunkGroupTree(int index) { return (*m_trunkGroups)[index]; }        // 0..63
    _LocalAreaCallCode& GetLocalAreaCode(int table, int entry) { return m_record.codes[table].codes[entry]; }
    void ResetLocalAreaCodes();

    // Groups and announcements (the set owns them).
    int GetMailboxGroupCount() const { return static_cast<int>(m_mailboxGroups.size()); }
    CSystemGroup* GetMailboxGroup(int i) const { return At(m_mailboxGroups, i); }
    int GetExtensionGroupCount() const { return static_cast<int>(m_extensionGroups.size()); }
    CSystemGroup* GetExtensionGroup(int i) const { return At(m_extensionGroups, i); }
    int GetCallerNameCount() const { return static_cast<int>(m_callerNames.size()); }
    _SysCallerNameAnnouncement* GetCallerName(int i) const { return At(m_callerNames, i); }
    CSystemGroup* AddMailboxGroup(std::unique_ptr<CSystemGroup> group);
    CSystemGroup* AddExtensionGroup(std::unique_ptr<CSystemGroup> group);
    _SysCallerNameAnnouncement* AddCallerName(std::unique_ptr<_SysCallerNameAnnouncement> entry);
    // Delete the item at the index and remember its slot for the next encoding.
    bool DeleteMailboxGroup(int i);
    bool DeleteExtensionGroup(int i);
    bool DeleteCallerName(int i);
    // Remember a member slot removed from the group in `groupSlot`.
    void RecordRemovedMailboxGroupMember(int groupSlot, int memberSlot);
    void RecordRemovedExtensionGroupMember(int groupSlot, int memberSlot);
    // Replaces the removed member slots of the mailbox group in `groupSlot`
    // (slots outside the member range are left out).
    void SetRemovedMailboxGroupMembers(int groupSlot, const std::vector<int>& memberSlots);
    // Remember a slot whose item was deleted from a copy of this set (the
    // group pages edit a copy; the deletions wait here for the next encoding).
    // With the deleted item's number: an item of that number found in the
    // slot at the next encoding is the same one (its deletion was taken
    // back), and the slot keeps its recorded label.
    void RecordDeletedMailboxGroup(int slot, const std::string& number = {});
    void RecordDeletedExtensionGroup(int slot, const std::string& number = {});
    void RecordDeletedCallerName(int slot, const std::string& number = {});

    // Deletion bookkeeping until the next encoding.
    const std::vector<int32_t>& DeletedMailboxGroups() const { return m_deletedMailboxGroups; }
    const std::vector<int32_t>& DeletedExtensionGroups() const { return m_deletedExtensionGroups; }
    const std::vector<int32_t>& DeletedCallerNames() const { return m_deletedCallerNames; }
    const std::vector<int32_t>& RemovedMailboxGroupMembers(int slot) const { return m_removedMailboxMembers[slot]; }
    const std::vector<int32_t>& RemovedExtensionGroupMembers(int slot) const { return m_removedExtensionMembers[slot]; }

    // Lookups by exact text.
    int FindMailboxGroup(const std::string& number) const;
    int FindExtensionGroup(const std::string& number) const;
    // A group number: -1, the group's index through `group`. A member's
    // extension: the member's position, -1 through `group`. Nothing: -1, -1.
    int FindInExtensionGroups(const std::string& text, int* group = nullptr) const;
    int IsExtensionGroupMember(const std::string& extension) const;
    int FindCallerNameAnnouncement(const std::string& number) const;

    // Brings the set in line with the existing mailboxes: mask 8 clears a fax
    // manager mailbox that no longer exists, mask 1 removes vanished members from
    // the mailbox groups (with drop, a group left empty is deleted and its slot
    // remembered). 0, or -1 when the fax manager node is missing.
    int RemoveMissingMailboxes(const std::vector<int32_t>& existing, unsigned mask, int drop);
    // Lengthens the mailbox numbers the set holds to `length` digits (mask 8: the
    // fax manager mailbox and the maximum extension length; mask 1: the mailbox
    // groups and their members). `manager1`/`manager2` are the manager mailbox
    // numbers that get their special forms. 0, or -1 when a node is missing.
    int ChangeNumberLength(int length, unsigned mask, const char* manager1 = nullptr, const char* manager2 = nullptr);

    // Moving the set to and from the unit's tables through the codec. Each
    // returns 1 or 0. The group and announcement decoders replace the items of
    // their kind and empty that kind's bookkeeping; the encoders first clear the
    // slots of deleted items and removed members, then write every item into the
    // entry of its slot, append the cleared slots to `cleared` and empty the
    // bookkeeping.
    // The thirteen trees and the local area codes from the administration table,
    // then the two ranges of the voice-system type `systemType` in the names.
    int DecodeTrees(CEncoderDecoder& codec, _ADMIEX* admi, int systemType);
    int EncodeTrees(CEncoderDecoder& codec, _ADMIEX* admi);
    int DecodeTrunkGroups(CEncoderDecoder& codec, tgo_grp_tbl* table);
    int EncodeTrunkGroups(CEncoderDecoder& codec, tgo_grp_tbl* table);
    int DecodeMailboxGroups(CEncoderDecoder& codec, TMailboxGroupTable table);
    int EncodeMailboxGroups(CEncoderDecoder& codec, TMailboxGroupTable table, std::vector<int32_t>& cleared);
    int DecodeExtensionGroups(CEncoderDecoder& codec, ext_grp_lst_inf* table);
    int DecodeCallerNameAnnouncements(CEncoderDecoder& codec, sys_cid_name_inf* table);
    int EncodeCallerNameAnnouncements(CEncoderDecoder& codec, sys_cid_name_inf* table, std::vector<int32_t>& cleared);
    int EncodeExtensionGroups(CEncoderDecoder& codec, ext_grp_lst_inf* table, std::vector<int32_t>& cleared);
    // Refills the six prompt-language lists of the main tree from the unit's
    // guidance record (keeping the selections the codec can match); 0 when a
    // node is missing or the codec refuses.
    int SetupLanguageNodes(CEncoderDecoder& codec, guidance_inf* guidance);

    // Rename Retry Times and rewrite the range in the Busy Delay name for the
    // voice-system type 0..12 (any other type leaves the names unchanged).
    void SetRetryTimesRange(int systemType);
    void SetBusyDelayRange(int systemType);

    // While 1, streaming a group clears its change mark and its members'.
    int32_t m_resetChangeMarks = 1;

private:
    template <typename T>
    static T* At(const std::vector<std::unique_ptr<T>>& v, int i) {
        return i >= 0 && i < static_cast<int>(v.size()) ? v[i].get() : nullptr;
    }
    void SerializeGroups(IStream* stream, std::vector<std::unique_ptr<CSystemGroup>>& groups, bool save);
    int DecodeGroups(CEncoderDecoder& codec, unsigned char* table, bool mailbox, unsigned char version);
    int EncodeGroups(CEncoderDecoder& codec, unsigned char* table, bool mailbox, unsigned char version,
                     std::vector<int32_t>& cleared);
    void SerializeCallerNameAnnouncements(CMemoryStream& stream, bool save);
    void SerializeLocalAreaCodes(CMemoryStream& stream, bool save);
    void ResetMainTree();

    _SystemParameters m_record;
    std::vector<std::unique_ptr<CSystemGroup>> m_mailboxGroups;
    std::vector<std::unique_ptr<CSystemGroup>> m_extensionGroups;
    std::vector<std::unique_ptr<_SysCallerNameAnnouncement>> m_callerNames;
    std::unique_ptr<std::array<CParametersTree, schema::kTrunkGroupCount>> m_trunkGroups;
    // The trunk group table as last decoded, and as its groups encoded then.
    std::vector<uint8_t> m_trunksRead;
    std::vector<uint8_t> m_trunksUntouched;
    std::vector<int32_t> m_deletedMailboxGroups;
    std::vector<int32_t> m_deletedExtensionGroups;
    std::array<std::vector<int32_t>, schema::kMaxSystemGroups> m_removedMailboxMembers;
    std::array<std::vector<int32_t>, schema::kMaxSystemGroups> m_removedExtensionMembers;
    std::vector<int32_t> m_deletedCallerNames;
    // The numbers of the items deleted from their slots (mailbox groups,
    // extension groups, caller names), until the next encoding.
    std::array<std::map<int32_t, std::string>, 3> m_deletedNumbers;
    bool DeletionTakenBack(int kind, int32_t slot, const std::string& numberNow) const;
};

// Fills the thirteen trees of a record with their defaults.
void BuildDefaultSystemParameterTrees(_SystemParameters& record);

namespace schema {
// Where a main tree built without a document finds the active document's
// unit: the source runs `setup` with the document's codec and guidance record
// and returns its result, or returns 0 when there is no document to ask (none
// active, none with a unit's table, or not asked from this thread). The
// document layer installs it; without one no document is found.
using LanguageSetup = std::function<int(CEncoderDecoder& codec, guidance_inf* guidance)>;
using ActiveLanguageSource = std::function<int(const LanguageSetup& setup)>;
void SetActiveLanguageSource(ActiveLanguageSource source);
// Fills the six prompt-language lists of a main tree from the guidance record
// (the primary language, then the language node of each of the five further
// language groups); 0 when a node is missing or the codec refuses.
int SetupLanguageNodes(CParametersTree& mainTree, CEncoderDecoder& codec, guidance_inf* guidance);
// The same from the active document; 0 without one.
int SetupLanguageNodes(CParametersTree& mainTree);

// The retry-times and busy-delay ranges of a voice-system type; false for a
// type outside 0..12.
bool RetryTimesRange(int systemType, int& minimum, int& maximum);
bool BusyDelayRange(int systemType, int& minimum, int& maximum);
// Deletes every member whose mailbox number, read as a decimal integer, is not
// in `existing` (the members of vanished mailboxes); returns how many.
int RemoveMissingMembers(CMemberRecordList& list, const std::vector<int32_t>& existing);
// Lengthens a mailbox number to `length` digits: `special1` becomes length-1
// nines and an 8, `special2` length nines, any other number gets zeros
// appended. False (text unchanged) for an empty text or one not shorter.
bool ExtendNumberDigits(std::string& number, int length, const char* special1 = nullptr,
                        const char* special2 = nullptr);
}  // namespace schema
