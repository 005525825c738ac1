/*
 * Turns the wizard's choices into backup schedule entries, with no drawing of its own. The item
 * tree is reduced to 30 flags, which go with the folder and up to two mailbox lists into one
 * shared selection; the data page writes it first and the mailbox pages then fill the lists left
 * to them. The schedule part works on its own copy of the document's entries, with one text row
 * beside each entry. Load must come before any edit, because Finish hands the whole copy over in
 * place of the document's list. Page order is worked out afresh from the tree at each step, so
 * Next and Back agree after ticks change.
 */
#include "console/backup/schedule_wizard.h"

#include "console/tables/mailbox_list.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

namespace radurad {

namespace {

// The most mailbox numbers a selection's list holds.
constexpr size_t kMaxMailboxes = kMaxScheduleMailboxes;

// Parents are row indexes in this table, not node ids: 24 is the row of id 2851 and 5 the row of
// id 2832. Each parent stands above its children, so the walks up the tree end at -1. The last
// column is the item's place in the flags, 0 to 29, or -1 for the two headings 2827 and 2831 that
// have none. Inserting a row shifts the indexes after it, so the parent numbers must move too.
constexpr std::array<BackupItemNode, backup_item::kCount> kNodes{{
    {2827, "IDProgram", -1, true, false, false, -1},
    {2828, "IDSysProgram", 0, false, true, false, 0},
    {2829, "IDDSPProgram", 0, false, true, false, 1},
    {2830, "IDSysParams", -1, true, true, false, 2},
    {2831, "IDSysPrompts", -1, true, true, false, -1},
    {2832, "IDInstalledPrompt", 4, false, false, false, 3},
    {2833, "IDPrompt1", 5, false, true, false, 4},
    {2834, "IDPrompt2", 5, false, true, false, 5},
    {2835, "IDPrompt3", 5, false, true, false, 6},
    {2836, "IDPrompt4", 5, false, true, false, 7},
    {2837, "IDPrompt5", 5, false, true, false, 8},
    {2838, "IDPrompt6", 5, false, true, false, 9},
    {2839, "IDPrompt7", 5, false, true, false, 10},
    {2840, "IDPrompt8", 5, false, true, false, 11},
    {2841, "IDPrompt9", 5, false, true, false, 12},
    {2842, "IDPrompt10", 5, false, true, false, 13},
    {2843, "IDCustomServiceMenu", 4, false, true, false, 14},
    {2844, "IDCompanyName", 4, false, true, false, 15},
    {2845, "IDCompanyGreeting", 4, false, true, false, 16},
    {2846, "IDSysMbxGroupVoiceLabel", 4, false, true, false, 17},
    {2847, "IDSysCallerName", 4, false, true, false, 18},
    {2848, "IDPromptSelection", 4, false, true, false, 19},
    {2849, "IDHoldAnnMenu", 4, false, true, false, 20},
    {2850, "IDExtGroupVoiceLabel", 4, false, true, false, 21},
    {2851, "IDMbxPrompts", -1, true, true, true, 22},
    {2852, "IDOwnerName", 24, false, true, false, 23},
    {2853, "IDPersGreetings", 24, false, true, false, 24},
    {2854, "IDPersCIDName", 24, false, true, false, 25},
    {2855, "IDInterview", 24, false, true, false, 26},
    {2856, "IDPersGroupListName", 24, false, true, false, 27},
    {2857, "IDEMDListMemberName", 24, false, true, false, 28},
    {2858, "IDMbxMsgs", -1, true, true, true, 29},
}};

// Climbs from the node's parent, so a node is not below itself. Depth does not matter: row 6 is
// below row 4 by way of row 5.
bool IsBelow(int node, int ancestor) {
    for (int p = kNodes[static_cast<size_t>(node)].parent; p >= 0; p = kNodes[static_cast<size_t>(p)].parent)
        if (p == ancestor) return true;
    return false;
}

// Text that does not start with a number gives 0, and digits are read up to the first other
// character, so "12a" gives 12.
uint32_t Number(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

// ---------------------------------------------------------------- item tree

const std::array<BackupItemNode, backup_item::kCount>& BackupItemNodes() {
    return kNodes;
}

// The reverse of the table's last column: a place in the flags gives the row that fills it.
// Position 30 has no row and gives -1.
int BackupItemOfPosition(size_t position) {
    for (size_t i = 0; i < kNodes.size(); ++i)
        if (kNodes[i].position == static_cast<int>(position)) return static_cast<int>(i);
    return -1;
}

// Starts each node from the table's tick. The value text goes just to the nodes that carry a
// value; the others keep an empty one.
BackupItemTreeState::BackupItemTreeState(const std::string& valueText) {
    for (size_t i = 0; i < kNodes.size(); ++i) {
        m_nodes[i].checked = kNodes[i].ticked;
        if (kNodes[i].valued) m_nodes[i].value = valueText;
    }
}

// An index outside the tree is clamped to the first or last row, so the array is not overrun.
size_t BackupItemTreeState::Index(int node) {
    return static_cast<size_t>(std::clamp(node, 0, backup_item::kCount - 1));
}

// The way in for a click. A disabled or locked node refuses it and returns false, so the window
// must put its check box back to the state held here.
bool BackupItemTreeState::UserSetChecked(int node, bool checked) {
    const State& s = m_nodes[Index(node)];
    if (!s.enabled || s.locked) return false;
    SetChecked(node, checked);
    return true;
}

// Changes the node whether or not it is enabled or locked, which lets the wizard untick items the
// user may not touch. Descendants at any depth are enabled or disabled with it but keep their own
// ticks: unticking row 4 disables rows 5 to 23, and ticking it again brings back the earlier
// choice.
void BackupItemTreeState::SetChecked(int node, bool checked) {
    m_nodes[Index(node)].checked = checked;
    for (int n = 0; n < backup_item::kCount; ++n)
        if (IsBelow(n, node)) m_nodes[static_cast<size_t>(n)].enabled = checked;
}

std::array<uint8_t, 30> BackupItemTreeState::ReadFlags() const {
    std::array<uint8_t, 30> flags{};
    for (int n = 0; n < backup_item::kCount; ++n) {
        const int position = kNodes[static_cast<size_t>(n)].position;
        if (position < 0) continue;
        bool on = Checked(n);
        // A tick counts when all the nodes above it are ticked too, since children keep their
        // ticks under an unticked parent. Row 5 starts unticked, so the ten prompts under it give
        // 0 at positions 4 to 13.
        for (int p = kNodes[static_cast<size_t>(n)].parent; p >= 0 && on; p = kNodes[static_cast<size_t>(p)].parent)
            on = Checked(p);
        flags[static_cast<size_t>(position)] = on ? 1 : 0;
    }
    return flags;
}

// Keeps the order of the mailbox list and stops at the most a selection holds. Skipped system
// numbers are not counted towards that limit.
std::vector<uint32_t> AllMailboxNumbers(CMailboxList& mailboxes, bool skipSystemNumbers) {
    std::vector<uint32_t> out;
    for (int i = 0; i < mailboxes.GetCount() && out.size() < kMaxMailboxes; ++i) {
        const std::string number = mailboxes.GetFieldText(i, CMailboxList::kNumber);
        if (skipSystemNumbers && (number == "998" || number == "999")) continue;
        out.push_back(Number(number));
    }
    return out;
}

// ---------------------------------------------------------------- wizard pages

BackupScheduleWizard::BackupScheduleWizard(CBackupSelection& selection, CMailboxList& mailboxes, std::string valueText,
                                           std::string chooseValue)
    : m_selection(selection),
      m_mailboxes(mailboxes),
      m_mailboxCount(mailboxes.GetCount()),
      m_chooseValue(std::move(chooseValue)),
      m_tree(valueText) {}

// With two mailboxes or fewer there is nothing to choose from, so both mailbox items are unticked
// and then locked, and UserSetChecked refuses them from then on.
void BackupScheduleWizard::LockMailboxItems() {
    if (m_mailboxCount > 2) return;
    for (int node : {backup_item::kMailboxPrompts, backup_item::kMailboxMessages}) {
        m_tree.SetChecked(node, false);
        m_tree.SetLocked(node, true);
    }
}

// The value is compared as text with the choose value given to the constructor, so the tree must
// hold exactly that string for a mailbox page to appear.
bool BackupScheduleWizard::AsksForPage(int node) const {
    return m_tree.Checked(node) && m_tree.Value(node) == m_chooseValue && m_mailboxCount > 2;
}

// The prompts page comes before the messages page; ScheduleBackPage tests them the other way round
// to retrace the same path.
int BackupScheduleWizard::DataNextPage() const {
    if (m_mailboxCount <= 2) return kSchedulePage;
    if (AsksForPage(backup_item::kMailboxPrompts)) return kPromptsPage;
    if (AsksForPage(backup_item::kMailboxMessages)) return kMessagesPage;
    return kSchedulePage;
}

// Blanks and tabs around the folder are dropped; inner ones stay. A folder with nothing else in it
// sets the message key and returns no page, before anything in the selection has changed. On
// success the message key is left as it was.
std::optional<int> BackupScheduleWizard::DataNext(const std::string& folder, std::string& messageKey) {
    const size_t first = folder.find_first_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string() : folder.substr(first, folder.find_last_not_of(" \t") - first + 1);
    if (trimmed.empty()) {
        messageKey = "IDMsgWizBackupSelectDataPage_cpp1";
        return std::nullopt;
    }
    m_selection.flags = m_tree.ReadFlags();
    // Both lists are emptied first, because the selection outlives a run and an item now unticked
    // must not keep its old mailboxes. A list left to its page stays empty until MailboxNext fills
    // it.
    m_selection.mailboxes1.clear();
    m_selection.mailboxes2.clear();
    if (m_mailboxCount > 2) {
        // A ticked item without the choose value backs up every mailbox; one
        // with it leaves its list to its page.
        if (m_tree.Checked(backup_item::kMailboxPrompts) && m_tree.Value(backup_item::kMailboxPrompts) != m_chooseValue)
            m_selection.mailboxes1 = AllMailboxNumbers(m_mailboxes, true);
        if (m_tree.Checked(backup_item::kMailboxMessages) &&
            m_tree.Value(backup_item::kMailboxMessages) != m_chooseValue)
            m_selection.mailboxes2 = AllMailboxNumbers(m_mailboxes, true);
    }
    m_selection.folder = trimmed;
    return DataNextPage();
}

// The rows are read at the first call for a page and kept, so ticks and sort order survive going
// back and forth. Later changes to the mailbox list do not reach a page already filled.
std::vector<BackupScheduleWizard::MailboxRow>& BackupScheduleWizard::Rows(int page) {
    const size_t slot = PageSlot(page);
    if (!m_filled[slot]) {
        m_filled[slot] = true;
        const std::string cos63 = m_mailboxes.FindCos63Mailbox();
        const std::string cos64 = m_mailboxes.FindCos64Mailbox();
        for (int i = 0; i < m_mailboxes.GetCount(); ++i) {
            MailboxRow r;
            r.number = m_mailboxes.GetFieldText(i, CMailboxList::kNumber);
            // The mailboxes found by these two lookups are left out of the page. An empty answer
            // must exclude nothing, or a row with an empty number would be dropped by the
            // comparison.
            if ((!cos63.empty() && r.number == cos63) || (!cos64.empty() && r.number == cos64)) continue;
            r.firstName = m_mailboxes.GetFieldText(i, CMailboxList::kFirstName);
            r.lastName = m_mailboxes.GetFieldText(i, CMailboxList::kLastName);
            r.extension = m_mailboxes.GetFieldText(i, CMailboxList::kExtension);
            m_rows[slot].push_back(std::move(r));
        }
        // Sorted by value, not by text, so 20 comes before 100.
        std::stable_sort(m_rows[slot].begin(), m_rows[slot].end(),
                         [](const MailboxRow& a, const MailboxRow& b) { return Number(a.number) < Number(b.number); });
    }
    return m_rows[slot];
}

void BackupScheduleWizard::SetAllMailboxes(int page, bool all) {
    m_all[PageSlot(page)] = all;
    for (MailboxRow& r : Rows(page)) r.checked = all;
}

// The row is an index in the current sort order. Unticking one row also ends the page's "all"
// state; ticking the last open row does not bring it back.
void BackupScheduleWizard::SetRowChecked(int page, size_t row, bool checked) {
    std::vector<MailboxRow>& rows = Rows(page);
    if (row >= rows.size()) return;
    rows[row].checked = checked;
    if (!checked) m_all[PageSlot(page)] = false;
}

// Reorders the stored rows themselves, so row indexes held from before the call no longer point at
// the same mailboxes and the window must fill its list again.
void BackupScheduleWizard::SortRows(int page, int column, bool ascending) {
    std::vector<MailboxRow>& rows = Rows(page);
    // Numbers by their value, names without regard to case; equal keys keep their order.
    auto key = [column](const MailboxRow& r) -> const std::string& {
        // The lambda has to return a reference: with a copy, the begin and end taken below from
        // two calls would belong to different strings.
        return column == 1 ? r.firstName : column == 2 ? r.lastName : column == 3 ? r.extension : r.number;
    };
    auto less = [&](const MailboxRow& a, const MailboxRow& b) {
        // An empty extension counts as 0 and comes first in ascending order.
        if (column == 0 || column == 3) return Number(key(a)) < Number(key(b));
        return std::lexicographical_compare(key(a).begin(), key(a).end(), key(b).begin(), key(b).end(),
                                            [](unsigned char x, unsigned char y) {
                                                // The characters are taken as unsigned because
                                                // tolower is undefined for negative values, which
                                                // accented letters can have as plain char.
                                                return std::tolower(x) < std::tolower(y);
                                            });
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const MailboxRow& a, const MailboxRow& b) { return ascending ? less(a, b) : less(b, a); });
}

int BackupScheduleWizard::MailboxNextPage(int page) const {
    if (page == kPromptsPage && AsksForPage(backup_item::kMailboxMessages)) return kMessagesPage;
    return kSchedulePage;
}

// Mirrors MailboxNextPage: the messages page goes back to the prompts page when that one is asked
// for, otherwise to the data page.
int BackupScheduleWizard::MailboxBackPage(int page) const {
    if (page == kMessagesPage && AsksForPage(backup_item::kMailboxPrompts)) return kPromptsPage;
    return kDataPage;
}

// The hint names the page that Next will open, so it is taken from MailboxNextPage and must be
// read again when the ticks change.
std::string BackupScheduleWizard::MailboxHintKey(int page) const {
    return page == kPromptsPage && MailboxNextPage(page) == kMessagesPage ? "IDS_BkWizHintMessages"
                                                                          : "IDS_BkWizHintSchedule";
}

// Rebuilds the page's list from the ticked rows, so pressing Next again after Back does not add
// numbers twice. The numbers go in as the rows are sorted at that moment, and ticked rows beyond
// the limit are left out.
int BackupScheduleWizard::MailboxNext(int page) {
    std::vector<uint32_t>& list = page == kPromptsPage ? m_selection.mailboxes1 : m_selection.mailboxes2;
    list.clear();
    for (const MailboxRow& r : Rows(page))
        if (r.checked && list.size() < kMaxMailboxes) list.push_back(Number(r.number));
    return MailboxNextPage(page);
}

int BackupScheduleWizard::ScheduleBackPage() const {
    if (AsksForPage(backup_item::kMailboxMessages)) return kMessagesPage;
    if (AsksForPage(backup_item::kMailboxPrompts)) return kPromptsPage;
    return kDataPage;
}

// ---------------------------------------------------------------- schedule page

namespace {

// An empty lookup function falls back to the program's own translated texts; a caller can pass its
// own to replace them.
std::string WizardLookup(const TextLookup& lookup, const std::string& key) {
    return lookup ? lookup(key) : text::GetTranslatedText(key);
}

// The weekday as a row names it (1 Sunday to 7 Saturday): every name but
// Monday's ends in a blank, so a row reads "Sunday  at" and "Monday at".
std::string WeekdayName(const TextLookup& lookup, int weekday) {
    // The clamp keeps the key within the seven names: 0 reads as day 1 and 9 as day 7.
    const int day = std::clamp(weekday, 1, 7);
    return WizardLookup(lookup, "IDS_BkWizDay" + std::to_string(day)) + (day == 2 ? "" : " ");
}

// All times of day are put on the same date, December 30, 1899, the zero day of OLE dates, so that
// they differ in the clock part alone.
ScheduleTime TimeOnZeroDate(const DateParts& t) {
    return MakeScheduleTime(1899, 12, 30, t.hour, t.minute, t.second);
}

// The translated text of key, formatted with the checked formatter.
std::string FormatKey(const TextLookup& lookup, const char* key, std::initializer_list<text::FormatArg> args) {
    return text::FormatText(key, WizardLookup(lookup, key), args);
}

// The caller fills in what its kind uses and passes 0 for the rest. A stored yearly entry is
// worded with its year and one from the form without it; a single run uses a different text for
// each. An unknown kind is worded as a single run.
std::string RowText(const TextLookup& lookup, int kind, int weekday, int day, int month, int year, const DateParts& t,
                    bool stored) {
    switch (kind) {
        case BackupSchedule::kDaily:
            return FormatKey(lookup, "IDS_BkWizRowDaily", {t.hour, t.minute, t.second});
        case BackupSchedule::kWeekly:
            return FormatKey(lookup, "IDS_BkWizRowWeekly", {WeekdayName(lookup, weekday), t.hour, t.minute, t.second});
        case BackupSchedule::kMonthly:
            return FormatKey(lookup, "IDS_BkWizRowMonthly", {day, t.hour, t.minute, t.second});
        case BackupSchedule::kYearly:
            return stored ? FormatKey(lookup, "IDS_BkWizListYearly", {day, month, year, t.hour, t.minute, t.second})
                          : FormatKey(lookup, "IDS_BkWizRowYearly", {day, month, t.hour, t.minute, t.second});
        default:
            return FormatKey(lookup, stored ? "IDS_BkWizListOnce" : "IDS_BkWizRowOnce",
                             {day, month, year, t.hour, t.minute, t.second});
    }
}

}  // namespace

// Decides what counts as a duplicate. Serial number and next run are left out, so the same form
// added twice matches although the clock has moved on. Elapsed time and result code do count: an
// entry matches a newly built one while it still holds 0:00:00 and code 3.
bool SameBackupSchedule(const CBackupScheduleEntry& a, const CBackupScheduleEntry& b) {
    if (!(a.Selection() == b.Selection()) || a.Description() != b.Description() || a.Hours() != b.Hours() ||
        a.Minutes() != b.Minutes() || a.Seconds() != b.Seconds() || a.WordBeforeResult() != b.WordBeforeResult() ||
        a.ResultCode() != b.ResultCode())
        return false;
    const BackupSchedule& x = a.Schedule();
    const BackupSchedule& y = b.Schedule();
    if (x.kind != y.kind) return false;
    DateParts xt, yt, xd, yd;
    // Times are compared by hour, minute and second, so the date they are stored on plays no part.
    SplitScheduleTime(x.timeOfDay, xt);
    SplitScheduleTime(y.timeOfDay, yt);
    if (xt.hour != yt.hour || xt.minute != yt.minute || xt.second != yt.second) return false;
    SplitScheduleTime(x.date, xd);
    SplitScheduleTime(y.date, yd);
    // Just the part of the date that the kind uses is compared. Two monthly entries on day 15 are
    // the same whatever their month, and daily ones are settled by the time alone.
    switch (x.kind) {
        case BackupSchedule::kWeekly:
            return x.value == y.value;
        case BackupSchedule::kMonthly:
            return xd.day == yd.day;
        case BackupSchedule::kYearly:
            return xd.day == yd.day && xd.month == yd.month;
        case BackupSchedule::kOnce:
            return xd.day == yd.day && xd.month == yd.month && xd.year == yd.year;
        default:
            return true;
    }
}

std::string BackupScheduleRowText(const CBackupScheduleEntry& entry, const TextLookup& lookup) {
    const BackupSchedule& s = entry.Schedule();
    DateParts d, t;
    SplitScheduleTime(s.date, d);
    SplitScheduleTime(s.timeOfDay, t);
    return RowText(lookup, static_cast<int>(s.kind), static_cast<int>(s.value), d.day, d.month, d.year, t, true);
}

BackupSchedulePageLogic::BackupSchedulePageLogic(ScheduleLists& lists, const CBackupSelection& selection,
                                                 std::function<ScheduleTime()> clock, TextLookup lookup)
    : m_lists(lists), m_selection(selection), m_clock(std::move(clock)), m_lookup(std::move(lookup)) {}

// A clock passed to the constructor takes the place of the system time, which makes the next run
// predictable for a caller that needs it.
ScheduleTime BackupSchedulePageLogic::Now() const {
    return m_clock ? m_clock() : LocalScheduleTime(std::time(nullptr));
}

bool BackupSchedulePageLogic::Load() {
    // The entries keep their serial numbers, by which Finish knows the ones
    // left unchanged; the runner's marks stay with the document.
    m_working = m_lists.CopyBackupSchedules();
    FillRows();
    return true;
}

// The form holds list indexes from 0 while the rows count from 1: weekday 0 becomes 1, Sunday, and
// day index 14 becomes the 15th.
std::string BackupSchedulePageLogic::FormRowText(const ScheduleForm& f) const {
    const TextLookup& lookup = m_lookup;
    switch (f.kind) {
        case BackupSchedule::kDaily:
            return RowText(lookup, f.kind, 0, 0, 0, 0, f.daily, false);
        case BackupSchedule::kWeekly:
            return RowText(lookup, f.kind, f.weekday + 1, 0, 0, 0, f.weekly, false);
        case BackupSchedule::kMonthly:
            return RowText(lookup, f.kind, 0, f.dayOfMonth + 1, 0, 0, f.monthly, false);
        case BackupSchedule::kYearly:
            return RowText(lookup, f.kind, 0, f.yearly.day, f.yearly.month, f.yearly.year, f.yearly, false);
        default:
            return RowText(lookup, BackupSchedule::kOnce, 0, f.specific.day, f.specific.month, f.specific.year,
                           f.specific, false);
    }
}

// Expects a form whose description has been checked. Kind, weekday, day of the month and overwrite
// are clamped to their ranges; the dates and times are taken as they are.
CBackupScheduleEntry BackupSchedulePageLogic::BuildEntry(const ScheduleForm& f) const {
    CBackupScheduleEntry e;
    e.SetSelection(m_selection);
    e.SetDescription(f.description);
    e.SetWordBeforeResult(static_cast<uint32_t>(std::clamp(f.overwrite, 0, 1)));
    e.SetResultCode(3);
    e.SetElapsedTime(0, 0, 0);
    // Daily and weekly entries have no date of their own and keep this one.
    ScheduleTime date = MakeScheduleTime(1899, 12, 30, 0, 0, 0);
    ScheduleTime time;
    uint32_t kind = static_cast<uint32_t>(std::clamp(f.kind, 0, 4));
    switch (kind) {
        case BackupSchedule::kDaily:
            time = TimeOnZeroDate(f.daily);
            break;
        case BackupSchedule::kWeekly:
            time = TimeOnZeroDate(f.weekly);
            break;
        case BackupSchedule::kMonthly:
            // January has 31 days, so each day index from 0 to 30 gives a real date: 30 becomes
            // January 31, 2004.
            date = MakeScheduleTime(2004, 1, std::clamp(f.dayOfMonth, 0, 30) + 1, 0, 0, 0);
            time = TimeOnZeroDate(f.monthly);
            break;
        case BackupSchedule::kYearly:
            date = MakeScheduleTime(f.yearly.year, f.yearly.month, f.yearly.day, 0, 0, 0);
            time = TimeOnZeroDate(f.yearly);
            break;
        default:
            date = MakeScheduleTime(f.specific.year, f.specific.month, f.specific.day, 0, 0, 0);
            time = TimeOnZeroDate(f.specific);
            break;
    }
    e.SetSchedule(kind, date, time, static_cast<uint32_t>(std::clamp(f.weekday, 0, 6) + 1));
    // Has to come after SetSchedule, because the next run is worked out from the schedule the
    // entry holds.
    e.SetNextRun(ComputeNextBackupRun(e, Now()));
    return e;
}

// Nothing changes unless the result is kDone. The new row is worded from the form, and entry and
// row are appended together so that both lists keep the same indexes.
BackupSchedulePageLogic::Result BackupSchedulePageLogic::Add(const ScheduleForm& form) {
    if (form.description.empty()) return Result::kNoDescription;
    const std::string row = FormRowText(form);
    CBackupScheduleEntry e = BuildEntry(form);
    for (const CBackupScheduleEntry& w : m_working)
        if (SameBackupSchedule(w, e)) return Result::kDuplicate;
    m_working.push_back(std::move(e));
    m_rows.push_back(row);
    return Result::kDone;
}

BackupSchedulePageLogic::Result BackupSchedulePageLogic::Modify(size_t row, const ScheduleForm& form) {
    if (form.description.empty()) return Result::kNoDescription;
    if (row >= m_working.size()) return Result::kNothingSelected;
    CBackupScheduleEntry e = BuildEntry(form);
    // The row being changed is left out of the search, otherwise saving it unaltered would be
    // refused as its own duplicate.
    for (size_t i = 0; i < m_working.size(); ++i)
        if (i != row && SameBackupSchedule(m_working[i], e)) return Result::kDuplicate;
    // A changed schedule is a new one to the runner (no serial number), but
    // it keeps the mark of the stretch in which the schedule it replaces was
    // due and posted: it is not posted again in that stretch.
    e.replaces = m_working[row].serial != 0 ? m_working[row].serial : m_working[row].replaces;
    // Must come after the old entry's numbers have been read, since it overwrites them. Changing
    // an entry with serial 7 gives one that replaces 7; changing that one again, still without a
    // serial, passes the 7 on.
    m_working[row] = std::move(e);
    // All rows are built anew, so a row added earlier in the form's wording now gets the stored
    // wording.
    FillRows();
    return Result::kDone;
}

// Rows may come in any order and more than once. They are erased from the highest down, so the
// remaining indexes stay right: 3, 1, 3 becomes 1, 3 and erases 3, then 1. A repeat left in would
// erase the entry that moved up into its place. Indexes past the end are ignored.
void BackupSchedulePageLogic::Delete(std::vector<size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < m_working.size()) {
            m_working.erase(m_working.begin() + static_cast<std::ptrdiff_t>(*it));
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*it));
        }
}

void BackupSchedulePageLogic::FillRows() {
    m_rows.clear();
    for (const CBackupScheduleEntry& e : m_working) m_rows.push_back(BackupScheduleRowText(e, m_lookup));
}

// A false answer from the document becomes kBusy, and the working copy is still here for another
// try. A ScheduleFileError becomes kInvalid; other exceptions pass on to the caller.
BackupSchedulePageLogic::Result BackupSchedulePageLogic::Finish() {
    // A run the runner has posted or started finds its entry by its serial
    // number: the list is not replaced under it. Entries left unchanged keep
    // what the runner knows of them, so one that ran in this minute does not
    // run again.
    try {
        return m_lists.ReplaceBackupSchedulesWhenIdle(m_working) ? Result::kDone : Result::kBusy;
    } catch (const ScheduleFileError&) {
        return Result::kInvalid;
    }
}

// Null means there is nothing to show, which covers kDone and kNothingSelected, so the caller must
// test for it before looking up a text.
const char* BackupSchedulePageLogic::MessageKey(Result result) {
    switch (result) {
        case Result::kNoDescription:
            return "IDS_BkWizNoDescription";  // text section: INCODE.OR.GLOBALS
        case Result::kDuplicate:
            return "IDS_BkWizDuplicate";  // text section: INCODE.OR.GLOBALS
        case Result::kBusy:
            return "IDMsgWizBackupSchedulePage_cpp1";  // text section: INCODE.OR.GLOBALS
        case Result::kInvalid:
            return "IDMsgWizBackupSchedulePage_cpp2";  // text section: INCODE.OR.GLOBALS
        default:
            return nullptr;
    }
}

}  // namespace radurad
