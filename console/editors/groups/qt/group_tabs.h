// The group tabs of the system parameter page: mailbox groups, extension
// groups and system caller-name announcements, as widgets over their logic.
// The system parameter page makes them with MakeGroupTabs and hosts them as
// its first three tabs; before its apply it asks each tab's ValidateBeforeApply.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/editors/groups/group_pages.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace groups {

// Records and plays a group's voice label (kind 5 mailbox groups, 6 extension
// groups, 7 caller names; number as the tab passes it). The group and
// caller-name edit dialogs carry their own recorder; this stays for callers
// that record a label on its own.
using VoiceLabelRunner = std::function<bool(QWidget* parent, int kind, int number)>;
void SetVoiceLabelRunner(VoiceLabelRunner runner);
const VoiceLabelRunner& GetVoiceLabelRunner();

// A mailbox group's members handed to the member editor: the members (with
// their slots and new marks; changed in place), the members as the unit holds
// them (null for a group not on the unit yet), and, on OK, the slots of unit
// members that are no longer members.
struct MailboxMemberEdit {
    std::string groupName;
    CMemberRecordList members;
    const CMemberRecordList* unitMembers = nullptr;
    std::vector<int> removedSlots;
};
// Edits a mailbox group's members; true on OK. The program sets the
// subscriber directory here; without one a plain pick list of the mailbox
// numbers serves.
using MailboxMemberEditor = std::function<bool(QWidget* parent, radurad::CRaduradDoc& doc, MailboxMemberEdit& edit)>;
void SetMailboxMemberEditor(MailboxMemberEditor editor);

// The dialog that adds one extension to an extension group: the typed
// extension, and the extensions that cannot be members with their reasons,
// searched by prefix in the quick search field.
class ExtensionMemberDialog : public QDialog {
    Q_OBJECT
public:
    ExtensionMemberDialog(const ExtensionGroupsLogic& logic, const std::string& groupName,
                          radurad::MessageBoxService* messages, QWidget* parent = nullptr);
    QLineEdit* ExtensionEdit() const { return m_extension; }
    QLineEdit* QuickSearchEdit() const { return m_search; }
    QTableWidget* ReservedList() const { return m_reserved; }
    // The accepted extension, without blanks around it.
    const std::string& Extension() const { return m_accepted; }
    void accept() override;

private:
    // Fills the list: in the order the items were found until a title is
    // clicked, then in the order the header's arrow shows.
    void ShowReserved();
    const ExtensionGroupsLogic& m_logic;
    radurad::MessageBoxService* m_messages;
    std::vector<ExtensionGroupsLogic::Reserved> m_rows;
    QLineEdit* m_extension;
    QLineEdit* m_search;
    QTableWidget* m_reserved;
    // The sort a first click on a title starts from (no arrow shows until then).
    int m_rememberedColumn = 0;
    bool m_rememberedAscending = false;
    std::string m_accepted;
};

// The mailbox-group and extension-group tab: the groups on the left, the
// selected group's members on the right.
class GroupTabWidget : public QWidget {
    Q_OBJECT
public:
    GroupTabWidget(std::unique_ptr<GroupTabLogic> logic, radurad::MessageBoxService* messages,
                   QWidget* parent = nullptr);
    // Keeps the lists' column layouts.
    ~GroupTabWidget() override;
    GroupTabLogic& Logic() { return *m_logic; }
    QTableWidget* Groups() const { return m_groups; }
    QTableWidget* Members() const { return m_members; }
    QPushButton* Button(int which) const { return m_buttons[which]; }  // add, delete, edit, members, delete members
    QPushButton* PlayButton() const { return m_play; }

    // Fills the group list, sorted by its sort column unless `sort` is false
    // (the rows then keep their groups), and shows the current group's members.
    void Refill(bool sort = true);
    void AddGroup();
    void EditGroup();
    void DeleteGroups();
    void EditMembers();
    void DeleteMembers();
    // Plays the selected group's recorded name over an extension.
    void PlayLabel();
    // The check before the host applies: false shows the failure with its rows selected.
    bool ValidateBeforeApply();
    // The host applied: the groups are sent and the buttons follow.
    void Applied();

    // The mailboxes offered to a mailbox group's member dialog (number texts).
    std::function<std::vector<std::string>()> mailboxNumbers;
    // What names the groups of these numbers elsewhere (one line a place),
    // said in the deletion's question; empty when nothing does.
    std::function<std::string(const std::vector<std::string>& numbers)> referencesOf;
    // The document whose prompts the edit dialog's recorder reaches.
    radurad::CRaduradDoc* document = nullptr;
    // Brings this tab into view (its page shown first when another is):
    // a refusal before apply selects its rows and says why on the tab.
    std::function<void()> showTab;

protected:
    // Before the members list paints, its cells take the mailboxes' current
    // numbers and names.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMembers();
    // Delete with a group selected, Edit and Members with exactly one, Delete
    // members with one group and a member selected.
    void UpdateButtons();
    // Sorts a mailbox group's records as its members list shows them.
    void KeepShownMemberOrder(int row);
    // The member texts of the shown group as the mailboxes hold them now.
    std::vector<std::string> MemberTexts(int group, int member) const;
    void RefreshMemberTexts();
    // The group's member records under the members list's rows selected.
    std::vector<int> SelectedMembers() const;
    int CurrentGroup() const;
    // The group a row of the group list shows, and the row of a group (-1).
    int GroupOfRow(int row) const;
    int RowOfGroup(int group) const;
    void Show(const std::string& text);
    bool Ask(const char* key, const std::string& more = {});

    std::unique_ptr<GroupTabLogic> m_logic;
    radurad::MessageBoxService* m_messages;
    QTableWidget* m_groups;
    QTableWidget* m_members;
    QPushButton* m_buttons[5];
    QPushButton* m_play;
    // The member record each row of the members list shows, in the order the
    // list's arrow shows (by mailbox number or extension).
    std::vector<int> m_memberOrder;
    // The group each row of the group list shows.
    std::vector<int> m_groupOrder;
    std::vector<const char*> m_groupTitles;
    std::vector<const char*> m_memberTitles;
    const char* m_groupLayout = "";
    const char* m_memberLayout = "";
};

class CallerNamesTabWidget : public QWidget {
    Q_OBJECT
public:
    CallerNamesTabWidget(std::unique_ptr<CallerNamesLogic> logic, radurad::MessageBoxService* messages,
                         QWidget* parent = nullptr);
    ~CallerNamesTabWidget() override;
    CallerNamesLogic& Logic() { return *m_logic; }
    QTableWidget* List() const { return m_list; }
    radurad::CRaduradDoc* document = nullptr;
    QPushButton* Button(int which) const { return m_buttons[which]; }  // add, delete, edit
    QPushButton* PlayButton() const { return m_play; }

    void Refill();
    // The host applied: the entries are sent and the buttons follow.
    void Applied();
    void AddEntry();
    void EditEntry();
    void DeleteEntries();
    // Plays the selected entry's announcement over an extension.
    void PlayLabel();

private:
    void Show(const std::string& text);
    // Rows and entries (positions in the working copy): the rows follow the
    // list's sort column.
    int EntryOfRow(int row) const;
    int RowOfEntry(int entry) const;
    std::vector<int> SelectedEntries() const;
    void UpdateButtons();
    std::unique_ptr<CallerNamesLogic> m_logic;
    radurad::MessageBoxService* m_messages;
    QTableWidget* m_list;
    QPushButton* m_buttons[3];
    QPushButton* m_play;
    std::vector<int> m_order;  // the entry shown in each row
};

// The three tabs for a system parameter page whose working copy is
// `working`; `markChanged` marks the document modified and sets group-4
// dirty bits.
struct GroupTabs {
    GroupTabWidget* mailboxGroups = nullptr;
    GroupTabWidget* extensionGroups = nullptr;
    CallerNamesTabWidget* callerNames = nullptr;
};
GroupTabs MakeGroupTabs(QWidget* parent, radurad::CRaduradDoc& doc, CSystemParameters& working,
                        radurad::MessageBoxService* messages);

}  // namespace groups
