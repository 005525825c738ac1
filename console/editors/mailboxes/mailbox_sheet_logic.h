// The mailbox properties sheet's rules (no widgets): the checks of the
// mailbox parameters page when a value is committed and when the sheet is
// confirmed, the details link of the page and of its class-of-service page,
// the class-of-service tab's label, and the checks shared by the mailbox item
// editors. The widgets show their results.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CMailboxList;
struct _MailboxParams;
class CParametersNode;
class CParametersTree;

namespace mailboxes {

// Node ids the sheet acts on.
namespace node_id {
inline constexpr int kNumber = 1;
inline constexpr int kExtension = 2;
inline constexpr int kPassword = 5;
inline constexpr int kClassOfService = 6;
inline constexpr int kCoveringExtension = 7;
inline constexpr int kInterviewMailbox = 8;
inline constexpr int kTransferToCustServ0 = 15;
inline constexpr int kCallerId1 = 20;
inline constexpr int kCallerId2 = 21;
inline constexpr int kEmailSchedule = 27;
inline constexpr int kDialNumber = 28;
inline constexpr int kAllCallsTransfer = 40;
inline constexpr int kSelect = 42;
inline constexpr int kDistributionListMembers = 605;
inline constexpr int kMessageWaitingLamp = 613;
inline constexpr int kExternalMessageDelivery = 614;
inline constexpr int kNotificationSchedule = 622;
inline constexpr int kPersonalCustomService = 624;
inline constexpr int kOperatorDayExtension = 224;
}  // namespace node_id

// The text and state of a page's details link.
struct DetailsLink {
    std::string text;
    bool enabled = false;
};
DetailsLink MailboxDetailsLink(const CParametersNode* node);
DetailsLink CosDetailsLink(const CParametersNode* node);
// The sheet's line that says which mailboxes one edit goes to (the one shown
// first); empty for fewer than two. A long list names its first ten and last.
std::string EditedMailboxesText(const std::vector<std::string>& numbers);

// "Class of Service n" for the second tab, from the class value text.
std::string ClassOfServiceTabText(const std::string& classValue);
// The 0-based class of the mailbox: child 5 of the first top-level node read
// as a decimal number, minus 1 (0 when missing or not a number).
int ClassIndexOfMailbox(const CParametersTree& tree0);

// The first node with the id in a pre-order walk of the tree; null when none.
CParametersNode* FindNodeById(const CParametersTree& tree, int id);
// A node's value text at a path; empty when the path finds nothing.
std::string ValueAt(const CParametersTree& tree, const char* path);

// What the sheet knows of the mailbox and its surroundings.
struct MailboxSheetContext {
    // The editor page's working copy; null: no cross-mailbox checks.
    CMailboxList* list = nullptr;
    // The edited mailbox's row in the list (-1: a new mailbox, none skipped).
    int editedRow = -1;
    bool isNew = false;
    // The page edits the default mailbox (the number may stay empty).
    bool defaultMailbox = false;
    // The numbers of the mailboxes one edit goes to, the one shown first
    // (empty or one: the sheet edits one mailbox).
    std::vector<std::string> editedNumbers;
    // Operator 1's day-service extension and the message-manager mailbox
    // number of the document (empty when unknown).
    std::string operatorDayExtension;
    std::string messageManager;
    // A mailbox group has this number; an alternate extension of the
    // automated attendant is this extension. Unset: never.
    std::function<bool(const std::string&)> isMailboxGroup;
    std::function<bool(const std::string&)> isAlternateExtension;
};

class CMailboxParametersLogic {
public:
    MailboxSheetContext context;

    // A value is about to be committed (the node, its new text and the
    // page's values as they stand): the refusal's message, or none.
    std::optional<std::string> CheckCommit(const CParametersNode* node, std::string& text,
                                           const CParametersTree& current);
    // The sheet's OK on the page's values: the first failing check's message;
    // `item` (when given) gets the id path of the item the refusal is about.
    std::optional<std::string> CheckApply(const CParametersTree& tree, std::string* item = nullptr);

    // The row of another mailbox whose field holds the text (the edited row
    // skipped); -1 when none or without a list.
    int FindOtherRow(const std::string& text, int field) const;
};

// "Transfer to specified custom service menu" on without a service: the message
// naming the option; none when the option is off, missing or has a value.
std::optional<std::string> CheckTransferToCustServ(const CParametersTree& tree, const char* path,
                                                   const std::string& name);

// The mailbox the save-as-default link stores: the page's tree 0, the
// mailbox's trees 1 and 2 and its reserved values, without the members of
// the four personal distribution lists. False when a tree cannot be copied.
bool PrepareDefaultMailbox(const CParametersTree& tree0, const _MailboxParams& mailbox, _MailboxParams& out);

// The call-waiting sequence: at most 16 of "0123456789*#DRFTX", not empty.
bool IsValidCallWaitingSequence(const std::string& sequence);

}  // namespace mailboxes
