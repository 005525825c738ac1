// The mailbox editor page (page 0): every mailbox of the unit in one grid, one
// row per mailbox and one column per frequently used parameter, with adding
// (one, or a range), editing, deleting, copy and paste of cells and undo.
//
// The page works on a working copy of the document's mailbox list and hands
// it over only when it is applied; deletions too are kept by the page until
// then, so a page closed with Cancel leaves the document and the unit as they
// were.
//
// Rows: a row's item id is the index of its mailbox in the working copy.
// Cells are bound by (item id, node path); the grid asks the page for the
// node whenever it needs it, and the page answers only for the one mailbox it
// keeps decoded (the bound mailbox). A cell that is only shown gets its text
// from the mailbox's packed record, without decoding, where the list has a
// field for it; other texts of a row come from one decode of that row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/controls/models/grid_model.h"
#include "console/tables/mailbox_list.h"
#include "console/shell/view_logic.h"

class QWidget;

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace mailboxes {

inline constexpr int kEditorColumnCount = 49;
inline constexpr int kEditorColumnGroups = 6;
// A cell that shows the operator service's day extension (the first manager
// mailbox's extension).
inline constexpr uint16_t kCellOperatorDay = 0x2000;
// Page notification: the PBX limits remote call-forwarding numbers to 16 digits.
inline constexpr int32_t kNotifyShortRemoteNumbers = 104;
// Page notification: mailboxes were deleted (the document's set).
inline constexpr int32_t kNotifyMailboxesDeleted = 101;
// A mailbox's sheet changed a class of service (102 in the low word).
inline constexpr uint32_t kNotifyMailboxEdited = 0xFFFF0066;

// The grid column's field of the list's field texts, -1 for none.
int EditorColumnField(int column);
// The column group of a column (-1 for the fixed columns 0 to 2).
int EditorColumnGroup(int column);
// The title of a column and of a column group in the current language.
std::string EditorColumnTitle(int column);
std::string EditorColumnGroupName(int group);

class CTabMBoxEditorPage : public radurad::ITabPage {
public:
    CTabMBoxEditorPage(radurad::CRaduradDoc& doc, radurad::MessageBoxService* boxes, bool wizardMode = false);
    ~CTabMBoxEditorPage() override;

    // ---- ITabPage
    bool ActivatePage() override;
    bool SavePageData() override { return true; }
    bool ApplyPageData() override;
    bool ConfirmClosePage() override;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;
    std::optional<int> StatusItemCount() const override { return m_work.GetCount(); }
    CMailboxList* MailboxWorkingList() override { return &m_work; }

    controls::CGridModel& Grid() { return *m_grid; }
    CMailboxList& WorkingCopy() { return m_work; }
    // Set by the PBX parameters when a PBX change rewrote the document's
    // parameters while this page is open; cleared by their roll-back.
    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }
    uint32_t ChangedByPbx() const { return m_changedByPbx; }
    radurad::CRaduradDoc& Document() { return m_doc; }
    bool WizardMode() const { return m_wizard; }
    // The registry entry of the column layout in this mode.
    const char* LayoutEntry() const { return m_wizard ? "WizMBoxEditorList" : "MBoxEditorList"; }
    // Saves the column layout (the widget calls it when it goes).
    void SaveLayout();

    // The parent window of the dialogs the page opens (the widget sets it).
    void SetDialogParent(QWidget* parent) { m_parent = parent; }
    // Called when the grid asks for another column group (Ctrl+Tab).
    std::function<void(int group)> onColumnGroupRequest;
    // Delivers a notification to the view's other pages.
    std::function<void(int32_t code, uint32_t data)> notifyOtherPages;

    // ---- column groups
    void SelectColumnGroup(int group);
    int CurrentColumnGroup() const { return m_group; }

    // ---- commands
    bool CanDelete() const;
    // The question before a delete: the mailbox, or how many are selected.
    std::string DeleteQuestion() const;
    bool CanEdit() const;
    // 1024 rows: the limit message is shown and false returned.
    bool CheckRoomForMore();
    void AddMailbox();
    void EditMailbox();
    // Adds `count` mailboxes from the default mailbox, numbered from first
    // (wrapping after last when last is not 0); extensions the same when
    // sameNumber. The number of mailboxes added.
    int AddRange(int first, int last, int count, bool sameNumber);
    // Asks first; true when rows were deleted.
    bool DeleteSelected();
    void SelectAll();

    // ---- the grid's notifications (public for tests)
    controls::NotifyAnswer OnGridNotify(controls::CParametersCtrlNotify& n);
    // The page's check before apply; shows its own message.
    bool ValidatePage();

    // Mailbox numbers deleted in this page that the unit still holds; they go
    // to the document when the page is applied.
    const std::vector<uint32_t>& PendingDeletions() const { return m_deleted; }
    int BoundItemId() const { return m_boundId; }
    // Releases the bound mailbox (its edits are encoded into its record).
    void ReleaseBound();
    // Empties the grid (and forgets the page's deletions) so that the next
    // activation shows the working copy again, which the caller may now
    // replace (the quick setup does).
    void ReloadWorkingCopy();

    // The texts the page reads from the document.
    std::string ManagerNumber(int which) const;  // 1 message manager, 2 system manager
    std::string OperatorServiceDay() const;
    int MailboxNumberLength() const;
    // Entries 0 and 1 when they hold the first and the second manager mailbox.
    bool IsManagerEntry(int itemId) const;

private:
    void BuildColumns();
    void FillRows();
    int AppendRow();
    CParametersNode* Resolve(int itemId, const std::string& path);
    bool Bind(int itemId);
    void MarkChanged(int itemId);
    // Gives the mailboxes of these item ids every field the properties sheet
    // changed from `before` to `after` (one mailbox's own fields excepted).
    void ApplyToOthers(_MailboxParams& before, _MailboxParams& after, const std::vector<int>& others);
    void MarkModified();
    // The label key of a manager's mailbox (message, system); null for others.
    const char* ManagerLabelKey(int itemId) const;
    std::string RowFieldText(int row, int column);
    int FindRow(int column, const std::string& text, int skipRow);
    void FillRowTexts(int row, int itemId);
    // Texts of the columns the list has no field for, read from the record
    // as the codec reads them; nothing for other columns or a held mailbox.
    std::optional<std::string> RecordColumnText(int itemId, int column);
    int ShowBox(const std::string& text, uint32_t type);
    controls::NotifyAnswer CellData(controls::CParametersCtrlNotify& n);
    controls::NotifyAnswer Validate(controls::CParametersCtrlNotify& n);
    controls::NotifyAnswer LinkClicked(controls::CParametersCtrlNotify& n);
    bool RunSheet(_MailboxParams& mailbox, bool isNew, int row, std::vector<std::string> editedNumbers = {});

    radurad::CRaduradDoc& m_doc;
    radurad::MessageBoxService* m_boxes;
    bool m_wizard;
    QWidget* m_parent = nullptr;
    std::unique_ptr<controls::CGridModel> m_grid;
    CMailboxList m_work;
    CMailboxRef m_bound;
    int m_boundId = -1;
    bool m_rowsFilled = false;
    int m_group = -1;
    std::vector<uint32_t> m_deleted;
    // The other mailboxes' fields the deletions since the last apply emptied.
    std::vector<ClearedMailboxReference> m_clearedFields;
    mutable std::optional<std::string> m_operatorDay;
    uint32_t m_changedByPbx = 0;
};

}  // namespace mailboxes
