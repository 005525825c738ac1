// The logic of the class-of-service page (page 1): the 64 classes as grid
// rows, one column per class setting (the second-level nodes of a class's
// tree, in tree order), edited in a working copy that the page's apply copies
// into the document's set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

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

class CTabCOSPage : public radurad::ITabPage {
public:
    static constexpr int kColumns = 34;  // class settings (column 0 is the row number)
    // The columns of the three column groups (tabs): 2-14, 15-25, 26-34.
    static constexpr int kGroupFirst[3] = {2, 15, 26};
    static constexpr int kGroupLast[3] = {14, 25, 34};

    explicit CTabCOSPage(CosPageContext context);
    ~CTabCOSPage() override;

    // The first show copies the document's set (64 default classes when it
    // is empty); later shows keep the copy until notification 102.
    bool ActivatePage() override;
    // Both refuse while a class is open in its sheet (the sheet would
    // overwrite what the page hands on).
    bool SavePageData() override;
    bool ApplyPageData() override;
    bool HasOpenEditors() const override { return !m_openClasses.empty(); }
    // After a PBX change that rewrote the document's parameters: asks whether
    // the classes go to the unit (Yes), close unwritten (No) or stay (Cancel).
    bool ConfirmClosePage() override;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;
    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }
    uint32_t ChangedByPbx() const { return m_changedByPbx; }

    bool Filled() const { return m_filled; }
    int Rows() const;
    CCOSParameters& Working() { return *m_working; }
    // The node of a cell (columns 1 to 34); null outside.
    CParametersNode* CellNode(int row, int column) const;
    std::string CellText(int row, int column) const;
    bool CellEditable(int row, int column) const;
    // A typed value: the refusal text, empty when the node took it.
    std::string SetCell(int row, int column, const std::string& text);
    // A paste fills only editable setting cells of classes not open in a sheet.
    bool CellPasteable(int row, int column) const;

    // The classes open in their sheets (0-based). A sheet edits a copy of
    // the class and hands it to Tree(index) when it applies.
    CParametersTree* ClassTree(int index) const;
    void SheetOpened(int index) { m_openClasses.insert(index); }
    void SheetClosed(int index) { m_openClasses.erase(index); }
    bool SheetOpen(int index) const { return m_openClasses.count(index) != 0; }
    // A sheet applied its class: the document is modified.
    void SheetApplied(int index);

private:
    CosPageContext m_context;
    std::unique_ptr<CCOSParameters> m_working;
    bool RefuseWhileSheetsOpen() const;
    bool m_filled = false;
    uint32_t m_changedByPbx = 0;
    std::set<int> m_openClasses;
};

}  // namespace settingspages
