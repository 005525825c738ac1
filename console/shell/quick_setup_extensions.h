// The quick setup's extension selection without windows: the rows proposed
// from the PBX's extensions and the document's mailboxes, the check of the
// rows the user kept, and the split of a PBX name into first and last name.
//
// The rules read only plain facts about the mailboxes and the groups, so
// they are checked without a document; the wizard page gathers the facts.
#pragma once

#include "console/shell/quick_setup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace radurad {

// One row of the extension selection.
struct ExtensionRow {
    int32_t selected = 0;
    int32_t locked = 0;
    // The mailbox's index in the document's list; -1 for a row without one.
    int32_t mailboxIndex = -1;
    std::string extension;
    std::string mailboxNumber;
    std::string firstName;
    std::string lastName;
    bool operator==(const ExtensionRow&) const = default;
};

// What the rules read of one mailbox of the document's list.
struct MailboxFacts {
    std::string number;
    std::string extension;
    std::string firstName;
    std::string lastName;
    std::string classOfService;  // "1" to "64"
    std::string interviewMailbox;
};

// What the rules read of the document around the mailboxes.
struct ExtensionDirectory {
    std::vector<MailboxFacts> mailboxes;
    // The unit's mailbox number length.
    int numberLength = 3;
    // The operator service's day extension (the system manager's extension).
    std::string operatorDay;
    // A member extension of an extension group; a mailbox group's number.
    std::function<bool(const std::string& extension)> inExtensionGroup;
    std::function<bool(const std::string& number)> isMailboxGroup;
    // First names of the two manager rows.
    std::string systemManagerName;
    std::string messageManagerName;

    int FindByNumber(const std::string& number) const;
    int FindByExtension(const std::string& extension) const;
    int FindByInterviewMailbox(const std::string& number) const;
    int FindByClass(const char* classOfService) const;
};

// The first blank-delimited word of a PBX name becomes the first name, the
// rest the last name; a name without a word leaves both as they are.
void SplitPbxName(const std::string& name, std::string& firstName, std::string& lastName);

// Whether a number (with its extension) is free for a new mailbox: not a
// mailbox group, not an extension of an extension group (both lock the row)
// and not another mailbox's interview mailbox (ignore: the mailbox whose own
// interview mailbox it may be, -1 for none).
bool CheckNumberConflict(const ExtensionDirectory& dir, int32_t& locked, const std::string& number,
                         const std::string& extension, int ignore);

// The rows proposed for the PBX's extensions: the two manager mailboxes, a
// row per extension (existing mailbox, proposed new mailbox or a locked
// row), then every other mailbox. Empty `failureKey` on success; otherwise
// the text key of the missing manager mailbox.
struct ExtensionBuild {
    std::vector<ExtensionRow> rows;
    std::string failureKey;
};
// `step` (may be empty) is called once for each pair and each further mailbox handled.
ExtensionBuild BuildExtensionRows(const std::vector<ExtensionEntry>& pbx, const ExtensionDirectory& dir,
                                  const std::function<void()>& step = {});

// The longest extension of the PBX's list (0 for none).
int LongestExtension(const std::vector<ExtensionEntry>& pbx);

// The most rows that may become mailboxes.
constexpr int kMaxSelectedExtensions = 1024;

// The first conflict among the checked rows: its text key (formatted with
// `limit` when that is not 0) and the rows to mark.
struct SelectionConflict {
    std::string key;
    int limit = 0;
    int rowA = -1;
    int rowB = -1;
};

// Checks the rows the user checked against each other and against the
// interview mailboxes of the mailboxes they stand for and of the first two
// mailboxes. `order` is the display order of row indexes. On success every
// row's selected flag follows its check box and the result has no key; on a
// conflict the rows checked before it are already marked selected.
SelectionConflict CheckSelection(std::vector<ExtensionRow>& rows, const std::vector<bool>& checked,
                                 const std::vector<int>& order, const ExtensionDirectory& dir);

}  // namespace radurad
