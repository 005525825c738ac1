// The prompt customisation sheet: three system guidance pages (guidance
// prompts, custom service menus, company greetings) and the other prompts
// page, opened by the view's prompt customisation command after the
// document has read the unit's prompt block.
#pragma once

#include <QModelIndex>

#include "console/editors/prompts/guidance_page_logic.h"
#include "console/editors/prompts/other_prompts_logic.h"
#include "console/shell/qt/vm_property_sheet.h"

#include <optional>

class QPushButton;
class QStandardItem;
class QStandardItemModel;

namespace controls {
class CCheckColumnTreeCtrl;
}

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

// What both pages share: the tree, the Play/Record and Delete buttons, the
// selected row.
class CPromptPageBase : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    CPromptPageBase(const QString& title, radurad::CRaduradDoc& doc, QWidget* parent = nullptr);
    // The prompts in the console's multi-column tree; a guidance's prompt
    // switches are its check cells.
    ::controls::CCheckColumnTreeCtrl* Tree() const { return m_tree; }
    QPushButton* RecordButton() const { return m_record; }
    QPushButton* DeleteButton() const { return m_delete; }
    std::optional<RowRef> SelectedRow() const;
    // The row's cell in a column (0 the label); invalid for a missing row.
    QModelIndex IndexOf(RowRef row, int column = 0) const;
    void UpdateButtons();

protected:
    void Fill(const std::vector<std::string>& headings, const std::vector<PromptRow>& rows);
    void SetCells(RowRef row, const std::vector<std::string>& cells);
    // The columns' widths from the tree's width.
    void SetColumnWidths();
    bool Connected() const;
    void showEvent(QShowEvent* e) override;

    virtual bool CanRecord(std::optional<RowRef> row) const = 0;
    virtual bool CanDelete(std::optional<RowRef> row) const = 0;
    virtual void Record(RowRef row) = 0;
    virtual void Delete(RowRef row) = 0;

    radurad::CRaduradDoc& m_doc;
    ::controls::CCheckColumnTreeCtrl* m_tree = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_widthsSet = false;
};

class CSystemGuidancePage : public CPromptPageBase {
    Q_OBJECT
public:
    CSystemGuidancePage(const QString& caption, int pageKind, radurad::CRaduradDoc& doc, QWidget* parent = nullptr);
    ~CSystemGuidancePage() override;
    CSystemGuidanceLogic& Logic() { return m_logic; }
    bool OnApply() override;

protected:
    bool CanRecord(std::optional<RowRef> row) const override;
    bool CanDelete(std::optional<RowRef> row) const override;
    void Record(RowRef row) override;
    void Delete(RowRef row) override;

private:
    CSystemGuidanceLogic m_logic;
};

class CSystemOtherPromtsPage : public CPromptPageBase {
    Q_OBJECT
public:
    explicit CSystemOtherPromtsPage(radurad::CRaduradDoc& doc, QWidget* parent = nullptr);
    COtherPromptsLogic& Logic() { return m_logic; }

protected:
    bool CanRecord(std::optional<RowRef> row) const override;
    bool CanDelete(std::optional<RowRef> row) const override;
    void Record(RowRef row) override;
    void Delete(RowRef row) override;

private:
    COtherPromptsLogic m_logic;
};

// The view's prompt customisation command: reads the unit's prompt block,
// then runs the sheet (no Apply button; the switches go when it closes with
// OK). Nothing opens when the read fails.
void RunPromptCustomization(QWidget* parent, radurad::CRaduradDoc& doc);

}  // namespace prompts
