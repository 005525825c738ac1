/*
 * Holds the logic of the service settings page apart from its widgets. The page edits a working
 * copy of the document's service settings: the routing and holiday parts change that copy and
 * report change bits through the context. Commit assigns the copy to the document, while RollBack
 * reloads the document from a snapshot file and copies it again; ConfirmClosePage chooses between
 * them. OnPageNotify keeps the copy and the widgets in step with changes made elsewhere. Entries
 * are parameter trees whose fields are addressed by their position under the root.
 */
#include "console/editors/settingspages/service_pages.h"

#include <algorithm>

#include "console/controls/models/column_settings.h"
#include "console/editors/groups/group_pages.h"
#include "console/tables/holidays.h"
#include "console/editors/services/relative_parameters.h"
#include "console/schema/validate_params.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {

using schema::FormatTranslatedText;
using schema::GetTranslatedText;

constexpr const char* kModeLabelKeys[] = {"IDMessageTabCallerIDDIDPINRoutingPage_08",
                                          "IDMessageTabCallerIDDIDPINRoutingPage_09",
                                          "IDMessageTabCallerIDDIDPINRoutingPage_10"};
constexpr uint32_t kModeBits[] = {change3::kCallerId, change3::kDid, change3::kPin};
constexpr int kPageNotifyDeletedMailboxes = 101;
constexpr int kPageNotifyServiceSettingsReplaced = 103;
constexpr int32_t kAlternateExtensionsVersion = 101;

// Rows are deleted from the highest down so that a deletion does not shift the rows still to come.
// Duplicates go too, since a repeated index would delete the row that moved into its place: {2, 5,
// 2} becomes {5, 2}.
std::vector<int> Descending(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

CParametersNode* RootChild(const CParametersTree& tree, int index) {
    return tree.GetChild(tree.GetRootItem(), index);
}

// A null node or one without a descriptor gives an empty string, so a failed lookup can be passed
// in directly.
std::string ValueOf(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString().str() : std::string();
}

// Kind 0 and any value without a case of its own use the caller ID template.
const CParametersTree& RouteTemplate(int kind) {
    switch (kind) {
        case 1:
            return g_DidRouteTemplate;
        case 2:
            return g_PinRouteTemplate;
        default:
            return g_CallerIdRouteTemplate;
    }
}

// Keeps the order of the target and adds each value once: {3, 5} with {5, 7} becomes {3, 5, 7}.
template <class List>
void AppendMissing(List& to, const List& from) {
    for (auto v : from)
        if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
}

}  // namespace

std::string TransferText(const CParametersTree& entry, int node) {
    CParametersNode* choice = RootChild(entry, node);
    CParametersNode* first = choice ? entry.GetChildItem(choice) : nullptr;
    int position = -1;
    CParametersNode* on = first ? entry.GetRadioCheck(first, &position) : nullptr;
    // The option at position 0 shares the fixed text with a missing group or no selection; later
    // options show as "name: value".
    if (!on || position <= 0) return GetTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_06");
    return on->GetName().str() + ": " + ValueOf(on);
}

std::string EntryValue(const CParametersTree& entry, int node) {
    return ValueOf(RootChild(entry, node));
}

// Returns false when the node or its descriptor is missing, or when the descriptor refuses the
// text.
bool SetEntryValue(CParametersTree& entry, int node, const std::string& text) {
    CParametersNode* n = RootChild(entry, node);
    CParameterDescriptor* d = n ? n->GetParameterDescriptor() : nullptr;
    return d && d->SetValue(text);
}

// ---- routing

RoutingTabLogic::RoutingTabLogic(CServiceSettings& working, const ServicePageContext& context)
    : m_working(working), m_context(context) {}

// The mode is kept here and as the selected kind of the routing list. Both must change together,
// because adding and deleting in that list name no kind. An invalid mode is ignored, since m_mode
// indexes the tables of labels and change bits.
void RoutingTabLogic::SelectMode(int mode) {
    if (mode < 0 || mode >= routing::kKinds) return;
    m_mode = mode;
    m_working.GetCallRouting().SelectKind(mode);
}

std::string RoutingTabLogic::ModeLabel() const {
    return GetTranslatedText(kModeLabelKeys[m_mode]);
}

int RoutingTabLogic::Count() const {
    return m_working.GetCallRouting().GetEntryCount(m_mode);
}

CCallRouteEntry* RoutingTabLogic::Entry(int row) const {
    return m_working.GetCallRouting().GetEntry(row, m_mode);
}

void RoutingTabLogic::Changed() const {
    if (m_context.markChanged) m_context.markChanged(kModeBits[m_mode]);
}

// Starts from a copy of the mode's template and limits the mailbox number in each of the four
// transfer groups to the length the context was built with. Groups lacking that option are
// skipped.
CParametersTree RoutingTabLogic::NewEntryTree() const {
    CParametersTree tree = RouteTemplate(m_mode);
    for (int group = routing::kFirstTransferGroup; group < routing::kFirstTransferGroup + 4; ++group) {
        CParametersNode* choice = RootChild(tree, group);
        CParametersNode* option = choice ? tree.GetChild(choice, routing::kMailboxOption) : nullptr;
        if (option && option->GetParameterDescriptor())
            option->GetParameterDescriptor()->SetMaxTextLen(m_context.mailboxNumberLength);
    }
    return tree;
}

// An empty text means there is room for another entry; CheckNumber, AddEntry and EditEntry report
// success the same way.
std::string RoutingTabLogic::AddLimitText() const {
    if (Count() < kMaxEntries) return {};
    return FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_07", {kMaxEntries, ModeLabel()});
}

// The number is the entry's first field and must be unique within the mode. The edited row is
// skipped so that it may keep its own number: with rows 101 and 102, editing row 1 accepts 102 but
// refuses 101. A new entry passes -1, which skips no row. The comparison is by text, so leading
// zeros count.
std::string RoutingTabLogic::CheckNumber(const std::string& number, int editedRow) const {
    if (number.empty()) return FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_12", {ModeLabel()});
    for (int i = 0; i < Count(); ++i)
        if (i != editedRow && EntryValue(Entry(i)->tree, 0) == number)
            return FormatTranslatedText("IDMessageTabCallerIDDIDPINRoutingPage_13", {ModeLabel()});
    return {};
}

std::string RoutingTabLogic::AddEntry(const CParametersTree& tree) {
    std::string refusal = AddLimitText();
    if (refusal.empty()) refusal = CheckNumber(EntryValue(tree, 0), -1);
    if (!refusal.empty()) return refusal;
    auto entry = std::make_unique<CCallRouteEntry>();
    entry->tree = tree;
    entry->slot = -1;
    entry->isNew = 1;
    // AddEntry puts the entry under the selected kind, so the kind is set again in case something
    // else has moved it.
    m_working.GetCallRouting().SelectKind(m_mode);
    m_working.GetCallRouting().AddEntry(std::move(entry));
    Changed();
    return {};
}

// Only the tree is replaced; slot and isNew stay, so the entry remains the same record. A row that
// does not exist also returns an empty text, with nothing changed.
std::string RoutingTabLogic::EditEntry(int row, const CParametersTree& tree) {
    CCallRouteEntry* entry = Entry(row);
    if (!entry) return {};
    std::string refusal = CheckNumber(EntryValue(tree, 0), row);
    if (!refusal.empty()) return refusal;
    entry->tree = tree;
    Changed();
    return {};
}

// Rows out of range are skipped, and the change is reported once for the whole batch, only if
// something was deleted.
void RoutingTabLogic::DeleteEntries(std::vector<int> rows) {
    CCallRouting& routing = m_working.GetCallRouting();
    routing.SelectKind(m_mode);
    bool any = false;
    for (int row : Descending(std::move(rows)))
        if (row >= 0 && row < Count()) {
            routing.DeleteEntry(row);
            any = true;
        }
    if (any) Changed();
}

void RoutingTabLogic::OnMailboxesDeleted(const std::vector<uint32_t>& numbers) {
    m_working.GetCallRouting().RemoveMissingMailboxes(numbers);
}

// ---- holidays

HolidayTabLogic::HolidayTabLogic(CServiceSettings& working, const ServicePageContext& context)
    : m_working(working), m_context(context) {}

int HolidayTabLogic::Count() const {
    return m_working.GetHolidays().GetCount();
}

CHolidayEntry* HolidayTabLogic::Entry(int row) const {
    return m_working.GetHolidays().GetEntry(row);
}

CParametersTree HolidayTabLogic::NewHolidayTree() const {
    CHolidayTree fresh;
    CParametersTree tree = fresh;
    // The number follows the count: with four holidays in the list, the new one is numbered 5.
    SetHolidayTreeNumber(tree, Count() + 1);
    CParametersNode* service = RootChild(tree, holidays::kServiceGroup);
    CParametersNode* interview = service ? tree.GetChild(service, holidays::kInterviewOption) : nullptr;
    if (interview && interview->GetParameterDescriptor())
        interview->GetParameterDescriptor()->SetMaxTextLen(m_context.mailboxNumberLength);
    return tree;
}

// Both conditions are needed: the list may hold no more than kMaxHolidays, and AddHoliday needs a
// slot of 0 or above to store in the entry.
std::string HolidayTabLogic::AddLimitText() const {
    if (Count() < kMaxHolidays && m_working.GetHolidays().FirstFreeSlot() >= 0) return {};
    return GetTranslatedText("IDMsgTabHolidaySettingsPage_cpp1");
}

std::string HolidayTabLogic::AddHoliday(const CParametersTree& tree) {
    std::string refusal = AddLimitText();
    if (!refusal.empty()) return refusal;
    auto entry = std::make_unique<CHolidayEntry>();
    entry->tree = tree;
    // The slot is taken before the entry joins the list, so the entry does not occupy a slot
    // itself during the search.
    entry->slot = m_working.GetHolidays().FirstFreeSlot();
    entry->isNew = 1;
    m_working.GetHolidays().AddHoliday(std::move(entry));
    if (m_context.markChanged) m_context.markChanged(change3::kHolidays);
    return {};
}

// The slot and isNew stay as they are, so the edited holiday keeps its place.
void HolidayTabLogic::EditHoliday(int row, const CParametersTree& tree) {
    CHolidayEntry* entry = Entry(row);
    if (!entry) return;
    entry->tree = tree;
    if (m_context.markChanged) m_context.markChanged(change3::kHolidays);
}

void HolidayTabLogic::DeleteHolidays(std::vector<int> rows) {
    bool any = false;
    for (int row : Descending(std::move(rows)))
        if (Entry(row)) {
            m_working.GetHolidays().DeleteHoliday(row);
            any = true;
        }
    if (!any) return;
    // Holidays added here move down into the slots the deletions freed, in
    // list order, each to the lowest free slot from the previous one's on;
    // the unit's own holidays keep theirs.
    CHolidaySettings& list = m_working.GetHolidays();
    // The entry being placed is left out of the search, so its present slot counts as free and it
    // can stay there.
    auto used = [&list](int slot, const CHolidayEntry* self) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetEntry(i) != self && list.GetEntry(i)->slot == slot) return true;
        return false;
    };
    // Say the unit's holidays hold slots 0, 1 and 2, added ones hold 3 and 4, and slot 1 is
    // deleted. The first added holiday finds 0 taken and moves to 1; the second starts at 1, finds
    // 1 and 2 taken and moves to 3.
    int start = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        CHolidayEntry* entry = list.GetEntry(i);
        if (!entry->isNew) continue;
        int slot = start;
        while (slot < kMaxHolidays && used(slot, entry)) ++slot;
        if (slot >= kMaxHolidays) continue;  // no lower slot: it keeps its own
        entry->slot = slot;
        // Starting the next search here keeps the added holidays in ascending slots, in list
        // order.
        start = slot;
    }
    if (m_context.markChanged) m_context.markChanged(change3::kHolidays);
}

std::string HolidayTabLogic::ServiceText(int row) const {
    CHolidayEntry* entry = Entry(row);
    if (!entry) return {};
    CParametersNode* service = RootChild(entry->tree, holidays::kServiceGroup);
    CParametersNode* first = service ? entry->tree.GetChildItem(service) : nullptr;
    int position = -1;
    CParametersNode* on = first ? entry->tree.GetRadioCheck(first, &position) : nullptr;
    if (!on) return {};
    std::string text = on->GetName().str();
    // The options at positions 2 and 3 show their value after the name; the others show the name
    // alone.
    if (position == 2 || position == 3) text += ": " + ValueOf(on);
    return text;
}

// A column number is also the position of the field under the root. The service group is the
// exception: it holds options, so its text comes from the selected one.
std::string HolidayTabLogic::Cell(int row, int column) const {
    CHolidayEntry* entry = Entry(row);
    if (!entry) return {};
    if (column == holidays::kServiceGroup) return ServiceText(row);
    return ValueOf(RootChild(entry->tree, column));
}

void HolidayTabLogic::OnMailboxesDeleted(const std::vector<uint32_t>& numbers) {
    m_working.GetHolidays().RemoveMissingMailboxes(numbers);
}

// Columns 1 and 3 sort by day and month, the others as text.
int HolidayTabLogic::SortKind(int column) {
    return column == 1 || column == 3 ? controls::kSortDayMonth : controls::kSortText;
}

// ---- the page

CTabServiceSettingsPage::CTabServiceSettingsPage(ServicePageContext context)
    : m_context(std::move(context)), m_routing(m_working, m_context), m_holidays(m_working, m_context) {
    // A copy that cannot be made leaves the page empty; its commit then
    // refuses rather than hand an empty set to the document.
    try {
        if (m_context.document) m_working.Assign(*m_context.document);
        // Set only after Assign has finished, so a copy broken off halfway is not taken for a
        // complete one. A missing document also leaves it false.
        m_copied = m_context.document != nullptr;
    } catch (...) {
        m_copied = false;
    }
    m_working.GetCallRouting().SelectKind(0);
}

void CTabServiceSettingsPage::Report(const std::string& text) const {
    if (m_context.messages && !text.empty()) m_context.messages->Show(text, radurad::mb::kOk);
}

// An empty text means the list passed. A list that cannot be read has its own message; otherwise
// the first extension in conflict decides the answer.
std::string CheckAlternateExtensions(const CParametersTree& serviceTree) {
    std::vector<std::string> extensions;
    if (!groups::ReadAlternateExtensions(&serviceTree, extensions))
        return GetTranslatedText("IDMsgTabServiceSettingsParamsPage_cpp3");
    for (const std::string& extension : extensions)
        if (schema::ValidateResult r = GetValidateParams().ValidateExtensionConflicts(extension)) return r->text;
    return {};
}

// The stream holds a version, a count and then that many strings. A missing or empty stream is a
// valid empty list and returns true.
bool ReadAlternateExtensionList(CParameterDescriptor& node, radurad::CStringPairList& list) {
    list.DeleteAll();
    CMemoryStream* stream = node.GetUserStream(false);
    if (!stream || stream->IsNull() || stream->GetSize() == 0) return true;
    try {
        int32_t version = 0, count = 0;
        stream->ReadInt(version).ReadInt(count);
        // Throws an int so that a negative count ends in the same handler as the int errors caught
        // below.
        if (count < 0) throw -1;
        for (int32_t i = 0; i < count; ++i) {
            std::string extension;
            stream->ReadString(extension);
            list.Add(std::move(extension), std::string());
        }
    } catch (int) {
        // The strings read before the failure are dropped, so the caller gets either the whole
        // list or an empty one.
        list.DeleteAll();
        return false;
    }
    return true;
}

// Writes the layout ReadAlternateExtensionList reads: two extensions give 101, 2 and the two
// strings. The second string of each pair is not stored and comes back empty.
bool WriteAlternateExtensionList(CParameterDescriptor& node, const radurad::CStringPairList& list) {
    CMemoryStream* stream = node.CreateUserStream();
    if (!stream || stream->IsNull()) return false;
    try {
        stream->WriteInt(kAlternateExtensionsVersion).WriteInt(static_cast<int32_t>(list.GetCount()));
        for (size_t i = 0; i < list.GetCount(); ++i) stream->WriteString(list.GetAt(i).first);
    } catch (int) {
        return false;
    }
    return true;
}

// Applies the mailbox number length to one rotary item and three operator items in each of the
// four modes. A length outside 1 to 8 returns false and leaves the tree alone; items the tree
// lacks are skipped.
bool LimitMailboxNumberItems(CParametersTree& tree, int length) {
    if (length < 1 || length > 8) return false;
    static constexpr const char* kModes[] = {"Day", "Night", "Lunch", "Break"};
    for (const char* mode : kModes) {
        const std::string rotary = std::string("IDRotTelService|IDRotTelCallCov") + mode + "Serv|IDRotaryTelServMbx";
        if (CParameterDescriptor* d = tree.GetParameterDescriptorByID(rotary.c_str())) d->SetMaxTextLen(length);
        for (int n = 1; n <= 3; ++n) {
            const std::string path = std::string("IDAutAttendant|IDOperatorService|IDOperatorServ") + mode +
                                     "|IDOperatorServNo" + std::to_string(n) + "|IDOperatorMailboxNo";
            CParametersNode* node = tree.GetParameterNodeByID(path.c_str());
            if (!node || !node->GetParameterDescriptor()) continue;
            // The item's name contains the length, so it has to be renamed whenever the limit
            // changes.
            node->SetName(FormatTranslatedText("IDMsgTabServiceSettingsParamsPageCpp4", {length}), true);
            (*node)->SetMaxTextLen(length);
        }
    }
    return true;
}

// Returns false without touching the document when a check refuses or the working copy is not
// complete.
bool CTabServiceSettingsPage::Commit() {
    // The checks come before the copy because they may still write into the working copy, as the
    // custom-service tab does. The first refusal stops the rest.
    for (const SubTabCheck& check : m_checks)
        if (check && !check()) return false;
    if (!m_context.document || !m_copied) return false;
    try {
        m_context.document->Assign(m_working);
    } catch (...) {
        return false;
    }
    // Deleted unit records leave the working copy for the document's writer.
    CCallRouting& mine = m_working.GetCallRouting();
    CCallRouting& theirs = m_context.document->GetCallRouting();
    // The selected kind is remembered here and restored after the loop, so the page goes on
    // working on the kind it shows.
    const int kind = mine.GetKind();
    for (int k = 0; k < routing::kKinds; ++k) {
        // Each list gets its own copy of the index, so neither call can alter the loop counter.
        int kk = k, kt = k;
        // Merging keeps deletions the document already lists. Clearing the page's list afterwards
        // stops the next commit from handing the same records over again.
        AppendMissing(theirs.GetDeletedIndices(kt), mine.GetDeletedIndices(kk));
        mine.GetDeletedIndices(kk).clear();
    }
    mine.SelectKind(kind);
    theirs.SelectKind(0);
    AppendMissing(m_context.document->GetHolidays().GetDeletedSlots(), m_working.GetHolidays().GetDeletedSlots());
    m_working.GetHolidays().ClearDeleted();
    // Runs after Assign, so the document has received the entries as they were before this call.
    mine.MarkEntriesStored();
    return true;
}

// The snapshot is read into the document first, and the working copy is then made again from it.
// Any failure is reported and returns false, which keeps ConfirmClosePage from closing the page.
bool CTabServiceSettingsPage::RollBack(bool askedNo) {
    if (!m_context.document) return false;
    std::string error;
    // The snapshot is the PBX parameters page's: it stays for that page.
    if (!CRelativeParametersFile::ReadServiceSettingsPart(m_context.snapshotPath, *m_context.document, &error)) {
        Report(error.empty() ? GetTranslatedText("IDMsgServicePages_RollBackFailed") : error);
        return false;
    }
    try {
        m_working.Assign(*m_context.document);
        m_copied = true;
    } catch (...) {
        Report(GetTranslatedText("IDMsgServicePages_RollBackFailed"));
        return false;
    }
    // The fresh copy need not have the shown kind selected, so it is set to the routing tab's mode
    // again.
    m_working.GetCallRouting().SelectKind(m_routing.Mode());
    // The argument decides only the order: after a No the change is marked once the notification
    // has gone out, otherwise before it.
    if (!askedNo && m_context.markChanged) m_context.markChanged(change3::kParameters);
    OnPageNotify(this, kPageNotifyServiceSettingsReplaced, 0);
    if (askedNo && m_context.markChanged) m_context.markChanged(change3::kParameters);
    return true;
}

// True lets the page close. If the PBX changed the settings, Cancel stays, No rolls back and
// applies the result, and Yes commits and also writes to the unit when connected. If values were
// only pushed, the roll-back happens without a question. In all other cases the page just closes.
bool CTabServiceSettingsPage::ConfirmClosePage() {
    if (m_changedByPbx) {
        const int answer = m_context.messages
                               ? m_context.messages->Show(GetTranslatedText("IDMsgTabServiceSettingsPage_cpp1"),
                                                          radurad::mb::kYesNoCancel | radurad::mb::kIconQuestion)
                               : radurad::mb::kIdCancel;
        if (answer == radurad::mb::kIdCancel) return false;
        if (answer == radurad::mb::kIdNo) return RollBack(true) && m_context.applyGroup && m_context.applyGroup();
        if (!Commit()) return false;
        if (m_context.isConnected && m_context.isConnected()) {
            // Every part is marked, not just what was edited here, and this must precede the write
            // that follows.
            if (m_context.markChanged) m_context.markChanged(change3::kAll);
            // A failed write keeps the page open with the failure reported,
            // instead of closing as if the unit had taken it.
            if (!m_context.writeGroup || m_context.writeGroup() != 1) {
                Report(GetTranslatedText("IDMsgServicePages_WriteFailed"));
                return false;
            }
        }
        return true;
    }
    if (m_valuesPushed) return RollBack(false) && m_context.applyGroup && m_context.applyGroup();
    return true;
}

void CTabServiceSettingsPage::OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) {
    // Only the low 16 bits identify this notification: 0x20065 & 0xFFFF is 0x65, which is 101. The
    // sub-pages receive the full code.
    if ((code & 0xFFFF) == kPageNotifyDeletedMailboxes) {
        const std::vector<uint32_t>* numbers = deletedMailboxes ? deletedMailboxes() : nullptr;
        if (!numbers) return;
        // Values still held by the widgets go into the copy first, so the
        // cleaning reaches them too.
        if (takeEdits) takeEdits();
        // All three parts of the copy are cleaned before the widgets refill from it, and the
        // sub-pages are told last, so none of them shows a deleted mailbox from the old copy.
        m_routing.OnMailboxesDeleted(*numbers);
        m_holidays.OnMailboxesDeleted(*numbers);
        m_working.RemoveMissingMailboxes(*numbers);
        if (workingReplaced) workingReplaced();
        if (notifySubPages) notifySubPages(code, data);
        return;
    }
    // Here the whole code must match. A replacement from another sender uses
    // operatorExtensionsReplaced when that hook is set and falls back to workingReplaced when it
    // is not.
    if (code == kPageNotifyServiceSettingsReplaced) {
        // The page's own roll-back shows the snapshot whole: a Cancel then
        // writes none of the edits made before it.
        if (sender != this && operatorExtensionsReplaced)
            operatorExtensionsReplaced();
        else if (workingReplaced)
            workingReplaced();
        if (notifySubPages) notifySubPages(code, data);
    }
}

}  // namespace settingspages
