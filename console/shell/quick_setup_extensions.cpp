/*
 * Turns the PBX's extension list and the mailboxes of an ExtensionDirectory into the rows of a
 * selection list, then checks what the user ticked. BuildExtensionRows puts two manager mailboxes
 * first, adds rows for each PBX entry, and ends with the mailboxes that no entry brought in.
 * CheckSelection later takes those rows with the tick states and either stores them or reports a
 * conflict. Rows refer to mailboxes by index, so the directory's list must keep its order between
 * the two calls.
 */
#include "console/shell/quick_setup_extensions.h"

#include "console/text/tokens.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace radurad {

// A linear search where the lowest index wins when several mailboxes match; -1 means none, the
// same value a row carries when it has no mailbox.
int ExtensionDirectory::FindByNumber(const std::string& number) const {
    for (size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].number == number) return static_cast<int>(i);
    return -1;
}

int ExtensionDirectory::FindByExtension(const std::string& extension) const {
    for (size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].extension == extension) return static_cast<int>(i);
    return -1;
}

int ExtensionDirectory::FindByInterviewMailbox(const std::string& number) const {
    for (size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].interviewMailbox == number) return static_cast<int>(i);
    return -1;
}

int ExtensionDirectory::FindByClass(const char* classOfService) const {
    for (size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].classOfService == classOfService) return static_cast<int>(i);
    return -1;
}

// With "Anna  de Vries" the first name becomes "Anna" and the last name "de Vries"; a single word
// empties the last name. When no word is found both outputs keep their old values, so an existing
// mailbox's names survive a blank PBX name.
void SplitPbxName(const std::string& name, std::string& firstName, std::string& lastName) {
    int index = 0;
    const std::string token = text::GetNextToken(name, " ", &index);
    if (token.empty()) return;
    firstName = token;
    // The rest after the first word, without the blanks before it.
    const size_t rest = name.find_first_not_of(' ', name.find_first_not_of(' ') + token.size());
    lastName = rest == std::string::npos ? std::string() : name.substr(rest);
}

// True means the number may be used. A group clash also sets locked, while a clash with an
// interview mailbox returns false but leaves locked at 0. A negative ignore exempts no mailbox,
// and a group callback that is not set counts as no clash.
bool CheckNumberConflict(const ExtensionDirectory& dir, int32_t& locked, const std::string& number,
                         const std::string& extension, int ignore) {
    if ((dir.inExtensionGroup && dir.inExtensionGroup(extension)) ||
        (dir.isMailboxGroup && dir.isMailboxGroup(number))) {
        locked = 1;
        return false;
    }
    locked = 0;
    const int interview = dir.FindByInterviewMailbox(number);
    return interview < 0 || (ignore >= 0 && interview == ignore);
}

// Gives 0 for an empty list.
int LongestExtension(const std::vector<ExtensionEntry>& pbx) {
    size_t longest = 0;
    for (const ExtensionEntry& e : pbx) longest = std::max(longest, e.extension.size());
    return static_cast<int>(longest);
}

// On failure the result holds a failureKey and no rows. Otherwise step runs once per PBX entry and
// once per mailbox, skipped ones included, so a progress range is the sum of both list sizes.
ExtensionBuild BuildExtensionRows(const std::vector<ExtensionEntry>& pbx, const ExtensionDirectory& dir,
                                  const std::function<void()>& step) {
    ExtensionBuild out;
    std::vector<ExtensionRow>& rows = out.rows;
    // Clamped before the cast, as a negative length would become a huge size_t and no extension
    // would count as too long.
    const auto length = static_cast<size_t>(std::max(dir.numberLength, 0));
    const std::vector<MailboxFacts>& list = dir.mailboxes;

    // The two manager mailboxes first, locked and kept.
    const int system = dir.FindByClass("63");
    if (system < 0) {
        out.failureKey = "IDNewMessageWizSelectExtensionsPage01";
        return out;
    }
    rows.push_back({1, 1, system, dir.operatorDay, list[system].number, dir.systemManagerName, ""});
    const int message = dir.FindByClass("64");
    if (message < 0) {
        // Drops the system manager's row already added, so a failed build never hands out a
        // partial list.
        rows.clear();
        out.failureKey = "IDNewMessageWizSelectExtensionsPage02";
        return out;
    }
    rows.push_back({1, 1, message, list[message].extension, list[message].number, dir.messageManagerName, ""});
    const auto isManager = [&](int index) { return index >= 0 && (index == system || index == message); };
    const auto lockedRow = [](const std::string& extension) { return ExtensionRow{0, 1, -1, extension, "", "", ""}; };

    // Mailboxes a row already stands for (a mailbox may be counted twice).
    std::map<int, int> used;
    for (const ExtensionEntry& pair : pbx) {
        if (step) step();
        const std::string& e = pair.extension;
        if (e.size() > length) {
            // Longer than a mailbox number: shown, never a mailbox.
            ExtensionRow row{0, 1, -1, e, "", "", ""};
            SplitPbxName(pair.name, row.firstName, row.lastName);
            rows.push_back(row);
            continue;
        }
        const bool isShort = e.size() < length;
        bool taken = false;

        // The system manager's row shows the day operator's extension, so that extension is
        // matched to it before any mailbox's own extension is searched.
        const int owner = e == dir.operatorDay ? system : dir.FindByExtension(e);
        if (isManager(owner)) {
            rows.push_back(lockedRow(e));
            continue;
        }
        if (owner >= 0) {
            const MailboxFacts& m = list[owner];
            ExtensionRow row{1, 0, owner, e, m.number == m.extension ? e : m.number, m.firstName, m.lastName};
            SplitPbxName(pair.name, row.firstName, row.lastName);
            rows.push_back(row);
            ++used[owner];
            if (m.number == m.extension) continue;
            // The extension's own number stays free for the user to see.
            rows.push_back(lockedRow(e));
            taken = true;
        }

        // The extension may also be another mailbox's number. With mailbox 305 on extension 201,
        // PBX entry 305 yields that mailbox's row and, unless a locked row for 305 was just added,
        // an unselected row 305/305.
        const int numberOwner = dir.FindByNumber(e);
        if (isManager(numberOwner)) {
            rows.push_back(lockedRow(e));
            continue;
        }
        if (numberOwner >= 0) {
            const MailboxFacts& m = list[numberOwner];
            rows.push_back({1, 0, numberOwner, m.extension, m.number, m.firstName, m.lastName});
            ++used[numberOwner];
            if (!taken) {
                ExtensionRow row{0, 0, -1, e, e, "", ""};
                SplitPbxName(pair.name, row.firstName, row.lastName);
                // Only locked matters here; the result is dropped because the row stays unselected
                // anyway.
                CheckNumberConflict(dir, row.locked, e, e, -1);
                rows.push_back(row);
            }
            continue;
        }
        if (taken) continue;

        // A proposed new mailbox; a short extension is filled with zeros.
        ExtensionRow row{1, 0, -1, e, e, "", ""};
        SplitPbxName(pair.name, row.firstName, row.lastName);
        if (isShort) {
            // With a length of 4, extension "12" proposes mailbox "1200". If that number exists
            // the row is shown unselected, and the conflict check below is skipped.
            row.mailboxNumber.append(length - e.size(), '0');
            if (dir.FindByNumber(row.mailboxNumber) >= 0) row.selected = 0;
        }
        if (row.selected) row.selected = CheckNumberConflict(dir, row.locked, row.mailboxNumber, e, -1) ? 1 : 0;
        rows.push_back(row);
    }

    // Every other mailbox keeps a row of its own.
    for (size_t i = 0; i < list.size(); ++i) {
        if (step) step();
        const int index = static_cast<int>(i);
        if (list[i].classOfService == "63" || list[i].classOfService == "64") continue;
        // Any positive count suppresses the row, since each index is visited once here.
        if (auto it = used.find(index); it != used.end() && it->second > 0) {
            --it->second;
            continue;
        }
        const MailboxFacts& m = list[i];
        rows.push_back({1, 0, index, m.extension, m.number, m.firstName, m.lastName});
    }
    return out;
}

// Only rows named in order are examined or changed. The limit is tested before any row is touched,
// but a later conflict returns with the rows already passed updated, so selected is complete only
// when no conflict comes back.
SelectionConflict CheckSelection(std::vector<ExtensionRow>& rows, const std::vector<bool>& checked,
                                 const std::vector<int>& order, const ExtensionDirectory& dir) {
    const auto isChecked = [&](int row) {
        return row >= 0 && static_cast<size_t>(row) < checked.size() && checked[row];
    };
    int count = 0;
    for (int row : order) count += isChecked(row) ? 1 : 0;
    if (count > kMaxSelectedExtensions) return {"IDWizSelectExtensionsPage.219", kMaxSelectedExtensions, -1, -1};

    const auto interviewOf = [&](int mailbox) -> const std::string* {
        if (mailbox < 0 || static_cast<size_t>(mailbox) >= dir.mailboxes.size()) return nullptr;
        const std::string& text = dir.mailboxes[mailbox].interviewMailbox;
        return text.empty() ? nullptr : &text;
    };
    for (int j : order) {
        if (j < 0 || static_cast<size_t>(j) >= rows.size()) continue;
        ExtensionRow& a = rows[j];
        if (!isChecked(j)) {
            a.selected = 0;
            continue;
        }
        // Each checked row is compared with every other one, since the interview test looks only
        // at the other row's mailbox; the reverse case comes up on that row's own turn. Empty
        // extensions never clash with each other.
        for (int k : order) {
            if (k == j || !isChecked(k) || static_cast<size_t>(k) >= rows.size()) continue;
            const ExtensionRow& b = rows[k];
            const char* key = nullptr;
            if (!a.extension.empty() && a.extension == b.extension)
                key = "IDWizSelectExtensionsPage.249";
            else if (a.mailboxNumber == b.mailboxNumber)
                key = "IDWizSelectExtensionsPage.254";
            else if (const std::string* interview = interviewOf(b.mailboxIndex);
                     interview && a.mailboxNumber == *interview)
                key = "IDWizSelectExtensionsPage.263";
            // The lower row index is reported first, whatever the display order.
            if (key) return {key, 0, std::min(j, k), std::max(j, k)};
        }
        // Mailboxes 1 and 0 count even when no checked row stands for them, so the conflict names
        // one row and -1.
        for (int mailbox : {1, 0}) {
            const std::string* interview = interviewOf(mailbox);
            if (interview && a.mailboxNumber == *interview) return {"IDWizSelectExtensionsPage.278", 0, j, -1};
        }
        a.selected = 1;
    }
    return {};
}

}  // namespace radurad
