// The console's forms of the command setters that take a mailbox number: the
// number becomes the decimal text that the text form takes, so the packet is
// the text form's.

#include "core/protocol/commands.h"

#include <string>

namespace {
std::string MailboxText(unsigned int mailbox) {
    return mailbox == 0xFFFFFFFFu ? std::string() : std::to_string(mailbox);
}
}  // namespace

void CVMCmdWriteChanged::SetOldMailboxNumber(unsigned int mailbox) {
    SetOldMailboxNumber(MailboxText(mailbox).c_str());
}

void CVMCmdMkBkup::SetMailboxes(unsigned int mailbox) {
    SetMailboxes(MailboxText(mailbox).c_str());
}
