#include "console/editors/settingspages/cos_page.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "console/controls/models/column_settings.h"
#include "console/editors/settingspages/cos_page_set.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {

constexpr int kNotifyMailboxSheetChangedCos = 102;
constexpr const char* kSettingsSection = "Settings";

// The column titles (text keys) of the setting columns 1 to 34.
constexpr const char* kTitleKeys[CTabCOSPage::kColumns] = {
    "IDMessageTabCOSPage_04", "IDMessageTabCOSPage_05", "IDMessageTabCOSPage_06", "IDMessageTabCOSPage_07",
    "IDMessageTabCOSPage_08", "IDMessageTabCOSPage_09", "IDMessageTabCOSPage_10", "IDNewMessageTabCOSPage00",
    "IDMessageTabCOSPage_12", "IDMessageTabCOSPage_13", "IDMessageTabCOSPage_14", "IDMessageTabCOSPage_15",
    "IDMessageTabCOSPage_16", "IDMessageTabCOSPage_17", "IDMessageTabCOSPage_18", "IDMessageTabCOSPage_19",
    "IDMessageTabCOSPage_20", "IDMessageTabCOSPage_21", "IDMessageTabCOSPage_22", "IDMessageTabCOSPage_23",
    "IDMessageTabCOSPage_24", "IDMessageTabCOSPage_25", "IDMessageTabCOSPage_26", "IDMessageTabCOSPage_27",
    "IDMessageTabCOSPage_28", "IDMessageTabCOSPage_29", "IDMessageTabCOSPage_30", "IDMessageTabCOSPage_31",
    "IDMessageTabCOSPage_32", "IDMessageTabCOSPage_33", "IDMessageTabCOSPage_34", "IDMessageTabCOSPage_35",
    "IDMessageTabCOSPage_36", "IDMessageTabCOSPage_37",
};
constexpr const char* kGroupKeys[CTabCOSPage::kGroups] = {"IDMessageTabCOSPage_01", "IDMessageTabCOSPage_02",
                                                          "IDMessageTabCOSPage_03"};

std::string ColumnTitle(int column) {
    if (column == 0) return "#";
    return column >= 1 && column <= CTabCOSPage::kColumns ? schema::GetTranslatedText(kTitleKeys[column - 1])
                                                          : std::string();
}

int ColumnGroup(int column) {
    for (int g = 0; g < CTabCOSPage::kGroups; ++g)
        if (column >= CTabCOSPage::kGroupFirst[g] && column <= CTabCOSPage::kGroupLast[g]) return g;
    return -1;
}

// Number columns: the row number, the greeting length and the capacity warning.
bool NumberColumn(int column) {
    return column == 0 || column == 2 || column == 14;
}

// How a column sorts: the number columns by value, the names with their
// numbers in order ("Class of Service 2" before "Class of Service 10"), the
// other settings as text.
int SortKindOf(int column) {
    if (NumberColumn(column)) return controls::kSortNumber;
    return column == CTabCOSPage::kNameColumn ? controls::kSortNatural : controls::kSortText;
}

// The place of a setting column's node: the registered id path of the node
// ("IDCOS|IDCOSName"), or "#" and the column where a step has no registered
// name.
std::string IdPath(const CParametersTree& tree, const CParametersNode* node, int column) {
    const std::string path = node ? controls::NodeIdPath(tree, node) : std::string();
    return path.empty() ? "#" + std::to_string(column) : path;
}

// The second-level node of a column, counted in tree order.
CParametersNode* SettingNode(const CParametersTree& tree, int column) {
    if (column < 1 || column > CTabCOSPage::kColumns) return nullptr;
    int index = column - 1;
    for (CParametersNode* top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top)) {
        const int count = tree.GetChildCount(top);
        if (index < count) return tree.GetChild(top, index);
        index -= count;
    }
    return nullptr;
}

// 16-pixel row images, drawn once: a person for an ordinary class, a person
// with a gold badge for a manager's class.
QImage RowImage(int image) {
    auto draw = [](bool manager) {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x1F, 0x4E, 0x8C));
        p.setBrush(QColor(0x5B, 0x9B, 0xD5));
        p.drawEllipse(QRectF(4.5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 10, 6), 3, 3);
        if (manager) {
            p.setPen(QColor(0x9C, 0x6B, 0x00));
            p.setBrush(QColor(0xF2, 0xC1, 0x2E));
            p.drawEllipse(QRectF(10.5, 9.5, 5, 5));
        }
        return img;
    };
    static const QImage kClass = draw(false);
    static const QImage kManager = draw(true);
    return image == CTabCOSPage::kManagerClassImage ? kManager : kClass;
}

// The grid of the page: the row number cell carries the class's image.
class CosGridModel : public controls::CGridModel {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.isValid() && ModelColumnOfDisplay(index.column()) == 0)
            return RowImage(CTabCOSPage::ClassImage(GetItemId(index.row())));
        return CGridModel::data(index, role);
    }
};

}  // namespace

CTabCOSPage::CTabCOSPage(CosPageContext context)
    : m_context(std::move(context)),
      m_working(std::make_unique<CosWorkingSet>()),
      m_grid(std::make_unique<CosGridModel>()) {
    BuildColumns();
    m_grid->SetNodeResolver([this](int itemId, const std::string& path) { return Resolve(itemId, path); });
    m_grid->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnGridNotify(n); });
}

CTabCOSPage::~CTabCOSPage() {
    m_grid->SetNotifyHandler({});
    m_grid->SetNodeResolver({});
}

void CTabCOSPage::BuildColumns() {
    // A layout saved by an older console has no column groups and sorts
    // every column as text: it keeps its widths and sort column, and the
    // groups and the kinds of sort are the page's own.
    controls::CListColumnSettings saved;
    bool stored = saved.Load(kSettingsSection, kCosLayoutEntry, kGridColumns) &&
                  static_cast<int>(saved.m_columns.size()) == kGridColumns;
    if (stored) {
        bool mended = false;
        for (int m = 0; m < kGridColumns; ++m) {
            controls::ListColumnInfo& c = saved.m_columns[static_cast<size_t>(m)];
            const int sortKind = SortKindOf(m);
            if (c.group != ColumnGroup(m) || c.sortKind != sortKind) {
                if (c.group != ColumnGroup(m)) c.shownInGroup = true;
                c.group = ColumnGroup(m);
                c.sortKind = sortKind;
                mended = true;
            }
        }
        if (mended) stored = saved.Save(kSettingsSection, kCosLayoutEntry);
    }
    if (stored) stored = m_grid->LoadColumnSettings(kSettingsSection, kCosLayoutEntry, kGridColumns);
    if (stored && (m_grid->GetColumnCount() != kGridColumns || m_grid->GetColumnGroupCount() != kGroups)) {
        m_grid = std::make_unique<CosGridModel>();
        stored = false;
    }
    controls::CGridModel& g = *m_grid;
    if (stored) {
        // Order, widths and the sort stay; the titles follow the current
        // language and the grouped columns start hidden.
        g.RetitleStoredColumns(1, ColumnTitle, kNameColumn);
        g.ApplyColumnSettings();
        g.ShowColumns(kGroupFirst[0], kGridColumns, false);
    } else {
        for (int m = 0; m < kGridColumns; ++m) {
            const int group = ColumnGroup(m);
            if (group >= 0 && m == kGroupFirst[group]) g.AddColumnGroup();
            const int width = m == 0 ? 40 : m == 1 ? 80 : m <= 11 ? 50 : m <= 14 ? 60 : 42;
            g.AddColumn(ColumnTitle(m), width, m == 0 ? 1 : 0, m <= kNameColumn,
                        SortKindOf(m), m <= kNameColumn);
        }
        g.CloseColumnGroups();
        g.SetSortColumn(ColumnTitle(kNameColumn), true);
        g.ApplyColumnSettings();
    }
    for (int i = 0; i < kGroups && i < g.GetColumnGroupCount(); ++i)
        g.SetColumnGroupName(i, schema::GetTranslatedText(kGroupKeys[i]));
}

void CTabCOSPage::SaveLayout() {
    m_grid->SaveColumnSettings(kSettingsSection, kCosLayoutEntry);
}

int CTabCOSPage::Rows() const {
    return m_grid->GetItemCount();
}

int CTabCOSPage::ClassImage(int index) {
    return index >= CosWorkingSet::kFirstManagerClass ? kManagerClassImage : kClassImage;
}

bool CTabCOSPage::ActivatePage() {
    if (m_filled) return true;
    const CCOSParameters* document = m_context.document;
    if (CosWorkingSet::CountOf(document) > 0) {
        if (!m_working->CopyFrom(*document)) return false;
    } else {
        m_working->MakeDefaults();
    }
    // The paths of the setting columns, as the first class names them.
    if (CParametersTree* first = m_working->Tree(0))
        for (int c = 1; c < kGridColumns; ++c) m_paths[c] = IdPath(*first, SettingNode(*first, c), c);
    if (m_grid->GetItemCount() > 0) {
        for (int r = 0; r < m_grid->GetItemCount(); ++r) FillRow(r);
    } else {
        FillRows();
    }
    m_filled = true;
    if (m_group < 0) SelectColumnGroup(0);
    return true;
}

void CTabCOSPage::FillRows() {
    for (int i = 0; i < m_working->Count(); ++i) {
        const int row = m_grid->InsertRow(std::to_string(i + 1));
        if (row < 0) continue;
        FillRow(row);
    }
    m_grid->SortByColumn(nullptr);
    if (m_grid->GetItemCount() > 0) m_grid->SetCurrentCell(0, m_grid->DisplayColumnOfModel(kNameColumn), true);
}

void CTabCOSPage::FillRow(int row) {
    const int index = m_grid->GetItemId(row);
    CParametersTree* tree = m_working->Tree(index);
    if (!tree) return;
    // The row number is a fixed cell: never edited, never pasted into.
    m_grid->SetCellFlags(row, 0, controls::GCF_NOVALUE);
    for (int c = 1; c < kGridColumns; ++c) {
        m_grid->SetCellNode(row, c, controls::CellRef{index, m_paths[c]});
        // A class's name is its own: a pasted row keeps the target's name
        // (a name pasted alone is checked as a typed one).
        if (c == kNameColumn)
            m_grid->SetCellFlags(row, c, static_cast<uint16_t>(m_grid->GetCellFlags(row, c) | controls::GCF_OWNVALUE));
        // A setting the class keeps as it is (a manager's class name) is read-only here too.
        CParametersNode* node = CellNode(index, c);
        CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
        if (d && !d->IsEditable())
            m_grid->SetCellFlags(row, c, static_cast<uint16_t>(m_grid->GetCellFlags(row, c) | controls::GCF_READONLY));
    }
}

CParametersNode* CTabCOSPage::Resolve(int itemId, const std::string& path) const {
    CParametersTree* tree = m_working->Tree(itemId);
    if (!tree || path.empty()) return nullptr;
    if (path[0] == '#') return SettingNode(*tree, std::atoi(path.c_str() + 1));
    return tree->GetParameterNodeByID(path.c_str());
}

CParametersNode* CTabCOSPage::CellNode(int index, int column) const {
    CParametersTree* tree = m_working->Tree(index);
    return tree ? SettingNode(*tree, column) : nullptr;
}

std::string CTabCOSPage::ClassText(int index, int column) const {
    return m_grid->GetCellText(m_grid->GetRowOfItemId(index), column);
}

CCOSParameters& CTabCOSPage::Working() {
    return m_working->Set();
}

void CTabCOSPage::SelectColumnGroup(int group) {
    if (group < 0 || group >= m_grid->GetColumnGroupCount()) return;
    int row = -1, display = -1;
    m_grid->GetCurrentCell(&row, &display);
    if (row >= 0) m_grid->SetCurrentCell(row, m_grid->DisplayColumnOfModel(kNameColumn), false);
    if (m_group >= 0) m_grid->SelectColumnGroup(m_group, false);
    m_grid->SelectColumnGroup(group, true);
    m_group = group;
}

controls::NotifyAnswer CTabCOSPage::OnGridNotify(controls::CParametersCtrlNotify& n) {
    switch (n.kind) {
        case controls::kNotifyValueChanging:
            if (m_context.markChanged) m_context.markChanged();
            return std::nullopt;
        case controls::kNotifyValidate: {
            // A class open in its sheet takes its values from there (a paste
            // or an undo would be lost when the sheet applies).
            if (SheetOpen(m_grid->GetItemId(n.row))) return schema::GetTranslatedText("IDMsgTabCOSPage_cpp1");
            if (!m_context.validate || !n.node) return std::nullopt;
            std::string refusal = m_context.validate(n.node, n.text);
            if (!refusal.empty()) return refusal;
            // No two classes share a name, typed or pasted.
            const int index = m_grid->GetItemId(n.row);
            if (n.node == CellNode(index, kNameColumn))
                if (const int other = ClassNamed(n.text, index); other >= 0)
                    return schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {n.text.c_str(), other + 1});
            return std::nullopt;
        }
        case controls::kNotifyBeginEdit: {
            const int index = m_grid->GetItemId(n.row);
            if (!SheetOpen(index)) return std::nullopt;
            if (onRaiseSheet) onRaiseSheet(index);
            return std::string("1");
        }
        case controls::kNotifyColumnGroup:
            if (onColumnGroupRequest)
                onColumnGroupRequest(n.groupIndex);
            else
                SelectColumnGroup(n.groupIndex);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

int CTabCOSPage::ClassNamed(const std::string& name, int except) const {
    // The names as the grid shows them, its edits not yet applied among them.
    for (int i = 0; i < m_working->Count(); ++i)
        if (i != except && ClassText(i, kNameColumn) == name) return i;
    return -1;
}

int CTabCOSPage::CurrentClass() const {
    int row = -1;
    m_grid->GetCurrentCell(&row, nullptr);
    return row >= 0 ? m_grid->GetItemId(row) : -1;
}

bool CTabCOSPage::CanEditClass() const {
    int row = -1;
    m_grid->GetCurrentCell(&row, nullptr);
    if (row < 0) return false;
    for (int r = m_grid->GetNextSelectedRow(-1, 2); r >= 0; r = m_grid->GetNextSelectedRow(r, 2))
        if (r != row) return false;
    return true;
}

void CTabCOSPage::CommitClass(int index) {
    const int row = m_grid->GetRowOfItemId(index);
    if (row >= 0) m_grid->CommitRow(row);
}

CParametersTree* CTabCOSPage::ClassTree(int index) const {
    return m_working->Tree(index);
}

void CTabCOSPage::SheetApplied(int index) {
    if (!SheetOpen(index)) return;
    const int row = m_grid->GetRowOfItemId(index);
    if (row >= 0) FillRow(row);
    if (m_context.markChanged) m_context.markChanged();
}

bool CTabCOSPage::RefuseWhileSheetsOpen() const {
    if (m_openClasses.empty()) return false;
    if (m_context.ask) m_context.ask(schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"), radurad::mb::kOk);
    return true;
}

bool CTabCOSPage::SavePageData() {
    return !RefuseWhileSheetsOpen();
}

bool CTabCOSPage::ApplyPageData() {
    if (RefuseWhileSheetsOpen()) return false;
    if (!m_filled) return true;
    if (!m_context.document) return false;
    m_grid->CommitAll();
    return m_working->CopyTo(*m_context.document);
}

bool CTabCOSPage::ConfirmClosePage() {
    if (!m_changedByPbx) return true;
    const int answer = m_context.ask ? m_context.ask(schema::GetTranslatedText("IDMsgTabCOSPage_cpp3"),
                                                     radurad::mb::kYesNoCancel | radurad::mb::kIconQuestion)
                                     : radurad::mb::kIdCancel;
    if (answer == radurad::mb::kIdCancel) return false;
    if (answer == radurad::mb::kIdNo) return true;
    if (!ApplyPageData()) return false;
    if (m_context.isConnected && m_context.isConnected()) {
        if (m_context.markChanged) m_context.markChanged();
        // The document reports a failed write and keeps the group marked to
        // be written; the page closes either way.
        if (m_context.writeGroup) m_context.writeGroup();
    }
    return true;
}

void CTabCOSPage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    if ((code & 0xFFFF) == kNotifyMailboxSheetChangedCos) m_filled = false;
}

}  // namespace settingspages
