/*
 * Builds the pages of the prompt customisation sheet and runs it. A page's logic object supplies
 * headings and rows, Fill turns them into model items, and from then on a RowRef names a row for
 * both logic and tree. Record and Delete take the selected row, ask the logic whether it allows
 * the action, run the dialog or the document call, and write the new texts back with SetCells.
 * Switch changes stay in the tree's check cells until OnApply collects them, unlike recordings.
 * The unit's prompt block must be read before the pages are built, because their logic takes a
 * pointer to it in the constructor.
 */
#include "console/editors/prompts/qt/prompt_pages.h"

#include "console/document/raduraddoc.h"
#include "console/editors/prompts/qt/voice_label_dialog.h"
#include "console/common/sheet_placement.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QVBoxLayout>

#include "console/controls/models/check_cells.h"
#include "console/controls/qt/check_column_tree.h"

namespace prompts {

using radurad::T;

namespace {

// Image numbers as CheckCellImage reports them for a cell; they are also positions in the list
// CheckImages returns, so the two must agree.
constexpr int kUncheckedImage = 2, kCheckedImage = 3;

// The tree's image list: 2 an unchecked and 3 a checked check box, each in
// the 12 x 18 box of a check cell.
std::vector<QPixmap> CheckImages(const QWidget* tree) {
    std::vector<QPixmap> images;
    for (int i = 0; i <= kCheckedImage; ++i) {
        QPixmap image(12, 18);
        image.fill(Qt::white);
        // Images 0 and 1 stay plain white. They fill the list so that a cell's image number is
        // also its index.
        if (i >= kUncheckedImage) {
            QPainter p(&image);
            QStyleOptionButton box;
            box.rect = QRect(0, 3, 12, 12);
            box.state = QStyle::State_Enabled | (i == kCheckedImage ? QStyle::State_On : QStyle::State_Off);
            tree->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, tree);
        }
        images.push_back(image);
    }
    return images;
}

// Prompt rows of a system guidance carry a check cell in column 1.
std::optional<bool> CheckOf(const QModelIndex& cell) {
    // The switch state is held in the cell's text. Image 3 gives true and image 2 false; ordinary
    // text gives no value, which callers take to mean that the cell has no switch.
    const std::optional<int> image = ::controls::CheckCellImage(cell.data().toString().toStdString());
    if (image == kCheckedImage) return true;
    if (image == kUncheckedImage) return false;
    return std::nullopt;
}

QStandardItem* Cell(const std::string& text) {
    auto* item = new QStandardItem(QString::fromStdString(text));
    // Qt items are editable by default. A double click here records the row, so it must not open a
    // cell editor as well.
    item->setEditable(false);
    return item;
}

}  // namespace

// ---------------------------------------------------------------- base

CPromptPageBase::CPromptPageBase(const QString& title, radurad::CRaduradDoc& doc, QWidget* parent)
    : CVMPropertyPage(title, parent), m_doc(doc) {
    auto* outer = new QVBoxLayout(this);
    m_tree = new ::controls::CCheckColumnTreeCtrl(this);
    m_tree->setObjectName("promptTree");
    m_model = new QStandardItemModel(this);
    m_tree->setModel(m_model);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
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
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPromptPageBase::UpdateButtons);
    connect(m_record, &QPushButton::clicked, this, [this] {
        // Selection and permission are checked again at the click, since the connection may have
        // changed after the button was last enabled. The buttons are then set anew because the
        // action may change what the row allows.
        if (auto r = SelectedRow(); r && CanRecord(r)) Record(*r);
        UpdateButtons();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (auto r = SelectedRow(); r && CanDelete(r)) Delete(*r);
        UpdateButtons();
    });
    // A double click on the selected row records it.
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const auto r = SelectedRow();
        // Both sides are compared in column 0, so a double click in any column of the selected row
        // counts. One on another row is ignored.
        if (!r || index.siblingAtColumn(0) != IndexOf(*r) || !CanRecord(r)) return;
        Record(*r);
        UpdateButtons();
    });
}

bool CPromptPageBase::Connected() const {
    return m_doc.IsConnected();
}

void CPromptPageBase::showEvent(QShowEvent* e) {
    CVMPropertyPage::showEvent(e);
    // Widths are set on the first show after a fill. Later shows, such as switching back to this
    // page, keep the widths the user dragged.
    if (!m_widthsSet) SetColumnWidths();
    UpdateButtons();
}

std::optional<RowRef> CPromptPageBase::SelectedRow() const {
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.size() != 1) return std::nullopt;
    const QModelIndex item = rows.front();
    // A row with a valid parent is a child: the second child of the first top row gives {0, 1},
    // while that top row itself gives {0, -1}.
    if (const QModelIndex parent = item.parent(); parent.isValid()) return RowRef{parent.row(), item.row()};
    return RowRef{item.row(), -1};
}

QModelIndex CPromptPageBase::IndexOf(RowRef row, int column) const {
    // Children hang under the column 0 item of their top row, so a child is looked up from there
    // whatever column is wanted. The column applies to the top row only when that row is the
    // target.
    const QModelIndex top = m_model->index(row.top, row.IsTop() ? column : 0);
    if (!top.isValid() || row.IsTop()) return top;
    return m_model->index(row.child, column, top);
}

void CPromptPageBase::UpdateButtons() {
    const auto r = SelectedRow();
    m_record->setEnabled(CanRecord(r));
    m_delete->setEnabled(CanDelete(r));
}

void CPromptPageBase::Fill(const std::vector<std::string>& headings, const std::vector<PromptRow>& rows) {
    // Override cursors stack, so this call needs the restore at the end. A return added in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clearing also drops the headings and column count, so both are set again before the rows go
    // in.
    m_model->clear();
    QStringList labels;
    for (const std::string& h : headings) labels << QString::fromStdString(h);
    m_model->setColumnCount(labels.size());
    m_model->setHorizontalHeaderLabels(labels);
    // A guidance's switch column is centred; the other columns are left-aligned.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_model->setHeaderData(c, Qt::Horizontal,
                               QVariant::fromValue(c == 1 && labels.size() == 4 ? Qt::AlignCenter
                                                                                 : Qt::AlignLeft | Qt::AlignVCenter),
                               Qt::TextAlignmentRole);
    bool checks = false;
    for (const PromptRow& row : rows) {
        QList<QStandardItem*> top{Cell(row.text)};
        for (const std::string& cell : row.cells) top.push_back(Cell(cell));
        for (const PromptRow& child : row.children) {
            QList<QStandardItem*> line{Cell(child.text)};
            for (const std::string& cell : child.cells) line.push_back(Cell(cell));
            // Column 0 holds the label, so only columns from 1 on can hold a check. Short lines
            // are padded first: with checkColumn 1 and no cells, the line has one item, gets one
            // blank, and then line[1] exists to take the check text.
            if (child.checkColumn > 0) {
                while (line.size() <= child.checkColumn) line.push_back(Cell({}));
                line[child.checkColumn]->setText(QString::fromStdString(::controls::CheckCellText(child.checked)));
                checks = true;
            }
            top.front()->appendRow(line);
        }
        m_model->appendRow(top);
    }
    // Only a page with prompt switches shows check boxes for its "%%N" cells.
    m_tree->SetImageList(checks ? CheckImages(m_tree) : std::vector<QPixmap>{});
    // The columns share the tree's width (the user may resize them); the
    // widths are set once the tree has its size.
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_widthsSet = false;
    // A hidden tree may not have its final width yet; showEvent then sets the columns.
    if (m_tree->isVisible()) SetColumnWidths();
    QApplication::restoreOverrideCursor();
}

void CPromptPageBase::SetColumnWidths() {
    // Four columns (a guidance's name, switch, wording and length) take a
    // quarter each of the width less 10 pixels; two (a name and a length)
    // half each less 7 pixels.
    const int w = m_tree->viewport()->width();
    const int columns = m_model->columnCount();
    // A viewport 410 pixels wide gives four columns 100 each, or two columns 198 each.
    const int each = columns == 4 ? (w - 10) / 4 : w / 2 - 7;
    for (int c = 0; c < columns; ++c) m_tree->setColumnWidth(c, each);
    m_widthsSet = true;
}

void CPromptPageBase::SetCells(RowRef row, const std::vector<std::string>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
        // Element c goes to column c + 1, because column 0 is the label and is never rewritten
        // here.
        const QModelIndex cell = IndexOf(row, static_cast<int>(c + 1));
        // A prompt's switch stays in its check cell; the logic has no text there.
        if (!cell.isValid() || (cells[c].empty() && CheckOf(cell))) continue;
        m_model->setData(cell, QString::fromStdString(cells[c]));
    }
}

// ---------------------------------------------------------------- guidance

CSystemGuidancePage::CSystemGuidancePage(const QString& caption, int pageKind, radurad::CRaduradDoc& doc,
                                         QWidget* parent)
    : CPromptPageBase(caption, doc, parent),
      m_logic(pageKind, doc.UnitData().prompts.get(), pageKind == 0 ? &doc.UnitData().promptSwitches : nullptr) {
    // Only page kind 0 passes the document's switches to the logic. Kinds 1 and 2 pass null, and
    // OnApply leaves them out.
    setObjectName(QString("IDD_PAGE_SYS_GUIDANCE_%1").arg(pageKind));
    // Help and F1 on this page: the system guidance topic.
    setProperty("raduradHelpId", 236);
    text::TranslateDialog(this, "DIALOGS.IDD_PAGE_SYS_GUIDANCE");
    if (pageKind == 0)
        for (int uncompiled : LoadPromptTexts(doc.AdminTable().data())) {
            (void)uncompiled;
            // One message appears for each entry LoadPromptTexts returns. A document without a
            // message box service skips the messages, and the page is still filled.
            if (radurad::MessageBoxService* boxes = doc.Services().messageBox)
                boxes->Show(text::GetTranslatedText("IDMsgMainFrm2"), radurad::mb::kOk);
        }
    Fill(m_logic.Headings(), m_logic.Rows());
    if (pageKind != 0) m_tree->setRootIsDecorated(false);
    // This cannot move to the base constructor: CanRecord and CanDelete are pure virtual there,
    // and m_logic does not exist yet.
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
    // When the dialog does not end with OK, the row and the logic keep the old size.
    if (!RunVoiceLabelDialog(this, m_doc, m_logic.MakeRecordRequest(row), &size)) return;
    SetCells(row, m_logic.RecordDone(row, size));
}

void CSystemGuidancePage::Delete(RowRef row) {
    radurad::PromptDeleteRequest request = m_logic.MakeDeleteRequest(row);
    m_doc.DeletePrompt(request);
    // DeleteDone gets the request after DeletePrompt has returned and names the rows to rewrite,
    // so the loop follows its list and not the selection.
    for (const RowRef& done : m_logic.DeleteDone(row, request)) {
        SetCells(done, m_logic.Cells(done));
        // SetCells leaves a check cell alone when the logic has no text for it, so the switch
        // needs its own write. A row named by DeleteDone ends up checked.
        if (const QModelIndex cell = IndexOf(done, 1); CheckOf(cell))
            m_model->setData(cell, QString::fromStdString(::controls::CheckCellText(true)));
    }
}

bool CSystemGuidancePage::OnApply() {
    if (m_logic.Kind() != 0) return true;
    // The callback reads the tree's current check cells. It returns no value for rows without one,
    // such as a row with plain text in column 1.
    const bool any = m_logic.CollectSwitches([this](RowRef row) -> std::optional<bool> {
        return CheckOf(IndexOf(row, 1));
    });
    // Switches go out only when CollectSwitches returned true and the unit is connected. The page
    // returns true either way, so it never keeps the sheet open.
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
    // This page has a single text to update, the length, so the one-element list lands in column
    // 1.
    SetCells(row, {m_logic.RecordDone(row, size)});
}

void CSystemOtherPromtsPage::Delete(RowRef row) {
    radurad::PromptDeleteRequest request = m_logic.MakeDeleteRequest(row);
    m_doc.DeletePrompt(request);
    for (const RowRef& done : m_logic.DeleteDone(row, request)) SetCells(done, {m_logic.LengthText(done)});
}

// ---------------------------------------------------------------- the sheet

void RunPromptCustomization(QWidget* parent, radurad::CRaduradDoc& doc) {
    // Opening has to succeed before any page is made, as the page constructors fetch the prompt
    // block from the document.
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
