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
// groups, 7 caller names; number as the tab passes it). Unset: the group
// dialogs offer no recording.
using VoiceLabelRunner = std::function<bool(QWidget* parent, int kind, int number)>;
void SetVoiceLabelRunner(VoiceLabelRunner runner);
const VoiceLabelRunner& GetVoiceLabelRunner();

// A number-and-name dialog (group add/edit, caller name add/edit); `check`
// refuses with a text that keeps the dialog open.
class GroupDialog : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<std::string(const std::string& number, const std::string& name)>;
    GroupDialog(const QString& caption, const std::string& number, const std::string& name, const char* nameKey,
                Check check, radurad::MessageBoxService* messages, QWidget* parent = nullptr);
    // Offers the voice-label recording (kind and number of the label) when a
    // runner is set.
    void OfferVoiceLabel(int kind, int number);
    QPushButton* VoiceLabelButton() const { return m_voice; }
    QLineEdit* NumberEdit() const { return m_number; }
    QLineEdit* NameEdit() const { return m_name; }
    std::string Number() const;
    std::string Name() const;
    void accept() override;

private:
    QLineEdit* m_number;
    QLineEdit* m_name;
    Check m_check;
    radurad::MessageBoxService* m_messages;
    QPushButton* m_voice = nullptr;
};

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
    const ExtensionGroupsLogic& m_logic;
    radurad::MessageBoxService* m_messages;
    std::vector<ExtensionGroupsLogic::Reserved> m_rows;
    QLineEdit* m_extension;
    QLineEdit* m_search;
    QTableWidget* m_reserved;
    std::string m_accepted;
};

// The mailbox-group and extension-group tab: the groups on the left, the
// selected group's members on the right.
class GroupTabWidget : public QWidget {
    Q_OBJECT
public:
    GroupTabWidget(std::unique_ptr<GroupTabLogic> logic, radurad::MessageBoxService* messages,
                   QWidget* parent = nullptr);
    GroupTabLogic& Logic() { return *m_logic; }
    QTableWidget* Groups() const { return m_groups; }
    QTableWidget* Members() const { return m_members; }
    QPushButton* Button(int which) const { return m_buttons[which]; }  // add, delete, edit, members, delete members

    void Refill();
    void AddGroup();
    void EditGroup();
    void DeleteGroups();
    void EditMembers();
    void DeleteMembers();
    // The check before the host applies: false shows the failure with its rows selected.
    bool ValidateBeforeApply();

    // The mailboxes offered to a mailbox group's member dialog (number texts).
    std::function<std::vector<std::string>()> mailboxNumbers;

private:
    void ShowMembers();
    int CurrentGroup() const;
    void Show(const std::string& text);
    bool Ask(const char* key);

    std::unique_ptr<GroupTabLogic> m_logic;
    radurad::MessageBoxService* m_messages;
    QTableWidget* m_groups;
    QTableWidget* m_members;
    QPushButton* m_buttons[5];
    bool m_membersAscending = false;
};

class CallerNamesTabWidget : public QWidget {
    Q_OBJECT
public:
    CallerNamesTabWidget(std::unique_ptr<CallerNamesLogic> logic, radurad::MessageBoxService* messages,
                         QWidget* parent = nullptr);
    CallerNamesLogic& Logic() { return *m_logic; }
    QTableWidget* List() const { return m_list; }
    QPushButton* Button(int which) const { return m_buttons[which]; }  // add, delete, edit

    void Refill();
    void AddEntry();
    void EditEntry();
    void DeleteEntries();

private:
    void Show(const std::string& text);
    std::unique_ptr<CallerNamesLogic> m_logic;
    radurad::MessageBoxService* m_messages;
    QTableWidget* m_list;
    QPushButton* m_buttons[3];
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
