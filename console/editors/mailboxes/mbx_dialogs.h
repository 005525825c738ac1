// The rules of two small mailbox dialogs, without their windows:
// - the alternate extensions dialog: the automated attendant's list of up to
//   32 alternate extensions, sorted by a header click or moved by hand, with
//   its sort state kept in the profile ("Settings", "AlternateExtensionsDlg",
//   8 bytes: the sort column, 0 or -1 for none, and the direction);
// - the select mailboxes dialog: the mailboxes whose prompts (kind 10) or
//   messages (kind 11) a manual backup takes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/common/helpers.h"

class CMailboxList;

namespace radurad {
struct CBackupSelection;
}

namespace mailboxes {

class CAlternateExtensionsLogic {
public:
    static constexpr int kMaxExtensions = 32;

    // Reads the stored sort state and sorts the caller's list by it.
    explicit CAlternateExtensionsLogic(radurad::CStringPairList& list);

    const std::vector<radurad::CStringPair>& Rows() const { return m_rows; }
    bool Sorted() const { return m_sorted; }
    int SortColumn() const { return m_sorted ? m_column : -1; }
    bool Ascending() const { return m_ascending; }

    // The rows selected in the list (the widget keeps it current).
    std::set<int> selection;

    bool CanEdit() const { return selection.size() == 1; }
    bool CanDelete() const { return !selection.empty(); }
    bool CanMoveUp() const { return selection.size() == 1 && *selection.begin() > 0; }
    bool CanMoveDown() const {
        return selection.size() == 1 && *selection.begin() < static_cast<int>(m_rows.size()) - 1;
    }
    // False with 32 rows: the dialog shows "IDMessageAlternateExtensionsDlgCpp00".
    bool HasRoom() const { return static_cast<int>(m_rows.size()) < kMaxExtensions; }

    // Each selects the row it leaves behind; answers it (-1: nothing done).
    int Add(const std::string& first, const std::string& second);
    int Edit(int row, const std::string& first, const std::string& second);
    void DeleteSelected();
    int MoveUp();
    int MoveDown();
    void HeaderClicked(int column);

    // OK: the caller's list becomes the rows in the order shown.
    void WriteBack(radurad::CStringPairList& list) const;
    // When the dialog goes: the sort state for the next run.
    void SaveState() const;

private:
    void SortRows();
    std::vector<radurad::CStringPair> m_rows;
    bool m_sorted = true;
    int m_column = 0;
    bool m_ascending = true;
};

class CSelectMailboxesLogic {
public:
    static constexpr int kKindPrompts = 10;
    static constexpr int kKindMessages = 11;
    static constexpr size_t kMaxSelected = 1000;

    struct Row {
        std::string number, firstName, lastName, extension;
        bool checked = true;
    };

    CSelectMailboxesLogic(CMailboxList& mailboxes, int kind);

    int Kind() const { return m_kind; }
    // The key of the label's text; empty for another kind.
    const char* LabelKey() const;
    const std::vector<Row>& Rows() const { return m_rows; }
    bool AllMailboxes() const { return m_all; }

    void SetChecked(int row, bool checked);
    void SetAll(bool checked);
    // OK: the checked numbers in row order (at most 1000) into the
    // selection's list of the kind; another kind stores nothing.
    void WriteSelection(radurad::CBackupSelection& selection) const;

private:
    int m_kind;
    std::vector<Row> m_rows;
    bool m_all = true;
};

}  // namespace mailboxes
