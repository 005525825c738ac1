// The system group dialogs (number and name of a new or an existing mailbox
// or extension group) and the system caller-name dialogs (caller ID number
// and description of a new or an existing entry). The edit dialogs carry the
// recorder of the group's name prompt or of the entry's announcement.
//
// They are value holders: the caller sets the members, runs the dialog and
// reads the number and name back on OK. They check the form of the fields
// themselves; on OK a group dialog asks its owner (duplicates, clashes with
// mailboxes), which shows its own message and keeps the dialog open by
// answering nonzero.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class CSystemParameters;
class QLabel;
class QLineEdit;

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace prompts {
class CRecordChildDialog;
}

namespace groups {

// The owner's answer on OK: the dialog and 1 from an add dialog, 0 from an
// edit dialog; nonzero keeps the dialog open.
using OwnerAsk = std::function<int(QDialog& dialog, int add)>;

// The number and name edits, their checks with the focus on the field
// concerned, and the recorder of the edit dialogs.
class NumberNameDialog : public QDialog {
    Q_OBJECT
public:
    // In and out.
    std::string m_number;
    std::string m_name;
    // Where refusals are shown.
    radurad::MessageBoxService* m_messages = nullptr;

    // Builds the controls from the members (once), then runs modally.
    int exec() override;
    void accept() override;
    void reject() override;

    QLineEdit* NumberEdit() const { return m_numberEdit; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLabel* NumberLabel() const { return m_numberLabel; }
    prompts::CRecordChildDialog* Recorder() const { return m_recorder; }
    // Builds the controls without running (tests, screenshots).
    void Build();

protected:
    NumberNameDialog(const char* resource, QWidget* parent);
    // The dialog's own part of the building and of the checks.
    virtual void Prepare() {}
    virtual bool CheckFields() = 0;
    // After the checks: the owner's say; false keeps the dialog open.
    virtual bool AskOwner() { return true; }
    // Shows the refusal and focuses the field (0 number, 1 name).
    bool Refuse(const std::string& text, int field);
    // The edit dialogs: the recorder in place, for the prompt given; a
    // not-sent entry's recorder is disabled.
    void MakeRecorder(radurad::CRaduradDoc* doc, int kind, int number, bool notSent);
    // The group dialogs: the number edit takes no more characters than the
    // group's number rule allows.
    void LimitNumberEdit(int mode, int mailboxNumberLength);

    const char* m_resource;
    QLineEdit* m_numberEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    prompts::CRecordChildDialog* m_recorder = nullptr;

private:
    bool m_built = false;
};

// A new mailbox or extension group.
class CSystemGroupAddDlg : public NumberNameDialog {
    Q_OBJECT
public:
    explicit CSystemGroupAddDlg(QWidget* parent = nullptr);
    std::string m_caption;
    OwnerAsk m_owner;
    int m_mode = -1;  // 0 mailbox group, 1 extension group, other: no number rules
    // The document's mailbox-number length.
    int m_mailboxNumberLength = 0;

protected:
    void Prepare() override;
    bool CheckFields() override;
    bool AskOwner() override;
};

// An existing group, with the recorder of its name prompt.
class CSystemGroupDlg : public NumberNameDialog {
    Q_OBJECT
public:
    explicit CSystemGroupDlg(const std::string& caption, QWidget* parent = nullptr);
    int m_mode = -1;
    int m_promptKind = -1;  // 5 mailbox groups, 6 extension groups
    int m_promptNumber = -1;
    bool m_notSent = false;  // the group is not on the unit yet
    std::string m_caption;
    OwnerAsk m_owner;
    int m_mailboxNumberLength = 0;
    // The document whose prompts the recorder reaches; none: no recorder.
    radurad::CRaduradDoc* m_document = nullptr;

protected:
    void Prepare() override;
    bool CheckFields() override;
    bool AskOwner() override;
};

// A new system caller-name entry. m_number is the caller ID number,
// m_name its description.
class CSysCallerNameAddDlg : public NumberNameDialog {
    Q_OBJECT
public:
    explicit CSysCallerNameAddDlg(QWidget* parent = nullptr);
    // The set a new number must not repeat; null: no duplicate check.
    const CSystemParameters* m_systemParameters = nullptr;

protected:
    void Prepare() override;
    bool CheckFields() override;
};

// An existing caller-name entry, with the recorder of its announcement.
class CSysCallerNameDlg : public NumberNameDialog {
    Q_OBJECT
public:
    explicit CSysCallerNameDlg(QWidget* parent = nullptr);
    int m_promptKind = -1;  // 7
    int m_promptNumber = -1;
    bool m_notSent = false;
    const CSystemParameters* m_systemParameters = nullptr;
    // Editing an existing entry: its own initial number is no duplicate.
    bool m_edit = false;
    radurad::CRaduradDoc* m_document = nullptr;

protected:
    void Prepare() override;
    bool CheckFields() override;

private:
    std::string m_initialNumber;
};

}  // namespace groups
