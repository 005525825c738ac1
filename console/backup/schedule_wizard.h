// The backup item tree's check state, and the logic of the backup schedule
// wizard's pages, without windows: the data page (items and folder), the two
// mailbox pages (the mailboxes of the mailbox prompts and messages) and the
// schedule page (the working list of schedules that Finish hands to the
// document).
#pragma once

#include "console/document/schedule_runner.h"
#include "console/document/schedules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CMailboxList;

namespace radurad {

// ---------------------------------------------------------------- item tree

// One node of the backup item tree, in tree order.
struct BackupItemNode {
    int32_t id;       // node id, also its text id
    const char* key;  // the text key of its name
    int parent;       // index of its parent node, -1 at the top
    bool bold;        // a group heading
    bool ticked;      // ticked as built
    bool valued;      // carries a value the user can activate (mailbox choice)
    int position;     // the selection position it sets, -1 for none
};

namespace backup_item {
constexpr int kCount = 32;
constexpr int kProgram = 0;
constexpr int kSystemPrompts = 4;
constexpr int kInstalledPrompt = 5;
constexpr int kMailboxPrompts = 24;
constexpr int kMailboxMessages = 31;
}  // namespace backup_item

const std::array<BackupItemNode, backup_item::kCount>& BackupItemNodes();
// The node that sets a selection position (0 to 29); -1 for none.
int BackupItemOfPosition(size_t position);

// The tick, enabled and locked state of every node, and the value texts of
// the two mailbox items. Ticking or unticking an item (by the user or by
// SetChecked) enables or disables every item below it; the tree as built
// starts with every item enabled, whatever its parents show.
class BackupItemTreeState {
public:
    // valueText: the value the two mailbox items start with.
    explicit BackupItemTreeState(const std::string& valueText = {});

    bool Checked(int node) const { return m_nodes[Index(node)].checked; }
    bool Enabled(int node) const { return m_nodes[Index(node)].enabled; }
    bool Locked(int node) const { return m_nodes[Index(node)].locked; }
    const std::string& Value(int node) const { return m_nodes[Index(node)].value; }

    // The user's tick; false (nothing changes) for a disabled or locked item.
    bool UserSetChecked(int node, bool checked);
    // Sets the tick whatever the lock says.
    void SetChecked(int node, bool checked);
    void SetLocked(int node, bool locked) { m_nodes[Index(node)].locked = locked; }
    void SetValue(int node, std::string value) { m_nodes[Index(node)].value = std::move(value); }

    // The 30 positions by the reading rule: an item counts only while every
    // item that gates it is ticked; position 22 is the Mailbox Prompts tick.
    std::array<uint8_t, 30> ReadFlags() const;

private:
    struct State {
        bool checked = false, enabled = true, locked = false;
        std::string value;
    };
    static size_t Index(int node);
    std::array<State, backup_item::kCount> m_nodes;
};

// The mailbox numbers of every mailbox in list order (at most 1000).
std::vector<uint32_t> AllMailboxNumbers(CMailboxList& mailboxes, bool skipSystemNumbers);

// ---------------------------------------------------------------- wizard pages

class BackupScheduleWizard {
public:
    enum Page { kDataPage = 0, kPromptsPage = 1, kMessagesPage = 2, kSchedulePage = 3 };

    struct MailboxRow {
        std::string number, firstName, lastName, extension;
        bool checked = false;
    };

    // selection: the document's wizard selection, which the pages write;
    // chooseValue: the value text that sends a mailbox item to its page.
    BackupScheduleWizard(CBackupSelection& selection, CMailboxList& mailboxes, std::string valueText,
                         std::string chooseValue);

    BackupItemTreeState& Tree() { return m_tree; }
    const CBackupSelection& Selection() const { return m_selection; }
    int MailboxCount() const { return m_mailboxCount; }

    // ---- data page
    // Unticks and locks both mailbox items on a unit with at most 2 mailboxes.
    void LockMailboxItems();
    // The mailbox item (backup_item::kMailboxPrompts or kMailboxMessages) is
    // ticked, given the choose value, and there are more than 2 mailboxes.
    bool AsksForPage(int node) const;
    int DataNextPage() const;
    // Next on the data page: nothing and the message key when the folder is
    // empty (after trimming tabs and blanks); else writes the selection's
    // positions, folder and mailbox lists, and gives the page to show.
    std::optional<int> DataNext(const std::string& folder, std::string& messageKey);

    // ---- mailbox pages (kPromptsPage, kMessagesPage)
    // The rows, filled once per wizard run (leaving out the mailboxes of
    // class of service 63 and 64), sorted by mailbox number.
    std::vector<MailboxRow>& Rows(int page);
    bool AllMailboxes(int page) const { return m_all[PageSlot(page)]; }
    void SetAllMailboxes(int page, bool all);
    void SetRowChecked(int page, size_t row, bool checked);
    // Orders the rows by a column (0 mailbox number, 1 first name, 2 last
    // name, 3 extension); Next then takes the checked rows in that order.
    void SortRows(int page, int column, bool ascending);
    int MailboxNextPage(int page) const;
    int MailboxBackPage(int page) const;
    // The hint's text key under the list.
    std::string MailboxHintKey(int page) const;
    // Next: the checked rows (at most 1000) into the page's list; the page to show.
    int MailboxNext(int page);

    // ---- schedule page
    int ScheduleBackPage() const;

private:
    static size_t PageSlot(int page) { return page == kPromptsPage ? 0 : 1; }

    CBackupSelection& m_selection;
    CMailboxList& m_mailboxes;
    int m_mailboxCount;
    std::string m_chooseValue;
    BackupItemTreeState m_tree;
    std::array<std::vector<MailboxRow>, 2> m_rows;
    std::array<bool, 2> m_filled{false, false};
    std::array<bool, 2> m_all{false, false};
};

// ---------------------------------------------------------------- schedule page

// What the schedule page's controls hold.
struct ScheduleForm {
    std::string description;
    int overwrite = 0;                                   // 0 Yes, 1 No
    int kind = 0;                                        // BackupSchedule kinds
    int weekday = 0;                                     // 0 Sunday to 6 Saturday
    int dayOfMonth = 0;                                  // 0 to 30
    DateParts daily, weekly, monthly, yearly, specific;  // the time (and date) of each kind
};

// A text by key (the translated text when empty).
using TextLookup = std::function<std::string(const std::string& key)>;

// The same schedule: selections, descriptions, elapsed counters, overwrite,
// result codes and schedule times (compared by what the kind uses).
bool SameBackupSchedule(const CBackupScheduleEntry& a, const CBackupScheduleEntry& b);
// The list row of a stored entry.
std::string BackupScheduleRowText(const CBackupScheduleEntry& entry, const TextLookup& lookup = {});

class BackupSchedulePageLogic {
public:
    enum class Result { kDone, kNoDescription, kDuplicate, kNothingSelected, kBusy, kInvalid };

    // The page of the document's lists; selection is the wizard selection
    // that each added or changed schedule copies. clock gives now.
    BackupSchedulePageLogic(ScheduleLists& lists, const CBackupSelection& selection,
                            std::function<ScheduleTime()> clock = {}, TextLookup lookup = {});

    // Copies the document's list into the working list.
    bool Load();
    const std::vector<CBackupScheduleEntry>& Working() const { return m_working; }
    // The row texts, in the working list's order.
    const std::vector<std::string>& Rows() const { return m_rows; }

    // The row text of the form (as Add shows it until the list is refilled).
    std::string FormRowText(const ScheduleForm& form) const;
    CBackupScheduleEntry BuildEntry(const ScheduleForm& form) const;

    Result Add(const ScheduleForm& form);
    // Changes the entry of the row.
    Result Modify(size_t row, const ScheduleForm& form);
    // Removes the rows (any order).
    void Delete(std::vector<size_t> rows);
    void FillRows();

    // Finish: the working list replaces the document's in one step with the
    // check that no scheduled run is posted or under way (kBusy: nothing
    // changes, the working list is kept for the user to finish later;
    // kInvalid: the same, for a list the schedule file cannot hold).
    // Entries left unchanged keep the runner's marks, last result and next
    // run as the document holds them now.
    Result Finish();

    // The key of the message a result shows; null for kDone and
    // kNothingSelected, which show none.
    static const char* MessageKey(Result result);

private:
    ScheduleTime Now() const;

    ScheduleLists& m_lists;
    const CBackupSelection& m_selection;
    std::function<ScheduleTime()> m_clock;
    TextLookup m_lookup;
    std::vector<CBackupScheduleEntry> m_working;
    std::vector<std::string> m_rows;
};

}  // namespace radurad
