// The mailbox area's tab pages for the view (page 0, the mailbox editor).
#pragma once

namespace mailboxes {

// Registers the makers of the mailbox area's pages by page id.
void RegisterMailboxPages();

}  // namespace mailboxes
