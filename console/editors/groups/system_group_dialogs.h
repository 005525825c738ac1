// The checks of the system group dialogs (number and name of a mailbox group
// or an extension group) and of the system caller-name dialogs (caller ID
// number and description), without widgets. The dialogs check the form of
// what was typed; duplicate groups and clashes with mailboxes are their
// owner's checks (the group tabs).
#pragma once

#include <string>

class CSystemParameters;

namespace groups {

// The mode of a system group dialog.
inline constexpr int kMailboxGroupMode = 0;
inline constexpr int kExtensionGroupMode = 1;

inline constexpr int kMaxGroupNameChars = 32;
inline constexpr int kMaxCallerNameChars = 20;

// The control a refusal puts the focus on.
enum class DialogField { kNone, kNumber, kName };

struct FieldRefusal {
    std::string text;  // empty: accepted
    DialogField field = DialogField::kNone;
    bool accepted() const { return text.empty(); }
};

// The most characters the number edit takes: the mailbox-number length for
// mailbox groups, 5 for extension groups, 0 (no limit) for other modes.
int SystemGroupNumberLimit(int mode, int mailboxNumberLength);
// The text of the label beside the number edit for mailbox groups (formatted
// with the mailbox-number length); empty for other modes (the label keeps
// its translated text).
std::string SystemGroupNumberLabel(int mode, bool addDialog, int mailboxNumberLength);
// The checks when the fields are read back, in the order the user meets them.
FieldRefusal CheckSystemGroupFields(int mode, bool addDialog, const std::string& number, const std::string& name,
                                    int mailboxNumberLength);

// The caller-name checks. `set` null: no duplicate check. In the edit dialog
// with `editFlag`, finding the entry's own initial number is no duplicate.
FieldRefusal CheckCallerNameFields(bool addDialog, const std::string& number, const std::string& description,
                                   const CSystemParameters* set, bool editFlag, const std::string& initialNumber);

}  // namespace groups
