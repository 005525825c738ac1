// The logic of the three group tabs of the system parameter page: mailbox
// groups, extension groups and system caller-name announcements. Each edits
// the system parameter page's working copy of the system parameters; the
// slots of deleted items and removed members go straight into the document's
// own set (its writers clear those slots on the unit), since the working copy
// is replaced when it is copied back on apply.
//
// Every command answers with a text to show (empty: done); the widgets show
// it in a message box and keep their state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/schema/system_parameters.h"

class CParametersTree;
namespace schema {
class IMailboxLookup;
}

namespace groups {

inline constexpr int kMaxGroups = schema::kMaxSystemGroups;
inline constexpr int kMaxMembers = schema::kMaxGroupMembers;
inline constexpr int kMaxCallerNames = schema::kMaxCallerNameAnnouncements;

// Table positions in use, with a first-free search.
template <class T>
class CIndexMap {
public:
    bool Add(int index, T* object) { return m_map.emplace(index, object).second; }
    bool Remove(int index) { return m_map.erase(index) > 0; }
    void RemoveAll() { m_map.clear(); }
    T* Find(int index) const {
        auto it = m_map.find(index);
        return it == m_map.end() ? nullptr : it->second;
    }
    int Count() const { return static_cast<int>(m_map.size()); }
    // The lowest free index from start on; -1 when none is below limit.
    int FirstFree(int start, int limit) const {
        auto it = m_map.find(start);
        if (it == m_map.end()) return start < limit ? start : -1;
        int last = start;
        for (++it; it != m_map.end() && it->first == last + 1; ++it) last = it->first;
        return last + 1 < limit ? last + 1 : -1;
    }

private:
    std::map<int, T*> m_map;
};

// What the group tabs use of the document and of their host page.
struct GroupPageContext {
    CSystemParameters* working = nullptr;   // the system parameter page's copy
    CSystemParameters* document = nullptr;  // the document's set: deletion bookkeeping
    schema::IMailboxLookup* mailboxes = nullptr;
    // The document's service tree (operator day extension, alternate
    // extensions); may be null. When `serviceTreeOf` is set, it gives the
    // tree at each check instead.
    const CParametersTree* serviceTree = nullptr;
    std::function<const CParametersTree*()> serviceTreeOf;
    // Marks the document modified and sets a group-4 dirty bit.
    std::function<void(uint32_t bits)> markChanged;
    // The unit's mailbox-number length (2 to 5); 0 leaves it unchecked.
    int mailboxNumberLength = 0;
};

// The alternate extensions of the automated attendant in a service tree;
// false when the node's list cannot be read (no list: true, empty).
bool ReadAlternateExtensions(const CParametersTree* serviceTree, std::vector<std::string>& out);
// The operator's day-service extension; empty when the node is missing.
std::string OperatorDayExtension(const CParametersTree* serviceTree);

// A group name may not hold "~", "^" or "\".
bool GroupNameAllowed(const std::string& name);

// The logic of the mailbox-group and extension-group tabs; rows are the
// groups' positions in the working copy.
class GroupTabLogic {
public:
    GroupTabLogic(GroupPageContext context, bool extensionGroups);
    virtual ~GroupTabLogic() = default;

    // Enters the groups' table positions (first showing).
    void Fill();
    int Count() const;
    CSystemGroup* Group(int row) const;
    bool extensionGroups() const { return m_extension; }
    int MailboxNumberLength() const { return m_context.mailboxNumberLength; }
    const CSystemParameters* Working() const { return m_context.working; }

    // Add: the limit text when no more groups may be added.
    std::string AddLimitText() const;
    // The dialog check of a number and name; editedRow -1 while adding.
    // `notice` (when given) gets what is to be said though the values are
    // taken: an alternate-extension list that cannot be read.
    std::string CheckGroupDialog(const std::string& number, const std::string& name, int editedRow,
                                 std::string* notice = nullptr) const;
    // Adds a group (checked before); returns its row, -1 when refused.
    int AddGroup(const std::string& number, const std::string& name, std::string* error = nullptr);
    std::string EditGroup(int row, const std::string& number, const std::string& name);
    void DeleteGroups(std::vector<int> rows);
    // The host page applied: the groups added so far are on their way to the
    // unit and keep their slots.
    void Applied();

    // Members. A member row is the record's position in the group's list.
    std::string MemberAddLimitText(int row) const;
    void DeleteMembers(int row, std::vector<int> memberRows);

    // The check before the host page applies; the first failure's text.
    // failedRow/failedMember name the rows to select (-1 when none).
    virtual std::string ValidateBeforeApply(int* failedRow = nullptr, int* failedMember = nullptr) const = 0;

protected:
    void Changed() const;
    uint32_t DirtyBit() const;
    void RecordDeletedGroup(int slot, const std::string& number);
    void RecordRemovedMember(int groupSlot, int memberSlot);
    const char* Key(const char* mailboxKey, const char* extensionKey) const {
        return m_extension ? extensionKey : mailboxKey;
    }

    // The service tree the checks read now.
    const CParametersTree* ServiceTree() const {
        return m_context.serviceTreeOf ? m_context.serviceTreeOf() : m_context.serviceTree;
    }
    GroupPageContext m_context;
    bool m_extension;
    CIndexMap<CSystemGroup> m_map;
};

class MailboxGroupsLogic : public GroupTabLogic {
public:
    explicit MailboxGroupsLogic(GroupPageContext context) : GroupTabLogic(std::move(context), false) {}

    // The members as the subscriber directory left them: records kept by
    // their mailbox numbers keep their slots, removed ones that came from the
    // unit have their slots recorded, the others are new.
    void SetMembers(int row, const std::vector<std::string>& mailboxNumbers);
    // The members of the group in `row` as the unit holds them: the
    // document's own group of the same number; null for a group added here.
    const CMemberRecordList* UnitMembers(int row) const;
    // The members the subscriber directory settled (slots given, new ones
    // marked). For a group on the unit, the slots the directory reports as
    // removed become the group's removed-member slots.
    void SetDirectoryMembers(int row, const CMemberRecordList& members, const std::vector<int>& removedSlots);
    // The members list's cells: 0 the number, 1 extension, 2 last name,
    // 3 first name, looked up in the mailbox list (the not-found text when
    // no mailbox has the number).
    std::string MemberCell(int row, int member, int column) const;
    // Column 0 sorts the group's records by number; the others do not sort.
    bool SortMembers(int row, int column, bool ascending);
    // Mailboxes were deleted: members of those numbers go, and so does a
    // group left without members. Returns how many groups went.
    int OnMailboxesDeleted(const std::vector<uint32_t>& numbers);
    std::string ValidateBeforeApply(int* failedRow = nullptr, int* failedMember = nullptr) const override;
};

class ExtensionGroupsLogic : public GroupTabLogic {
public:
    explicit ExtensionGroupsLogic(GroupPageContext context) : GroupTabLogic(std::move(context), true) {}

    // The extensions that cannot be added, each with its reason text: the
    // mailboxes' extensions, the operator's day extension, every group's
    // number and every member.
    struct Reserved {
        std::string extension;
        std::string reason;
    };
    std::vector<Reserved> ReservedExtensions() const;
    // The quick search of the member dialog: the first row whose extension
    // begins with the text; -1 for an empty text or no match.
    static int QuickSearch(const std::vector<Reserved>& rows, const std::string& text);
    // The member dialog's check of a typed extension (blanks around it are
    // removed into `cleaned`).
    std::string CheckMemberExtension(const std::string& typed, std::string* cleaned = nullptr) const;
    // Adds a member (checked); returns its position, -1 when refused.
    int AddMember(int row, const std::string& extension, std::string* error = nullptr);
    std::string ValidateBeforeApply(int* failedRow = nullptr, int* failedMember = nullptr) const override;
};

// The system caller-name announcements tab; rows are the entries' positions.
class CallerNamesLogic {
public:
    explicit CallerNamesLogic(GroupPageContext context);

    void Fill();
    int Count() const;
    _SysCallerNameAnnouncement* Entry(int row) const;
    const CSystemParameters* Working() const { return m_context.working; }
    std::string AddLimitText() const;
    // Number: digits, 1 to 20; description up to 20 characters; a number
    // already present (other than the edited row's) is refused.
    std::string CheckEntry(const std::string& number, const std::string& description, int editedRow) const;
    int AddEntry(const std::string& number, const std::string& description, std::string* error = nullptr);
    std::string EditEntry(int row, const std::string& number, const std::string& description);
    void DeleteEntries(std::vector<int> rows);
    // An entry added since the last apply (the edit dialog's flag).
    bool IsAddedSinceApply(int row) const { return row >= m_knownRows; }
    // Before the host page applies: the rows become known.
    void Applied() { m_knownRows = Count(); }

private:
    GroupPageContext m_context;
    CIndexMap<_SysCallerNameAnnouncement> m_map;
    int m_knownRows = 0;
};

}  // namespace groups
