/*
 * Turns a backup selection into an ordered list of items, each a kind, an item and a mailbox
 * number, and turns such a triple into its texts: the English description, the translated monitor
 * text and the file name. The fixed names come from one constant table searched by kind and item.
 * Installed prompts and mailbox messages have no row there, so each text function builds theirs
 * from the number. The functions share no changing state and can be called in any order.
 */
#include "console/backup/catalogue.h"

#include "console/text/text_lookup.h"

#include <algorithm>
#include <cstdio>

namespace radurad {

namespace {

// Kind and item together are the search key, so a pair may occur only once: Find returns the first
// match.
struct CatalogueEntry {
    int32_t kind;
    int32_t item;
    const char* description;
    const char* stem;
    int monitorKey;  // the item's own monitor key number
};

// Items with a fixed entry; the installed prompts (kind 3, 16 to 25) are
// numbered and built below.
constexpr CatalogueEntry kCatalogue[] = {
    {1, 1, "System Program", "SystemProgram200", 19},
    {1, 2, "DSP Program", "DSPProgram200", 20},
    {2, kBackupNone, "System Parameter", "SystemParameters200", 26},
    {3, 0, "Company Name", "CompanyName", 30},
    {3, 1, "Prompt Selection", "PromptSelection", 34},
    {3, 2, "Hold Announce Menu", "HoldAnnounceMenu", 35},
    {3, 3, "Company Greeting", "CompanyGreeting", 31},
    {3, 4, "Custom Service Menu", "CustomServiceMenu", 29},
    {3, 5, "System Mailbox Group Voice Label", "SystemMailboxGroupVoiceLabel", 32},
    {3, 6, "Extension Group Voice Label", "ExtensionGroupVoiceLabel", 36},
    {3, 7, "System Caller Name", "SystemCallerName", 33},
    {4, 130, "Owner Name", "OwnerName", 38},
    {4, 131, "Personal Greetings", "PersonalGreetings", 39},
    {4, 132, "Interview", "Interview", 41},
    {4, 133, "Personal Group List Name", "PersonalGroupListName", 42},
    {4, 134, "Personal Caller ID Name", "PersonalCallerIDName", 40},
    {4, 135, "EMD List Member Name", "EmdListMemberName", 43},
};

// System parameters are one item whatever number the caller passes, so the number is replaced by
// the one in the table before the search. The result is null for unlisted pairs, among them
// installed prompts and mailbox messages.
const CatalogueEntry* Find(int32_t kind, int32_t item) {
    if (kind == backup_kind::kSystemParameters) item = kBackupNone;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.kind == kind && e.item == item) return &e;
    return nullptr;
}

bool IsInstalledPrompt(int32_t kind, int32_t item) {
    return kind == backup_kind::kSystemPrompts && item >= 16 && item <= 25;
}

// Two digits are the minimum, not a limit: 7 gives "07" and 105 gives "105".
std::string TwoDigits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Kind and item of positions 0 to 21 (installed prompts 4 to 13 included).
BackupItemRef FixedPosition(size_t position) {
    // The order of this list is the order in which a run visits the prompts: position 14 is item
    // 4, the Custom Service Menu, and position 15 is item 0, the Company Name.
    static constexpr int32_t kSystemPromptItems[] = {4, 0, 3, 5, 7, 1, 2, 6};  // positions 14 to 21
    if (position == 0) return {1, 1, kBackupNone};
    if (position == 1) return {1, 2, kBackupNone};
    if (position == 2) return {2, kBackupNone, kBackupNone};
    // Position 4 becomes item 16, which is shown as prompt 1, and position 13 becomes item 25,
    // prompt 10. Position 3 is the group's own flag and must not be passed in, nor anything above
    // 21, because the last line would index outside its list.
    if (position >= 4 && position <= 13) return {3, static_cast<int32_t>(position + 12), kBackupNone};
    return {3, kSystemPromptItems[position - 14], kBackupNone};
}

// Indexed by position minus 23, so position 25 asks for item 134, the Personal Caller ID Name. The
// order differs from the item numbers.
constexpr int32_t kMailboxPromptItems[] = {130, 131, 134, 132, 133, 135};  // positions 23 to 28

size_t Counted(const std::vector<uint32_t>& list) {
    return std::min(list.size(), kMaxBackupMailboxes);
}

}  // namespace

std::vector<BackupItemRef> SelectedBackupItems(const CBackupSelection& s) {
    std::vector<BackupItemRef> out;
    for (size_t p = 0; p <= 2; ++p)
        if (s.flags[p]) out.push_back(FixedPosition(p));
    // The group flag gates the ten prompts: with it off, their own flags are ignored even when
    // set.
    if (s.flags[backup_choice::kInstalledPromptsGroup])
        for (size_t p = 4; p <= 13; ++p)
            if (s.flags[p]) out.push_back(FixedPosition(p));
    for (size_t p = 14; p <= 21; ++p)
        if (s.flags[p]) out.push_back(FixedPosition(p));
    // The mailbox is the outer loop, so one mailbox gets its chosen prompts together before the
    // next begins. Mailboxes 7 and 8 with positions 23 and 24 set give 130/7, 131/7, 130/8, 131/8.
    for (size_t i = 0; i < Counted(s.mailboxes1); ++i)
        for (size_t p = backup_choice::kFirstMailboxPrompt; p <= backup_choice::kLastMailboxPrompt; ++p)
            if (s.flags[p])
                out.push_back({backup_kind::kMailboxPrompts,
                               kMailboxPromptItems[p - backup_choice::kFirstMailboxPrompt],
                               static_cast<int32_t>(s.mailboxes1[i])});
    if (s.flags[backup_choice::kMailboxMessages])
        for (size_t i = 0; i < Counted(s.mailboxes2); ++i)
            out.push_back({backup_kind::kMailboxMessages, kBackupNone, static_cast<int32_t>(s.mailboxes2[i])});
    return out;
}

// GetHistoryItemText in the history matches these words to find the translation, so a changed
// description must be changed in its tables too.
std::string GetBackupItemDescription(int32_t kind, int32_t item, int32_t mailbox) {
    switch (kind) {
        case backup_kind::kPrograms:
        case backup_kind::kSystemParameters:
        case backup_kind::kSystemPrompts: {
            if (IsInstalledPrompt(kind, item)) return "Installed Prompt " + std::to_string(item - 15);
            const CatalogueEntry* e = Find(kind, item);
            return e ? e->description : "";
        }
        case backup_kind::kMailboxPrompts: {
            const CatalogueEntry* e = Find(kind, item);
            return std::string(e ? e->description : "") + " " + TwoDigits(mailbox);
        }
        case backup_kind::kMailboxMessages:
            return "Mailbox Messages " + TwoDigits(mailbox);
        default:
            return "";
    }
}

std::string GetFirstSelectedItemDescription(const CBackupSelection& selection) {
    std::vector<BackupItemRef> items = SelectedBackupItems(selection);
    if (items.empty()) return "";
    return GetBackupItemDescription(items.front().kind, items.front().item, items.front().mailbox);
}

std::string GetBackupItemMonitorText(int32_t kind, int32_t item, int32_t mailbox, bool restoring,
                                     const BackupTextLookup& lookup) {
    // A lookup given by the caller replaces the language file for all the keys of this text.
    auto T = [&](int n) {
        const std::string key = "IDS_RaduradDoc_cpp_Bckp" + std::to_string(n);
        return lookup ? lookup(key) : text::GetTranslatedText(key);
    };
    std::string out = T(restoring ? 17 : 16) + " ";
    const CatalogueEntry* e = Find(kind, item);
    switch (kind) {
        case backup_kind::kPrograms:
            // The keys of the programs follow the item number, so item 1 uses text 19. Items 3 to
            // 7 get a text here although the table lists only 1 and 2.
            if (item >= 1 && item <= 7) return out + T(18) + T(18 + item);
            return "";
        case backup_kind::kSystemParameters:
            return out + T(26);
        case backup_kind::kSystemPrompts:
            if (IsInstalledPrompt(kind, item)) return out + T(27) + T(28) + " " + std::to_string(item - 15);
            return e ? out + T(27) + T(e->monitorKey) : "";
        case backup_kind::kMailboxPrompts:
            if (mailbox == kBackupNone) return "";
            out = e ? out + T(37) + T(e->monitorKey) : "";
            return out + " " + T(44) + " " + std::to_string(mailbox) + ")";
        case backup_kind::kMailboxMessages:
            if (mailbox == kBackupNone) return "";
            return out + T(45) + " " + std::to_string(mailbox);
        default:
            return "";
    }
}

std::string BackupItemStem(int32_t kind, int32_t item, int32_t mailbox) {
    if (IsInstalledPrompt(kind, item)) return "Prompt" + std::to_string(item - 15);
    // Tested before the search because the table has no row for messages, and Find would give an
    // empty stem.
    if (kind == backup_kind::kMailboxMessages) return "MailboxMessages_" + TwoDigits(mailbox);
    const CatalogueEntry* e = Find(kind, item);
    if (!e) return "";
    if (kind == backup_kind::kMailboxPrompts) return std::string(e->stem) + "_" + TwoDigits(mailbox);
    return e->stem;
}

// The leading slash lets the name be appended to a folder path. The tm fields count years from
// 1900 and months from 0, so tm_year 124 and tm_mon 0 become "202401".
std::string BuildBackupItemFileName(int32_t kind, int32_t item, int32_t mailbox, const std::tm& start) {
    char time[64];
    std::snprintf(time, sizeof time, "_%d%02d%02d%02d%02d%02d.bkp", start.tm_year + 1900, start.tm_mon + 1,
                  start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec);
    return "/" + BackupItemStem(kind, item, mailbox) + time;
}

// The eight padded digits keep the length at 17 characters: code 5 gives "Error(0x00000005)",
// which fits the 19-byte result field of the history.
std::string BackupErrorResult(uint32_t code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Error(0x%08x)", code);
    return buf;
}

}  // namespace radurad
