// The dialogs the mailbox editor opens but does not own: the mailbox
// properties sheet, the item editors of link cells (notification schedule,
// e-mail schedule, distribution list members, personal custom service, the
// three call-handling subtrees) and the default mailbox sheet. Whoever builds
// them sets the runners at start-up; a command whose runner is not set does
// nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/codec/mailbox.h"

class QWidget;
class CMailboxList;
class CParameterDescriptor;

namespace radurad {
class CRaduradDoc;
}

namespace mailboxes {

// The mailbox properties sheet for one mailbox of the editor's working copy
// (or a new one, not yet in the list). True when the user confirmed it: the
// sheet has written its edits into the mailbox. Cancel leaves it unchanged.
struct MailboxSheetRequest {
    QWidget* parent = nullptr;
    radurad::CRaduradDoc* document = nullptr;
    CMailboxList* workingCopy = nullptr;
    _MailboxParams* mailbox = nullptr;
    bool isNew = false;
    int row = -1;    // the grid row of an existing mailbox
    int index = -1;  // its index in the working copy (-1: a new mailbox)
    bool wizardMode = false;
    // The numbers of every mailbox the edit goes to when it is more than this
    // one (this one first): what the sheet changes is given to all of them.
    std::vector<std::string> editedNumbers;
    // Set by the runner: the sheet changed a class of service; the mailbox
    // took edits (OK on an unchanged sheet leaves it as it was).
    bool classOfServiceChanged = false;
    bool mailboxChanged = false;
};
using MailboxPropertiesRunner = std::function<bool(MailboxSheetRequest& request)>;
void SetMailboxPropertiesRunner(MailboxPropertiesRunner runner);
const MailboxPropertiesRunner& GetMailboxPropertiesRunner();

// The editor of a link cell: `column` is the grid column, `nodeId` the id of
// the cell's node (0 for the call-handling columns 10 to 12, which have no
// node). True when the mailbox changed.
struct MailboxItemRequest {
    QWidget* parent = nullptr;
    radurad::CRaduradDoc* document = nullptr;
    CMailboxList* workingCopy = nullptr;
    _MailboxParams* mailbox = nullptr;
    int column = -1;
    int nodeId = 0;
    // The cell's node in the mailbox's tree 0 (null for the call-handling columns).
    CParameterDescriptor* node = nullptr;
};
using MailboxItemEditorRunner = std::function<bool(MailboxItemRequest& request)>;
void SetMailboxItemEditorRunner(MailboxItemEditorRunner runner);
const MailboxItemEditorRunner& GetMailboxItemEditorRunner();

// The default mailbox sheet of the add-range dialog: edits the default
// mailbox; true when confirmed (the runner saves the default mailbox file).
using DefaultMailboxRunner = std::function<bool(QWidget* parent, _MailboxParams& defaultMailbox, bool wizardMode)>;
void SetDefaultMailboxRunner(DefaultMailboxRunner runner);
const DefaultMailboxRunner& GetDefaultMailboxRunner();

}  // namespace mailboxes
