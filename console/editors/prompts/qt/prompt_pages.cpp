#include "console/editors/prompts/qt/prompt_pages.h"

#include "console/document/raduraddoc.h"
#include "console/editors/prompts/qt/voice_label_dialog.h"
#include "console/shell/sheet_placement.h"
#include "console/shell/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace prompts {

using radurad::T;

namespace {
// Prompt rows of a system guidance carry a check box in column 1.
bool HasCheck(const QTreeWidgetItem* item) {
    return item->data(1, Qt::CheckStateRole).isValid();
}
}  // namespace

// ---------------------------------------------------------------- base

CPromptPageBase::CPromptPageBase(const QString& title, radurad::CRaduradDoc& doc, QWidget* parent)
    : CVMPropertyPage(title, parent), m_doc(doc) {
    auto* outer = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("promptTree");
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    text::SetControlId(m_tree, 1013);
    outer->addWidget(m_tree, 1);
    auto* row = new QHBoxLayout;
    m_record = new QPushButton(this);
    m_record->setObjectName("record");
    text::SetControlId(m_record, 1352);
    m_delete = new QPushButton(this);
    m_delete->setObjectName("delete");
    text::SetControlId(m_delete, 1401);
    row->addWidget(m_record);
    row->addWidget(m_delete);
    row->addStretch();
    outer->addLayout(row);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CPromptPageBase::UpdateButtons);
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (auto r = SelectedRow(); r && CanRecord(r)) Record(*r);
        UpdateButtons();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (auto r = SelectedRow(); r && CanDelete(r)) Delete(*r);
        UpdateButtons();
    });
    // A double click on the selected row records it.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const auto r = SelectedRow();
        if (!r || item != ItemOf(*r) || !CanRecord(r)) return;
        Record(*r);
        UpdateButtons();
    });
}

bool CPromptPageBase::Connected() const {
    return m_doc.IsConnected();
}

void CPromptPageBase::showEvent(QShowEvent* e) {
    CVMPropertyPage::showEvent(e);
    UpdateButtons();
}

std::optional<RowRef> CPromptPageBase::SelectedRow() const {
    const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
    if (items.size() != 1) return std::nullopt;
    QTreeWidgetItem* item = items.front();
    if (QTreeWidgetItem* parent = item->parent())
        return RowRef{m_tree->indexOfTopLevelItem(parent), parent->indexOfChild(item)};
    return RowRef{m_tree->indexOfTopLevelItem(item), -1};
}

QTreeWidgetItem* CPromptPageBase::ItemOf(RowRef row) const {
    QTreeWidgetItem* top = m_tree->topLevelItem(row.top);
    if (!top || row.IsTop()) return top;
    return top->child(row.child);
}

void CPromptPageBase::UpdateButtons() {
    const auto r = SelectedRow();
    m_record->setEnabled(CanRecord(r));
    m_delete->setEnabled(CanDelete(r));
}

void CPromptPageBase::Fill(const std::vector<std::string>& headings, const std::vector<PromptRow>& rows) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_tree->clear();
    QStringList labels;
    for (const std::string& h : headings) labels << QString::fromStdString(h);
    m_tree->setColumnCount(labels.size());
    m_tree->setHeaderLabels(labels);
    QList<QTreeWidgetItem*> tops;
    for (const PromptRow& row : rows) {
        auto* top = new QTreeWidgetItem(QStringList{QString::fromStdString(row.text)});
        for (size_t c = 0; c < row.cells.size(); ++c)
            top->setText(static_cast<int>(c + 1), QString::fromStdString(row.cells[c]));
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<int>(row.children.size()));
        for (const PromptRow& child : row.children) {
            auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(child.text)});
            for (size_t c = 0; c < child.cells.size(); ++c)
                item->setText(static_cast<int>(c + 1), QString::fromStdString(child.cells[c]));
            if (child.checkColumn >= 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(child.checkColumn, child.checked ? Qt::Checked : Qt::Unchecked);
            }
            children.push_back(item);
        }
        top->addChildren(children);
        tops.push_back(top);
    }
    m_tree->addTopLevelItems(tops);
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_tree->setColumnWidth(0, 280);
    for (int c = 1; c < m_tree->columnCount(); ++c) m_tree->setColumnWidth(c, 170);
    QApplication::restoreOverrideCursor();
}

void CPromptPageBase::SetCells(RowRef row, const std::vector<std::string>& cells) {
    QTreeWidgetItem* item = ItemOf(row);
    if (!item) return;
    for (size_t c = 0; c < cells.size(); ++c) item->setText(static_cast<int>(c + 1), QString::fromStdString(cells[c]));
}

// ---------------------------------------------------------------- guidance

CSystemGuidancePage::CSystemGuidancePage(const QString& caption, int pageKind, radurad::CRaduradDoc& doc,
                                         QWidget* parent)
    : CPromptPageBase(caption, doc, parent),
      m_logic(pageKind, doc.UnitData().prompts.get(), pageKind == 0 ? &doc.UnitData().promptSwitches : nullptr) {
    setObjectName(QString("IDD_PAGE_SYS_GUIDANCE_%1").arg(pageKind));
    text::TranslateDialog(this, "DIALOGS.IDD_PAGE_SYS_GUIDANCE");
    if (pageKind == 0) LoadPromptTexts(doc.AdminTable().data());
    Fill(m_logic.Headings(), m_logic.Rows());
    if (pageKind != 0) m_tree->setRootIsDecorated(false);
    UpdateButtons();
}

CSystemGuidancePage::~CSystemGuidancePage() {
    PromptTextTable::Clear();
}

bool CSystemGuidancePage::CanRecord(std::optional<RowRef> row) const {
    return m_logic.CanRecord(row, Connected());
}

bool CSystemGuidancePage::CanDelete(std::optional<RowRef> row) const {
    return m_logic.CanDelete(row, Connected());
}

void CSystemGuidancePage::Record(RowRef row) {
    uint32_t size = 0;
    if (!RunVoiceLabelDialog(this, m_doc, m_logic.MakeRecordRequest(row), &size)) return;
    SetCells(row, m_logic.RecordDone(row, size));
}

void CSystemGuidancePage::Delete(RowRef row) {
    radurad::PromptDeleteRequest request = m_logic.MakeDeleteRequest(row);
    m_doc.DeletePrompt(request);
    for (const RowRef& done : m_logic.DeleteDone(row, request)) {
        SetCells(done, m_logic.Cells(done));
        if (QTreeWidgetItem* item = ItemOf(done); item && HasCheck(item)) item->setCheckState(1, Qt::Checked);
    }
}

bool CSystemGuidancePage::OnApply() {
    if (m_logic.Kind() != 0) return true;
    const bool any = m_logic.CollectSwitches([this](RowRef row) -> std::optional<bool> {
        QTreeWidgetItem* item = ItemOf(row);
        if (!item || !HasCheck(item)) return std::nullopt;
        return item->checkState(1) == Qt::Checked;
    });
    if (any && Connected()) m_doc.ApplyPromptSwitches();
    return true;
}

// ---------------------------------------------------------------- other prompts

CSystemOtherPromtsPage::CSystemOtherPromtsPage(radurad::CRaduradDoc& doc, QWidget* parent)
    : CPromptPageBase(QString::fromStdString(T("IDNewMessageSystemGuidancePage00")), doc, parent),
      m_logic(doc.UnitData().prompts.get()) {
    setObjectName("IDD_PAGE_OTHER_PROMTS");
    text::TranslateDialog(this, "DIALOGS.IDD_PAGE_OTHER_PROMTS");
    Fill(m_logic.Headings(), m_logic.Rows());
    UpdateButtons();
}

bool CSystemOtherPromtsPage::CanRecord(std::optional<RowRef> row) const {
    return m_logic.CanRecord(row, Connected());
}

bool CSystemOtherPromtsPage::CanDelete(std::optional<RowRef> row) const {
    return m_logic.CanDelete(row, Connected());
}

void CSystemOtherPromtsPage::Record(RowRef row) {
    uint32_t size = 0;
    if (!RunVoiceLabelDialog(this, m_doc, m_logic.MakeRecordRequest(row), &size)) return;
    SetCells(row, {m_logic.RecordDone(row, size)});
}

void CSystemOtherPromtsPage::Delete(RowRef row) {
    radurad::PromptDeleteRequest request = m_logic.MakeDeleteRequest(row);
    m_doc.DeletePrompt(request);
    for (const RowRef& done : m_logic.DeleteDone(row, request)) SetCells(done, {m_logic.LengthText(done)});
}

// ---------------------------------------------------------------- the sheet

void RunPromptCustomization(QWidget* parent, radurad::CRaduradDoc& doc) {
    if (!doc.OpenPromptCustomization()) return;
    radurad::CVMPropertySheet sheet(QString::fromStdString(T("IDNewMessageRaduradView10")), parent);
    sheet.setObjectName("promptCustomizationSheet");
    sheet.m_headerFlags |= radurad::kSheetNoApplyNow;
    sheet.AddPage(new CSystemGuidancePage(QString::fromStdString(T("IDNewMessageRaduradView11")), 0, doc));
    sheet.AddPage(new CSystemGuidancePage(QString::fromStdString(T("IDNewMessageRaduradView12")), 1, doc));
    sheet.AddPage(new CSystemGuidancePage(QString::fromStdString(T("IDNewMessageRaduradView13")), 2, doc));
    sheet.AddPage(new CSystemOtherPromtsPage(doc));
    // Recordings and deletions reach the unit at once: there is nothing to apply.
    if (QAbstractButton* apply = sheet.button(radurad::sheet_button::kApply)) apply->hide();
    sheet.resize(760, 540);
    sheet.exec();
}

}  // namespace prompts
