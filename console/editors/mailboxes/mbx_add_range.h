// The rules of the add mailbox range dialog, without its window: the three
// linked fields (first number, last number, count) and the checks of OK
// against the editor's working copy, the mailbox groups and the unit's limit
// of mailboxes.
#pragma once

#include <optional>
#include <string>

class CMailboxList;
class CSystemParameters;

namespace mailboxes {

class CAddMailboxRangeLogic {
public:
    // Which field the dialog should give the focus to after a refusal.
    enum class Focus { None, First, Last, Count };
    struct Refusal {
        std::string text;
        bool warning = false;
        Focus focus = Focus::None;
    };

    // The editor's working copy (may be null), its row count, the unit's
    // mailbox-number length and the mailbox groups (may be null).
    CAddMailboxRangeLogic(CMailboxList* workingCopy, int existingRows, int numberLength,
                          const CSystemParameters* groups);

    std::string first, last, count;
    bool sameNumber = false;
    // With sameNumber: the operator service's day extension, which only the
    // manager mailboxes may have (empty: not known).
    std::string operatorDayExtension;

    // The linked fields: each answers what the dialog shows after the change.
    void FirstOrCountChanged();  // rewrites last
    void LastChanged();          // rewrites count
    void CountUpdated();         // empties a count that is not above 0

    // The checks of OK, in order; nothing when the range may be added.
    std::optional<Refusal> Check() const;

    int FirstValue() const;
    int LastValue() const;
    int CountValue() const;
    int NumberLength() const { return m_length; }

private:
    // The refusal of a new mailbox's extension, as the editor's Apply and the
    // mailbox sheet would refuse it; nothing when it may be used.
    std::optional<std::string> CheckExtension(const std::string& extension) const;

    CMailboxList* m_work;
    int m_rows;
    int m_length;
    const CSystemParameters* m_groups;
};

// An unsigned whole number of decimal digits only (at most 9 of them).
bool ReadUnsigned(const std::string& text, unsigned& value);

}  // namespace mailboxes
