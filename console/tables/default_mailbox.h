// The two mailboxes outside every list:
// - the template mailbox: the unit record every mailbox the console makes
//   starts from (the document sets it from its default parameters);
// - the default mailbox: the values new mailboxes get, kept in the file
//   "DefMailbox.mbx" in the data folder (version 101, tree 0, tree 2, tree 1,
//   the 28 reserved bytes). The file may hold a password, so it is written
//   with mode 0600 through a temporary file and a rename.
// And the small operations on one mailbox's trees that pages share.
#pragma once

#include <cstdint>
#include <string>

#include "core/codec/mailbox.h"

namespace mailboxes {

inline constexpr const char* kDefaultMailboxFile = "DefMailbox.mbx";
inline constexpr int32_t kDefaultMailboxFileVersion = 101;

// Replaces the template record (null forgets it). FALSE when there is no codec
// or the record does not decode; the template then stays as it was.
bool SetMailboxTemplateRecord(const unsigned char* record);
// Copies the template record into `destination` (mbx_tbl_inf::kSize bytes);
// null when no template record is held.
unsigned char* CopyMailboxTemplateRecord(unsigned char* destination);
const _MailboxParams* GetTemplateMailbox();

// Copies the three default trees into the mailbox, clears its changed flag and
// reserved bytes and sets its new flag.
void InitMailboxParamsFromDefaults(_MailboxParams* mailbox, int32_t isNew);

// The default mailbox, read from its file on first use or built from the
// template (or the tree builders). Null when memory runs out.
_MailboxParams* LoadDefaultMailbox(bool lock);
// Stores `source` as the default mailbox and writes the file.
bool SaveDefaultMailbox(const _MailboxParams* source);
// Translates the default (1) or template (0) mailbox's trees again and
// refreshes its prompt modes from the active document. FALSE without a
// document.
bool RetranslateMailboxTemplate(int which);
void FreeMailboxGlobals();

// Empties and locks (or unlocks) the fields that differ between mailboxes.
void LockUniqueMailboxFields(CParametersTree& tree0, bool lock);
// Empties the value of every option button with an edit field (and no
// member list) that is not the chosen one, so that an option given up keeps
// no custom service or number it once named. The number of values emptied.
int EmptyNonCheckedRadioButtons(CParametersTree& tree0);
// Fills the prompt-mode choices of tree 0 from guidance records (the active
// document's when null, a table of one language without a document).
void SetupPromptModeNode(CParametersTree& tree0, const unsigned char* guidance);
// The no-answer delay of the three devices of tree 1: 60 for kinds 2 and 6,
// else 30.
void SetNoAnswerDelayDefaults(CParametersTree& tree1, uint16_t kind);

// The mailbox password kept in the password node's user stream.
bool GetMailboxPassword(const CParametersTree& tree0, std::string& password);
bool SetMailboxPassword(CParametersTree& tree0, const std::string& password);
// Gives the mailbox the default password of the security settings (a fixed
// password, or a prefix before the mailbox number) unless it has one already
// and `force` is false. New mailboxes get a blank password when the security
// settings give none.
void ApplyDefaultPassword(CParametersTree& tree0, bool force);

}  // namespace mailboxes
