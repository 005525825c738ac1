// The logic of the class-of-service page (page 1): the 64 classes as grid
// rows, one column per class setting (the second-level nodes of a class's
// tree, in tree order), edited in a working copy that the page's apply copies
// into the document's set.
//
// Rows: a row's item id is its class index (0-based) and stays with the row
// when the grid sorts. Cells 1 to 34 are bound by (class index, node id path);
// the grid keeps the edited values until the page commits them into the
// working copy (before a class opens in its sheet, and on apply).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "console/controls/models/grid_model.h"
#include "console/editors/settingspages/cos_page_set.h"
#include "console/shell/view_logic.h"

// The set's header declares a namespace `cos` that clashes with the C
// library's function wherever <cmath> is seen too (every Qt source): only
// the page's own source includes it.
class CCOSParameters;
class CParametersNode;
class CParametersTree;

namespace settingspages {

struct CosPageContext {
    CCOSParameters* document = nullptr;
    // Marks the document modified and table group 1 dirty.
    std::function<void()> markChanged;
    // A value typed into a cell: the validator's refusal text, empty when taken.
    std::function<std::string(const CParametersNode* node, std::string& text)> validate;
    // Asks the user (Yes/No/Cancel); Cancel when unset.
    std::function<int(const std::string& text, uint32_t type)> ask;
    std::function<bool()> isConnected;
    // Writes table group 1 to the unit (1 when done).
    std::function<int()> writeGroup;
};

// The command that opens a class in its own sheet (the grid's context menu).
inline constexpr uint32_t kCmdEditClassOfService = 32830;
// The column chooser's command: never offered on this page.
inline constexpr uint32_t kCmdChooseColumns = 32791;
// Where the grid's column layout is kept.
inline constexpr const char* kCosLayoutEntry = "COSEditorList";

class CTabCOSPage : public radurad::ITabPage {
public:
    static constexpr int kColumns = 34;  // class settings (column 0 is the row number)
    static constexpr int kGridColumns = kColumns + 1;
    static constexpr int kNameColumn = 1;
    // The columns of the three column groups (tabs): 2-14, 15-25, 26-34.
    static constexpr int kGroups = 3;
    static constexpr int kGroupFirst[kGroups] = {2, 15, 26};
    static constexpr int kGroupLast[kGroups] = {14, 25, 34};
    // Row images: an ordinary class, a manager's class (63 and 64).
    static constexpr int kClassImage = 11;
    static constexpr int kManagerClassImage = 12;

    explicit CTabCOSPage(CosPageContext context);
    ~CTabCOSPage() override;

    // The first show copies the document's set (64 default classes when it
    // is empty) and fills the grid; later shows keep the copy until
    // notification 102, after which the rows are bound to a new copy.
    bool ActivatePage() override;
    // Both refuse while a class is open in its sheet (the sheet would
    // overwrite what the page hands on).
    bool SavePageData() override;
    // Commits the grid's values into the working copy, then copies it into
    // the document's set.
    bool ApplyPageData() override;
    bool HasOpenEditors() const override { return !m_openClasses.empty(); }
    // After a PBX change that rewrote the document's parameters: asks whether
    // the classes go to the unit (Yes), close unwritten (No) or stay (Cancel).
    bool ConfirmClosePage() override;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;
    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }
    uint32_t ChangedByPbx() const { return m_changedByPbx; }

    controls::CGridModel& Grid() { return *m_grid; }
    const controls::CGridModel& Grid() const { return *m_grid; }
    bool Filled() const { return m_filled; }
    int Rows() const;
    CCOSParameters& Working();
    // The working copy's node of a class setting (columns 1 to 34); null outside.
    CParametersNode* CellNode(int index, int column) const;
    // The grid row of a class, -1 for none.
    int RowOfClass(int index) const { return m_grid->GetRowOfItemId(index); }
    // The text the grid shows for a class's setting (its edited value).
    std::string ClassText(int index, int column) const;
    static int ClassImage(int index);

    // Column groups: the columns 0 and 1 always show, one group besides.
    void SelectColumnGroup(int group);
    int CurrentColumnGroup() const { return m_group; }
    // Ctrl+Tab in the grid asks for another group: the owner activates its
    // tab, which comes back to SelectColumnGroup. Unset: selected at once.
    std::function<void(int group)> onColumnGroupRequest;
    // An edit began in a class open in its sheet: the owner raises the sheet.
    std::function<void(int index)> onRaiseSheet;
    void SaveLayout();

    // The class of the grid's current row, -1 for none.
    int CurrentClass() const;
    // The class (0-based) other than `except` that has the name; -1 for none.
    int ClassNamed(const std::string& name, int except) const;
    // One class to open: a current row and no selection over several rows.
    bool CanEditClass() const;
    // Before a class opens in its sheet: the grid's values of its row go
    // into the working copy (the sheet starts from them).
    void CommitClass(int index);

    // The classes open in their sheets (0-based). A sheet edits a copy of
    // the class and hands it to ClassTree(index) when it applies.
    CParametersTree* ClassTree(int index) const;
    void SheetOpened(int index) { m_openClasses.insert(index); }
    void SheetClosed(int index) { m_openClasses.erase(index); }
    bool SheetOpen(int index) const { return m_openClasses.count(index) != 0; }
    // A sheet applied its class: the row shows the class's values again and
    // the document is modified.
    void SheetApplied(int index);

private:
    void BuildColumns();
    void FillRows();
    // Binds the cells of a row to its class's nodes in the working copy.
    void FillRow(int row);
    controls::NotifyAnswer OnGridNotify(controls::CParametersCtrlNotify& n);
    CParametersNode* Resolve(int itemId, const std::string& path) const;
    bool RefuseWhileSheetsOpen() const;

    CosPageContext m_context;
    std::unique_ptr<CosWorkingSet> m_working;
    std::unique_ptr<controls::CGridModel> m_grid;
    // The id path of every setting column (index 0 unused).
    std::string m_paths[kGridColumns];
    bool m_filled = false;
    int m_group = -1;
    uint32_t m_changedByPbx = 0;
    std::set<int> m_openClasses;
};

}  // namespace settingspages
