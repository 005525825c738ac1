/*
 * Holds the rows, selection and sort state behind two dialogs. The first copies a pair list into
 * rows of its own, lets them be sorted or moved by hand, and hands them back through WriteBack;
 * moving a row ends the sorted state, which also decides where Add puts a new row and what
 * SaveState stores. The second takes a snapshot of the mailbox list ordered by number and turns
 * its ticks into numbers for a backup selection.
 */
#include "console/editors/mailboxes/mbx_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/document/schedules.h"
#include "console/tables/mailbox_list.h"
#include "console/common/registry_profile.h"

namespace mailboxes {

namespace {
constexpr const char* kSettings = "Settings";
constexpr const char* kSortEntry = "AlternateExtensionsDlg";

int32_t ReadLE32(const uint8_t* p) {
    // Widened to unsigned before the shift, so a top byte of 0x80 or more is not shifted into a
    // signed int's sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void WriteLE32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
}  // namespace

// ---------------------------------------------------------------- alternate extensions

CAlternateExtensionsLogic::CAlternateExtensionsLogic(radurad::CStringPairList& list) {
    std::vector<uint8_t> stored;
    // Anything but exactly 8 bytes is ignored and the member defaults stand: sorted, by column 0,
    // ascending.
    if (radurad::AppProfile().GetProfileBinary(kSettings, kSortEntry, stored) && stored.size() == 8) {
        int32_t column = ReadLE32(stored.data());
        if (column == 1) column = 0;
        m_ascending = ReadLE32(stored.data() + 4) != 0;
        // A stored column other than -1 means sorted, and the dialog then opens by column 0
        // whichever it was.
        m_sorted = column != -1;
        m_column = 0;
    }
    // This reorders the caller's own list, before any OK; the rows below are copies of it.
    if (m_sorted) list.Sort(false, m_ascending ? radurad::CompareStringsAscending : radurad::CompareStringsDescending);
    for (size_t i = 0; i < list.GetCount(); ++i) m_rows.push_back(list.GetAt(i));
    if (!m_rows.empty()) selection = {0};
}

void CAlternateExtensionsLogic::SortRows() {
    // Texts are compared character by character, so "10" stands before "9". Descending swaps the
    // operands rather than reversing the result, which keeps equal rows in their order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const radurad::CStringPair& a, const radurad::CStringPair& b) {
                         const std::string& x = m_column == 1 ? a.second : a.first;
                         const std::string& y = m_column == 1 ? b.second : b.first;
                         return m_ascending ? x < y : y < x;
                     });
}

int CAlternateExtensionsLogic::Add(const std::string& first, const std::string& second) {
    if (!HasRoom()) return -1;
    // The end is the place when the list is unsorted or no row stands past the new one: "20" among
    // ascending "10", "30" goes in at 1.
    int at = static_cast<int>(m_rows.size());
    if (m_sorted) {
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
            const std::string& t = m_rows[static_cast<size_t>(i)].first;
            if (m_ascending ? t > first : t < first) {
                at = i;
                break;
            }
        }
    }
    m_rows.insert(m_rows.begin() + at, radurad::CStringPair{first, second});
    selection = {at};
    return at;
}

int CAlternateExtensionsLogic::Edit(int row, const std::string& first, const std::string& second) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return -1;
    m_rows[static_cast<size_t>(row)] = {first, second};
    if (!m_sorted) return row;
    // Copied because the sort moves rows: afterwards the index may name another one, so the edited
    // pair is found again by its texts.
    const radurad::CStringPair edited = m_rows[static_cast<size_t>(row)];
    SortRows();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (m_rows[static_cast<size_t>(i)].first == edited.first &&
            m_rows[static_cast<size_t>(i)].second == edited.second) {
            selection = {i};
            return i;
        }
    return row;
}

void CAlternateExtensionsLogic::DeleteSelected() {
    // From the highest index down, since each erase shifts the rows behind it: removing 1 before 3
    // would take the wrong second row.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(m_rows.size())) m_rows.erase(m_rows.begin() + *it);
    selection.clear();
}

int CAlternateExtensionsLogic::MoveUp() {
    if (!CanMoveUp()) return -1;
    const int row = *selection.begin();
    std::swap(m_rows[static_cast<size_t>(row)], m_rows[static_cast<size_t>(row - 1)]);
    // A hand-made order is no sort: Add now appends and SaveState stores -1.
    m_sorted = false;
    selection = {row - 1};
    return row - 1;
}

int CAlternateExtensionsLogic::MoveDown() {
    if (!CanMoveDown()) return -1;
    const int row = *selection.begin();
    std::swap(m_rows[static_cast<size_t>(row)], m_rows[static_cast<size_t>(row + 1)]);
    m_sorted = false;
    selection = {row + 1};
    return row + 1;
}

void CAlternateExtensionsLogic::HeaderClicked(int column) {
    // A second click on the same column turns the direction; another column keeps it, and an
    // unsorted list starts ascending.
    if (m_sorted && column == m_column)
        m_ascending = !m_ascending;
    else if (!m_sorted)
        m_ascending = true;
    m_column = column;
    m_sorted = true;
    SortRows();
}

void CAlternateExtensionsLogic::WriteBack(radurad::CStringPairList& list) const {
    list.DeleteAll();
    for (const radurad::CStringPair& p : m_rows) list.Add(p.first, p.second);
}

void CAlternateExtensionsLogic::SaveState() const {
    std::vector<uint8_t> data(8);
    WriteLE32(data.data(), m_sorted ? m_column : -1);
    WriteLE32(data.data() + 4, m_sorted ? (m_ascending ? 1 : 0) : 1);
    radurad::AppProfile().WriteProfileBinary(kSettings, kSortEntry, data);
}

// ---------------------------------------------------------------- select mailboxes

CSelectMailboxesLogic::CSelectMailboxesLogic(CMailboxList& mailboxes, int kind) : m_kind(kind) {
    for (int i = 0; i < mailboxes.GetCount(); ++i) {
        Row r;
        r.number = mailboxes.GetFieldText(i, CMailboxList::kNumber);
        r.firstName = mailboxes.GetFieldText(i, CMailboxList::kFirstName);
        r.lastName = mailboxes.GetFieldText(i, CMailboxList::kLastName);
        r.extension = mailboxes.GetFieldText(i, CMailboxList::kExtension);
        m_rows.push_back(std::move(r));
    }
    // Ordered by value, so "9" comes before "10"; a text that is no number counts as 0 and comes
    // first.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
        return std::strtoul(a.number.c_str(), nullptr, 10) < std::strtoul(b.number.c_str(), nullptr, 10);
    });
}

const char* CSelectMailboxesLogic::LabelKey() const {
    if (m_kind == kKindPrompts) return "IDS_SelectMailboxes_cpp_1";
    if (m_kind == kKindMessages) return "IDS_SelectMailboxes_cpp_2";
    return "";
}

void CSelectMailboxesLogic::SetChecked(int row, bool checked) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_rows[static_cast<size_t>(row)].checked = checked;
    // One row unticked ends the all state; ticking it again does not bring it back, only SetAll
    // does.
    if (!checked) m_all = false;
}

void CSelectMailboxesLogic::SetAll(bool checked) {
    m_all = checked;
    for (Row& r : m_rows) r.checked = checked;
}

void CSelectMailboxesLogic::WriteSelection(radurad::CBackupSelection& selection) const {
    // Each kind has its own list in the selection, emptied before it is filled; leading zeros go,
    // "0042" is stored as 42.
    std::vector<uint32_t>* list = m_kind == kKindPrompts    ? &selection.mailboxes1
                                  : m_kind == kKindMessages ? &selection.mailboxes2
                                                            : nullptr;
    if (!list) return;
    list->clear();
    for (const Row& r : m_rows) {
        if (!r.checked) continue;
        if (list->size() >= kMaxSelected) break;
        list->push_back(static_cast<uint32_t>(std::strtoul(r.number.c_str(), nullptr, 10)));
    }
}

}  // namespace mailboxes
