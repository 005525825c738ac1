// The backup item catalogue: how a selection turns into the items a backup
// run asks the unit for (and in which order), the fixed English description
// of every item (kept in the history), the stem of its file name and the
// translated text the monitor shows while the item travels.
#pragma once

#include "console/document/schedules.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace radurad {

// "No item" / "no mailbox".
constexpr int32_t kBackupNone = -1;
// The selection's lists hold at most this many mailboxes each.
constexpr size_t kMaxBackupMailboxes = 1000;

// Data kinds of the unit's backup items.
namespace backup_kind {
constexpr int32_t kPrograms = 1;
constexpr int32_t kSystemParameters = 2;
constexpr int32_t kSystemPrompts = 3;
constexpr int32_t kMailboxPrompts = 4;
constexpr int32_t kMailboxMessages = 5;
}  // namespace backup_kind

// Positions of the selection's choices that are groups or lists.
namespace backup_choice {
constexpr size_t kInstalledPromptsGroup = 3;
constexpr size_t kMailboxPromptsGroup = 22;
constexpr size_t kFirstMailboxPrompt = 23;
constexpr size_t kLastMailboxPrompt = 28;
constexpr size_t kMailboxMessages = 29;
constexpr size_t kCount = 30;
}  // namespace backup_choice

struct BackupItemRef {
    int32_t kind = 0;
    int32_t item = kBackupNone;
    int32_t mailbox = kBackupNone;
    bool operator==(const BackupItemRef&) const = default;
};

// The items of a selection in the order a run visits them. The prompt
// mailboxes (mailboxes1) serve positions 23 to 28, the message mailboxes
// (mailboxes2) position 29; each list is read up to its first 1000 entries.
std::vector<BackupItemRef> SelectedBackupItems(const CBackupSelection& selection);

// The fixed English description ("Owner Name 07", "System Parameter").
std::string GetBackupItemDescription(int32_t kind, int32_t item, int32_t mailbox);
// The description of the first item a run would visit; empty when none.
std::string GetFirstSelectedItemDescription(const CBackupSelection& selection);

// Looks a key up in the language file (GetTranslatedText when empty).
using BackupTextLookup = std::function<std::string(const std::string& key)>;
// The monitor's text of an item: "Backing up"/"Restoring" and the item.
std::string GetBackupItemMonitorText(int32_t kind, int32_t item, int32_t mailbox, bool restoring,
                                     const BackupTextLookup& lookup = {});

// The item's part of its file name ("SystemParameters200", "OwnerName_07");
// empty for an item the catalogue does not list.
std::string BackupItemStem(int32_t kind, int32_t item, int32_t mailbox);
// "/<stem>_YYYYMMDDhhmmss.bkp" for an item started at the local time given.
std::string BuildBackupItemFileName(int32_t kind, int32_t item, int32_t mailbox, const std::tm& start);

// The stored result words of the history.
namespace backup_result {
inline constexpr const char* kCompleted = "Completed";
inline constexpr const char* kFileError = "File Error";
inline constexpr const char* kAbandoned = "Abandoned";
inline constexpr const char* kCancelError = "Cancel Error";
inline constexpr const char* kNoData = "No Data";
inline constexpr const char* kNotOffline = "Not Completed (Can not Offline)";
inline constexpr const char* kError = "Error";
// The unattended backup program's results that the console's own runs never
// meet (each fits the record's 19-byte field).
inline constexpr const char* kNotConnected = "Not Connected";
inline constexpr const char* kProfileError = "Profile Error";
inline constexpr const char* kUnitBusy = "Unit Busy";
inline constexpr const char* kNoFolder = "No Folder";
inline constexpr const char* kConsoleRefused = "Console Refused";
}  // namespace backup_result
// "Error(0x%08x)".
std::string BackupErrorResult(uint32_t code);

}  // namespace radurad
